// The value scanner on a fuzzed line: the first byte chooses the options, the rest is the
// text, scanned token by token to its end.

#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "descfile/value_scanner.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace dorvask;
    if (size == 0) return 0;
    ValueScanner scanner;
    std::uint8_t bits = data[0];
    scanner.Options.AllowIdentifiers = bits & 0x01;
    scanner.Options.SymbolTokens = bits & 0x02;
    scanner.Options.SpacesInIdentifiers = bits & 0x04;
    scanner.Options.CommaSeparators = bits & 0x08;
    scanner.Options.ShowErrors = bits & 0x10;
    scanner.ShowError = [](const std::string& message) {
        if (message.size() > ValueScanner::kMaxTokenText) std::abort();
    };
    scanner.Start(std::string_view(reinterpret_cast<const char*>(data + 1), size - 1));
    // Every token takes at least one character or ends the text.
    for (int i = 0; i <= ValueScanner::kBufferSize; ++i) {
        scanner.NextToken();
        if (scanner.Text().size() > ValueScanner::kMaxTokenText) std::abort();
    }
    return 0;
}
