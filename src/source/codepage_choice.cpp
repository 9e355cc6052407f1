#include "source/codepage_choice.h"

#include "model/text.h"
#include "source/dbase/code_pages.h"

namespace dorvask::source {

const std::vector<std::string>& CodePageChoices() {
    static const std::vector<std::string> choices = {
        kCodePageFromHeaders, "1251 Windows Cyrillic", "866 DOS Cyrillic",       "KOI8-R",
        "10007 Mac Cyrillic", "1252 Windows Western",  "850 DOS Western Europe", "437 DOS US"};
    return choices;
}

std::string CodePageOfChoice(std::string_view choice) {
    std::string text = text::TrimBlanks(choice);
    if (text.empty() || text == kCodePageFromHeaders) return {};
    // The description after the number or name is for the reader.
    return ResolveCodePage(text.substr(0, text.find(' ')));
}

std::map<std::string, std::string> TableCodePagesOfChoices(
    const std::map<std::string, std::string>& choices) {
    std::map<std::string, std::string> out;
    for (const auto& [table, choice] : choices) {
        std::string page = CodePageOfChoice(choice);
        if (!page.empty()) out[text::UpperLatin(table)] = page;
    }
    return out;
}

}  // namespace dorvask::source
