/*
 * Key presses edit one search text, which a long enough pause empties first, and target() then
 * scans the entries from the top for it.
 */
#include "browse/type_ahead.h"

namespace vizorel {

void TypeAhead::startKey(qint64 ms)
{
    // The gap counts from the previous key: presses at 0, 400 and 800 share one text, one at 1300
    // starts anew.
    if (!lastKeyMs_ || ms - *lastKeyMs_ >= pauseMs)
        search_.clear();
    lastKeyMs_ = ms;
}

void TypeAhead::type(const QString& characters, qint64 ms)
{
    startKey(ms);
    search_ += characters;
}

void TypeAhead::backspace(qint64 ms)
{
    startKey(ms);
    // A character outside the BMP is two code units; take both.
    const qsizetype size = search_.size();
    const bool pair = size >= 2 && search_[size - 1].isLowSurrogate() && search_[size - 2].isHighSurrogate();
    // After a pause the text is already empty, and chopping an empty string changes nothing.
    search_.chop(pair ? 2 : 1);
}

void TypeAhead::clear()
{
    search_.clear();
    lastKeyMs_.reset();
}

int TypeAhead::target(int count, const std::function<QString(int)>& textAt) const
{
    if (count <= 0)
        return -1;
    if (search_.isEmpty())
        return 0;
    for (int index = 0; index < count; ++index) {
        if (textAt(index).startsWith(search_, Qt::CaseInsensitive))
            return index;
    }
    return -1;
}

int TypeAhead::target(const QStringList& entries) const
{
    return target(static_cast<int>(entries.size()), [&](int index) { return entries[index]; });
}

}  // namespace vizorel
