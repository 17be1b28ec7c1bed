// The end-to-end tests' main. Every tool they need is installed with them and a case that does not
// apply under a window manager is not registered for it, so a case that skips has lost something it
// needs: it fails, with the reason it gave.

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

class SkipIsFailure : public ::testing::EmptyTestEventListener {
    void OnTestEnd(const ::testing::TestInfo& test) override
    {
        const ::testing::TestResult* result = test.result();
        if (!result->Skipped())
            return;
        std::string reasons;
        for (int i = 0; i < result->total_part_count(); ++i)
            if (result->GetTestPartResult(i).skipped())
                reasons += std::string(" ") + result->GetTestPartResult(i).message();
        ADD_FAILURE() << "an end-to-end case skipped, which means something it needs is missing:" << reasons;
    }
};

}  // namespace

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // Appended after the printer, so that its end of a case comes first and the case is printed
    // as failed: the list sends the end of a case in reverse order.
    ::testing::UnitTest::GetInstance()->listeners().Append(std::make_unique<SkipIsFailure>().release());  // owned by the list
    return RUN_ALL_TESTS();
}
