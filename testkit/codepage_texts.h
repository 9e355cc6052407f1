#pragma once
// Values of the kind old tables hold (names, addresses, notes, goods) in six languages, as
// UTF-8, and the code pages each was written in on DOS and Windows. Tests and the code-page
// measurement store them in those pages to build tables whose text they know.

#include <string>
#include <vector>

namespace dorvask::testkit {

struct LanguageTexts {
    const char* language;                   // "Russian", "Czech", ...
    std::vector<std::string> values;        // UTF-8
    std::vector<const char*> native_pages;  // iconv names of the pages it was written in
};

// Russian, Ukrainian, Czech, Turkish, German and Spanish, twenty values each.
const std::vector<LanguageTexts>& SampleTexts();

// The text of `language` (as SampleTexts names it).
const LanguageTexts& SampleTextsOf(const std::string& language);

// The values in capitals, as many DOS programs kept them.
std::vector<std::string> UpperCased(const std::vector<std::string>& values);

}  // namespace dorvask::testkit
