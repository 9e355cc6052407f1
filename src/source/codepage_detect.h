#pragma once
// What libuchardet makes of a text. It knows the Windows, ISO and KOI8 pages of many scripts
// and the DOS Cyrillic and Central European ones, but none of the DOS Western pages: the
// letters check (codepage_check.h) judges those on its own.

#include <string>
#include <string_view>

namespace dorvask::source {

// The code page uchardet names for `text`, as an iconv name the readers use ("CP866",
// "CP1250", "KOI8-R", "ISO-8859-9"); empty when it cannot tell or the text is plain ASCII.
std::string UchardetCodePage(std::string_view text);

// A charset library's name for a code page ("IBM866", "WINDOWS-1251") as the readers spell it
// ("CP866", "CP1251"); empty for plain ASCII, which names no code page.
std::string CodePageFromLibraryName(std::string name);

}  // namespace dorvask::source
