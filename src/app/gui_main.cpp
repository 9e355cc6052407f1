// dorvask: the wizard.

#include <cstring>
#include <iostream>

#include "dorvask/version.h"

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "--version") == 0) {
        std::cout << "dorvask " << dorvask::kVersion << "\n";
        return 0;
    }
    std::cout << "Dorvask " << dorvask::kVersion << "\n";
    return 0;
}
