#include "app/cli/commands.h"

#include <iostream>

namespace dorvask::cli {

int RunTables(const Words&) {
    std::cerr << "not available yet\n";
    return 2;
}

int RunDescribe(const Words&) {
    std::cerr << "not available yet\n";
    return 2;
}

int RunDump(const Words&) {
    std::cerr << "not available yet\n";
    return 2;
}

}  // namespace dorvask::cli
