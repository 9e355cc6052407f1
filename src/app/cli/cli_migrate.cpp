#include "app/cli/commands.h"

#include <iostream>

namespace dorvask::cli {

int RunMigrate(const Words&) {
    std::cerr << "not available yet\n";
    return 2;
}

}  // namespace dorvask::cli
