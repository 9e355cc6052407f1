#pragma once
// Headers name a code page, and some lie: a table that claims 936 holds Windows-1251 text,
// one that claims 437 holds DOS Cyrillic. The check reads a sample of the text in the claimed
// code page and in the common ones, scores how plausibly each reads as words (letters of one
// script in the usual letter-case patterns), and asks the charset library (codepage_detect.h)
// which of the plausible readings it recognises. It only advises: the table keeps the page
// its header names until the user says otherwise.

#include <optional>
#include <string>
#include <vector>

#include "source/engine.h"

namespace dorvask::source {

// The code pages compared with the claimed one, as iconv names.
const std::vector<std::string>& CommonCodePages();

// The share (0 to 1) of the sample's words with non-ASCII bytes that read as plausible words in
// `codepage`: letters of one script, in one of the usual letter-case patterns. -1 when the
// sample holds too few such words to judge.
double PlausibleShare(const std::vector<std::string>& samples, const std::string& codepage);

// A common code page that reads the sample better than `claimed`: the charset library
// confirms it and not the claim, or without the library's word its words read much more
// plausibly. Empty when none does or the sample is too small.
std::string BetterCodePage(const std::vector<std::string>& samples, const std::string& claimed);

// The common code page that reads a sample of unmarked text best, preferring one the charset
// library confirms; empty when the sample holds too few words with non-ASCII letters to tell.
std::string LikelyCodePage(const std::vector<std::string>& samples);

// A table whose header names a code page its text does not look like, as iconv names.
struct CodePageDoubt {
    std::string claimed;
    std::string likely;
};

// The doubt the reader noted when it opened `table`: its field names and first records were
// read in the header's page and in the common ones, and another reads them better. Nothing
// when the claim stands, the header names no page or the person chose the table's page.
std::optional<CodePageDoubt> CodePageDoubtOf(const SourceTable& table);

// The short form a person types for a code page: "1251" for CP1251, else the name.
std::string CodePageShortName(const std::string& codepage);

// The warning for a table whose header claims `claimed` while its text looks like `likely`,
// with the command line's advice.
std::string CodePageWarning(const std::string& table, const std::string& claimed,
                            const std::string& likely);
// The same doubt with the wizard's advice: the Code page column of the Tables page.
std::string CodePageWarningForWindow(const std::string& table, const std::string& claimed,
                                     const std::string& likely);
// The text of a reader's warning about `table` for the wizard's window: a code-page doubt with
// the window's advice, any other warning as it is.
std::string WindowWarningText(const SourceWarning& warning, const std::string& table,
                              const std::string& claimed);

}  // namespace dorvask::source
