// Where the programs find the files they ship: beside themselves in a build tree, in
// ../share/dorvask once installed.

#include <gtest/gtest.h>

#include "shell/environment.h"
#include "testkit/fixtures.h"

namespace dorvask::testing {
namespace {

TEST(Environment, ShippedFilesBesideTheProgramFirstThenInShare) {
    struct Case {
        bool beside, shared;
        const char* expected;  // relative to the prefix
    };
    const Case cases[] = {
        {true, false, "bin/DORVASK.HLP"},
        {false, true, "share/dorvask/DORVASK.HLP"},
        {true, true, "bin/DORVASK.HLP"},
        {false, false, "bin/DORVASK.HLP"},  // names the first place looked at
    };
    for (const Case& c : cases) {
        testkit::TempDir prefix("dorvask-env");
        std::filesystem::create_directories(prefix / "bin");
        std::filesystem::create_directories(prefix / "share/dorvask");
        if (c.beside) testkit::WriteFile(prefix / "bin/DORVASK.HLP", "x");
        if (c.shared) testkit::WriteFile(prefix / "share/dorvask/DORVASK.HLP", "x");
        const std::string expected = (prefix / c.expected).string();
        EXPECT_EQ(SharedFile((prefix / "bin/").string(), "DORVASK.HLP"), expected);
        EXPECT_EQ(SharedFile((prefix / "bin").string(), "DORVASK.HLP"), expected);
    }
}

}  // namespace
}  // namespace dorvask::testing
