// The dorvask program itself: its version without a display, with the help book and settings
// file it found beside it.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "dorvask/version.h"

namespace dorvask::testing {
namespace {

TEST(GuiProgram, PrintsItsVersionWithoutADisplayAndShipsItsHelpBook) {
    const std::filesystem::path dir = std::filesystem::path(DORVASK_BINARY_DIR) / "src" / "app";
    const std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM '" +
                                (dir / "dorvask").string() + "' --version 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_TRUE(pipe);
    std::string out;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe))
        out += buffer;
    EXPECT_EQ(pclose(pipe), 0) << out;
    EXPECT_EQ(out.substr(0, out.find('\n') + 1), std::string("dorvask ") + kVersion + "\n");
    EXPECT_NE(out.find("help:     " + (dir / "DORVASK.HLP").string() + "\n"), std::string::npos)
        << out;
    EXPECT_NE(out.find("settings: " + (dir / "dorvask.ini").string() + "\n"), std::string::npos)
        << out;
    EXPECT_TRUE(std::filesystem::exists(dir / "DORVASK.HLP"));
}

}  // namespace
}  // namespace dorvask::testing
