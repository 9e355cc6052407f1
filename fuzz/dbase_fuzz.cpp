/*
 * Turns each fuzzer input into a dBase table with its companion files and reads it through.
 */
#include "fuzz/fuzz_files.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace dorvask::fuzz;
    std::vector<std::string> parts = SplitParts(data, size, kDbaseFiles.size());
    ReadWholeTable(WriteParts(kDbaseFiles, parts) / kDbaseFiles.front());
    return 0;
}
