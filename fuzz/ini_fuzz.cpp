// The INI engine on a fuzzed file: every section listed and read, the description file's
// Init and Domains sections taken apart, the aliases file's names resolved, and one key
// written and read back. Input: the file, then the section, key and value to write.

#include <cstdlib>

#include "descfile/description.h"
#include "descfile/ini_file.h"
#include "fuzz/fuzz_files.h"
#include "source/aliases.h"
#include "source/engine.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace dorvask;
    std::vector<std::string> parts = fuzz::SplitParts(data, size, 4);
    std::filesystem::path file = fuzz::WriteParts({"T.INI"}, parts) / "T.INI";

    IniFile ini(file);
    try {
        std::vector<std::string> sections = ini.Sections();
        for (const std::string& section : sections) {
            std::string value = ini.ReadString(section, parts[2], "");
            if (value.size() > IniFile::kMaxValue) std::abort();
        }
        InitTexts texts;
        ReadInit(file, texts);
        ValueScanner scanner;
        scanner.Options.SymbolTokens = true;
        TDomainDataList domains;
        ReadDomains(file, scanner, domains);

        source::Aliases aliases(file);
        for (const std::string& name : aliases.Names()) {
            try {
                (void)aliases.Resolve(name);
            } catch (const source::SourceError&) {
            }
        }
    } catch (const IniReadError&) {
        return 0;  // a file that is no INI file (a NUL byte, an endless line) is said so
    }

    // A file that was read is still read after one more key: what the program writes, it reads.
    // Keys and values longer than any line a reader takes are no names the program writes.
    if (parts[1].size() + parts[2].size() + parts[3].size() > 60000) return 0;
    try {
        ini.WriteString(parts[1], parts[2], parts[3]);
        (void)ini.Read(parts[1], parts[2]);
    } catch (const IniWriteError&) {
    }
    return 0;
}
