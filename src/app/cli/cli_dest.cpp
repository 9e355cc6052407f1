#include "app/cli/commands.h"

#include <iostream>

namespace dorvask::cli {

int RunCheck(const Words&) {
    std::cerr << "not available yet\n";
    return 2;
}

int RunCreate(const Words&) {
    std::cerr << "not available yet\n";
    return 2;
}

}  // namespace dorvask::cli
