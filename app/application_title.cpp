/*
 * Derives a title from a path and holds one title for the process, empty until it is set.
 */
#include "app/application_title.h"

namespace vizorel {

namespace {
QString& storedTitle()
{
    static QString title;
    return title;
}
}  // namespace

QString titleFromExecutableName(std::string_view path)
{
    const auto slash = path.find_last_of('/');
    std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    // Without a dot, find gives npos and substr keeps the whole name; ".viewer" leaves nothing.
    name = name.substr(0, name.find('.'));
    QString text = QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
    if (text.isEmpty())
        return text;
    return text.left(1) + text.mid(1).toLower();
}

const QString& applicationTitle()
{
    return storedTitle();
}

void setApplicationTitle(const QString& title)
{
    storedTitle() = title;
}

}  // namespace vizorel
