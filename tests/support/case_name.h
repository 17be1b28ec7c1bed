#pragma once
// A table row's description as its test's name, so that CTest lists what each row is about:
// "Page Down near the end" gives PageDownNearTheEnd. The row type has a `what`.

#include <gtest/gtest.h>

#include <cctype>
#include <string>

namespace vizorel::test {

template <class Case>
std::string caseName(const testing::TestParamInfo<Case>& info)
{
    std::string name;
    bool wordStart = true;
    for (const char c : std::string(info.param.what)) {
        const bool letterOrDigit = std::isalnum(static_cast<unsigned char>(c));
        if (letterOrDigit)
            name += wordStart ? static_cast<char>(std::toupper(static_cast<unsigned char>(c))) : c;
        wordStart = !letterOrDigit;
    }
    return name;
}

}  // namespace vizorel::test
