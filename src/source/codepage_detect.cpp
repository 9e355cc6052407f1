#include "source/codepage_detect.h"

#include <uchardet/uchardet.h>

#include <memory>
#include <type_traits>

namespace dorvask::source {

std::string CodePageFromLibraryName(std::string name) {
    if (name.rfind("IBM", 0) == 0) return "CP" + name.substr(3);
    if (name.rfind("WINDOWS-", 0) == 0) return "CP" + name.substr(8);
    if (name == "MAC-CYRILLIC") return "MACCYRILLIC";
    if (name == "ASCII" || name == "us-ascii") return {};
    return name;
}

std::string UchardetCodePage(std::string_view text) {
    std::unique_ptr<std::remove_pointer_t<uchardet_t>, decltype(&uchardet_delete)> detector(
        uchardet_new(), &uchardet_delete);
    if (!detector) return {};
    if (uchardet_handle_data(detector.get(), text.data(), text.size()) != 0) return {};
    uchardet_data_end(detector.get());
    const char* name = uchardet_get_charset(detector.get());
    return name == nullptr ? std::string() : CodePageFromLibraryName(name);
}

}  // namespace dorvask::source
