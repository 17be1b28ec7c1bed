#pragma once
// The lists' order of plain names, without their texts.

#include "platform/locale_order.h"

#include <string>
#include <vector>

namespace vizorel::test {

inline void sortInLocaleOrder(std::vector<std::string>& names, const QLocale& locale)
{
    names = sortForDisplay(std::move(names), locale).names;
}

}  // namespace vizorel::test
