#pragma once
// Code pages of dBase, FoxPro and ASCII tables: the language driver byte of a .DBF header, the
// names a person may type (866, cp1251, mazovia), and decoding into UTF-8 and cp1251.
//
// Two DOS code pages of the era are not known to iconv: Mazovia (Polish, 620) and Kamenicky
// (Czech, 895). They are decoded here by hand and named "MAZOVIA" and "KAMENICKY"; every other
// code page is an iconv name.

#include <cstdint>
#include <string>
#include <string_view>

namespace dorvask::source {

inline constexpr const char* kMazovia = "MAZOVIA";
inline constexpr const char* kKamenicky = "KAMENICKY";

// The code page a language driver byte stands for; empty for 0 and for bytes no program used.
std::string CodePageFromLanguageDriver(std::uint8_t id);

// The code page a language driver name stands for: the short names of the desktop engine's
// drivers ("ascii", "ANSIINTL", "cyrr", "DB866RU0", ...), a code page number inside such a name,
// or any name ResolveCodePage knows. Empty when the name means nothing known.
std::string CodePageFromDriverName(std::string_view name);

// The code page a name typed by a person or written in a schema means: a number ("866"), an
// iconv name in any letter case ("cp1251", "KOI8-R"), "mazovia" or "kamenicky". Raises
// SourceError for a name nothing knows.
std::string ResolveCodePage(std::string_view name);

// Text in `codepage` as UTF-8, and as cp1251 (the structure model's code page; letters it
// lacks as their Latin letters, see NameToCp1251). Bytes the code page does not define become
// "?".
std::string DecodeToUtf8(std::string_view bytes, const std::string& codepage);
std::string DecodeToCp1251(std::string_view bytes, const std::string& codepage);

// The code page of unmarked text: "UTF-8" when the sample is well-formed UTF-8 with non-ASCII
// characters; otherwise the common code page its words read best in (LikelyCodePage), and
// when it holds too few of them to tell, GuessCyrillicCodePage. CP866 (the DOS tables' usual
// code page) for text without non-ASCII bytes.
std::string GuessCodePage(std::string_view sample);

// CP866 or CP1251, by where the Cyrillic letters of each would fall; CP866 when nothing tells
// them apart.
std::string GuessCyrillicCodePage(std::string_view sample);

}  // namespace dorvask::source
