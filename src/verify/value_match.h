#pragma once
// Whether a value arrived: the destination's text of a column against the source's value,
// after the copy's type mapping (docs/source-types.md for the source side).

#include <optional>
#include <string>

namespace dorvask::verify {

// A value as text: the source's in FormatValue's form, the destination's as the client
// gives it; nothing for NULL. Binary values are their bytes on both sides.
using ValueText = std::optional<std::string>;

// True when `dst` is what the copy makes of the source value `src` of a field of that
// TFieldType: text with its trailing blanks, numbers (floats to 12 significant places,
// money and BCD to the cent of their DECIMAL domains), booleans as 1/0, times to the
// millisecond; NULL at a key arrives as an empty text, an empty text and a date before year
// 1 may arrive as NULL.
bool ValueArrived(int type, const ValueText& src, const ValueText& dst);

// A value for a person: NULL, a quoted text cut to a readable length, or the first bytes of
// a binary value in hex with its length.
std::string ShowValue(int type, const ValueText& value);

// The byte length of the first `chars` characters of UTF-8 text.
std::size_t Utf8Prefix(const std::string& s, std::size_t chars);

}  // namespace dorvask::verify
