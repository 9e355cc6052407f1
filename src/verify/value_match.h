#pragma once
// Whether a value arrived: the destination's text of a column against the source's value
// itself (docs/source-types.md for the source side). A number arrives when it is the same
// number, whatever column type holds it; one the column rounded did not arrive.

#include <optional>
#include <string>

namespace dorvask::verify {

// A value as text: the source's in FormatValue's form, the destination's as the client
// gives it; nothing for NULL. Binary values are their bytes on both sides.
using ValueText = std::optional<std::string>;

enum class Side { kSource, kDestination };

// The form in which a value of a field of that TFieldType is compared: equal forms are the
// same value. Text without its trailing blanks (memos as they are); numbers as the exact
// decimal they are (a float as the double it is); booleans as 1/0; dates and times to the
// millisecond. NULL, a destination's empty text (a NULL key arrives so), a source's empty
// text or binary value (it may arrive as NULL) and a date before year 1 (it may arrive as
// NULL) share one form.
std::string Canonical(int type, const ValueText& value, Side side);

// True when `dst` is the source value `src` of a field of that TFieldType.
bool ValueArrived(int type, const ValueText& src, const ValueText& dst);

// True when `dst` is the number `src` rounded to the decimal places `dst` shows: a column
// with fewer places than the value.
bool Rounded(int type, const ValueText& src, const ValueText& dst);

// A value for a person: NULL, a quoted text cut to a readable length, or the first bytes of
// a binary value in hex with its length.
std::string ShowValue(int type, const ValueText& value);

// The byte length of the first `chars` characters of UTF-8 text.
std::size_t Utf8Prefix(const std::string& s, std::size_t chars);

}  // namespace dorvask::verify
