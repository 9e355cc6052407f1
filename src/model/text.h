#pragma once
// Text helpers for the structure model. Names in the model are Windows-1251 bytes: the
// identifier rules (upper-casing, transliteration, reserved words) are defined on that code
// page. Conversions happen once at each border: a reader's code page to cp1251 for names,
// cp1251 to UTF-8 where a person sees the text.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace dorvask::text {

// Upper-cases the Latin letters a to z only; every other byte (Cyrillic included) stays.
std::string UpperLatin(std::string_view s);

// True when the texts are equal after UpperLatin.
bool EqualIgnoringLatinCase(std::string_view a, std::string_view b);

// Orders cp1251 texts without regard to the case of Latin and Cyrillic letters (negative,
// zero or positive), the way the desktop programs sorted name lists.
int CompareIgnoringCase(std::string_view a, std::string_view b);

// The first `capacity` bytes of s (a cp1251 character is one byte).
std::string Cut(std::string_view s, std::size_t capacity);

// s without leading and trailing blanks and control characters (codes 1 to 32, and NUL).
std::string TrimBlanks(std::string_view s);

// Converts between two code pages named as iconv knows them ("CP1251", "UTF-8", "CP866").
// A byte sequence the source code page does not define, or a character the target cannot
// hold, becomes `replacement` (empty: dropped). Throws std::runtime_error for an unknown
// code page name.
std::string Convert(std::string_view input, const char* from, const char* to,
                    std::string_view replacement = "?");

// The characters Convert has replaced (or dropped) on the calling thread so far. A reader
// decodes a value on the thread that asks for it, so the rise over one read is what that
// value lost.
std::int64_t ReplacedCharacters();

// As Convert, but a byte sequence the source code page does not define, or a character the
// target cannot hold, raises std::runtime_error naming it: for values, where a replaced
// character would be a silent change.
std::string ConvertExactly(std::string_view input, const char* from, const char* to);

inline std::string Cp1251ToUtf8(std::string_view s) {
    return Convert(s, "CP1251", "UTF-8");
}
inline std::string Utf8ToCp1251(std::string_view s) {
    return Convert(s, "UTF-8", "CP1251");
}

// The iconv name of a Windows / DOS code page number (866 -> "CP866", 1251 -> "CP1251",
// 10007 -> "MACCYRILLIC", ...). Unknown numbers give an empty text.
std::string CodePageName(int codepage);

// True when s is well-formed UTF-8.
bool IsValidUtf8(std::string_view s);

}  // namespace dorvask::text
