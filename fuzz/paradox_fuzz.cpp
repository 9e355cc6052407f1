#include "fuzz/fuzz_files.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace dorvask::fuzz;
    std::vector<std::string> parts = SplitParts(data, size, kParadoxFiles.size());
    ReadWholeTable(WriteParts(kParadoxFiles, parts) / kParadoxFiles.front());
    return 0;
}
