#pragma once
// The order in which the lists show names: the user's locale, without regard to letter case. File
// names are bytes; the collator sees them decoded, the caller keeps the bytes.

#include <QLocale>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vizorel {

// The text shown for a name's bytes: UTF-8, with U+FFFD in place of bytes that are not.
QString nameText(std::string_view name);

// The locale whose collation the user chose: LC_ALL, else LC_COLLATE, else LANG, as `ls` reads them.
QLocale collationLocale();

// Sorted without regard to case in the locale's collation; names that compare equal stay in byte
// order between them, so names differing only in case are all kept, in a fixed order. Each name's
// text (nameText) comes alongside, row for row: a list fills its rows from `texts` and keeps
// `names` for the paths.
struct DisplayOrder {
    std::vector<std::string> names;
    QStringList texts;
};
DisplayOrder sortForDisplay(std::vector<std::string> names, const QLocale& locale = collationLocale());

// The same order without the texts: the positions in `names`, the first name shown first.
std::vector<std::uint32_t> displayOrder(const std::vector<std::string_view>& names, const QLocale& locale = collationLocale());

}  // namespace vizorel
