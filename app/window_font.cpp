/*
 * Requests one font and checks what Qt resolves it to, because a QFont keeps the requested family
 * name even when another is substituted.
 */
#include "app/window_font.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QStringList>

namespace vizorel {

QFont windowFont()
{
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPixelSize(11);
    if (QFontInfo(font).family().compare(QStringLiteral("MS Sans Serif"), Qt::CaseInsensitive) != 0) {
        // This replaces the whole object, so the pixel size set above is lost and must be set
        // again.
        font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
        font.setFamilies(QStringList{QStringLiteral("DejaVu Sans"), QStringLiteral("Sans Serif")});
        font.setStyleHint(QFont::SansSerif);
        font.setPixelSize(11);
    }
    font.setWeight(QFont::Normal);
    font.setItalic(false);
    return font;
}

}  // namespace vizorel
