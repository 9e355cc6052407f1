// dorvask-make-table DIR ROWS [FILE]: writes a large generated Paradox table of mixed types
// (FILE, default BENCH.DB) into DIR, as the benchmarks and the chaos run migrate it.

#include <charconv>
#include <exception>
#include <iostream>
#include <string>

#include "testkit/mixed_table.h"

int main(int argc, char** argv) {
    if (argc < 3 || argc > 4) {
        std::cerr << "usage: dorvask-make-table DIR ROWS [FILE]\n";
        return 2;
    }
    const std::string count = argv[2];
    long long rows = 0;
    const auto [end, ec] = std::from_chars(count.data(), count.data() + count.size(), rows);
    if (ec != std::errc() || end != count.data() + count.size() || rows < 0 || rows > 100000000) {
        std::cerr << "dorvask-make-table: ROWS is a whole number from 0 to 100000000, not '"
                  << count << "'\n";
        return 2;
    }
    try {
        dorvask::testkit::WriteMixedTable(argv[1], rows, argc == 4 ? argv[3] : "BENCH.DB");
    } catch (const std::exception& e) {
        std::cerr << "dorvask-make-table: " << e.what() << "\n";
        return 2;
    }
    return 0;
}
