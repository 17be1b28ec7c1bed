#pragma once
// Letter case of ASCII only: file name extensions and masks compare this way whatever the locale,
// and bytes of other characters stay as they are.

#include <algorithm>
#include <string_view>

namespace vizorel {

constexpr char lowerAscii(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

constexpr bool equalIgnoringAsciiCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size()
        && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return lowerAscii(x) == lowerAscii(y); });
}

}  // namespace vizorel
