// The words of a copy's progress, from counts and seconds alone.

#include <gtest/gtest.h>

#include "transfer/progress_text.h"

namespace dorvask::testing {
namespace {

TEST(ProgressText, RowsRateAndTimeLeft) {
    struct Case {
        ProgressFigures f;
        std::string text;
    };
    for (const Case& c : {
             Case{{0, 100, 0}, "0/100 rows"},
             Case{{0, 100, 3}, "0/100 rows"},
             Case{{50, 100, 2}, "50/100 rows, 25 rows/s, 0:02 left"},
             // Rounded up: 99 rows at 2 a second are 49.5 seconds.
             Case{{1, 100, 0.5}, "1/100 rows, 2 rows/s, 0:50 left"},
             Case{{100, 100, 4}, "100/100 rows, 25 rows/s, 0:00 left"},
             Case{{1000, 1000000, 10}, "1000/1000000 rows, 100 rows/s, 2:46:30 left"},
             Case{{600, 1200, 10}, "600/1200 rows, 60 rows/s, 0:10 left"},
             Case{{60, 3660, 1}, "60/3660 rows, 60 rows/s, 1:00 left"},
             // The source's count is unknown or fell short of its rows.
             Case{{500, 0, 1}, "500 rows, 500 rows/s"},
             Case{{120, 100, 1}, "120/100 rows, 120 rows/s, 0:00 left"},
             // Absurd estimates stay printable.
             Case{{1, 9000000000000000000, 1e9},
                  "1/9000000000000000000 rows, 0 rows/s, "
                  "100000:00:00 left"},
         }) {
        EXPECT_EQ(FiguresText(c.f), c.text) << c.f.done << "/" << c.f.total << " " << c.f.seconds;
    }
}

TEST(ProgressText, TheLineNamesTheTableThenTheRun) {
    EXPECT_EQ(ProgressLine("CUSTOMER.DB", {50, 100, 2}, {150, 1000, 5}),
              "CUSTOMER.DB  50/100 rows, 25 rows/s, 0:02 left; run 150/1000 rows, 30 rows/s, "
              "0:29 left");
    EXPECT_EQ(RateText({50, 100, 2}), "25 rows/s");
    EXPECT_EQ(RateText({0, 100, 2}), "");
}

}  // namespace
}  // namespace dorvask::testing
