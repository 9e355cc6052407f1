#pragma once
// Exact decimal texts ("-12.3400", "7"): how wide a value is, and the nearest value a column
// of some precision and scale keeps.

#include <optional>
#include <string>
#include <string_view>

namespace dorvask {

// The widest integer part, the decimal places that matter (trailing zeros not counted) and
// the significant digits of a decimal text. Nothing for a text that is no decimal number.
struct DecimalShape {
    int whole = 0;   // digits before the point, leading zeros not counted
    int places = 0;  // digits after the point up to the last that is not zero
    int digits = 0;  // from the first digit that is not zero to the last place that counts
};
std::optional<DecimalShape> ShapeOfDecimal(std::string_view text);

// The text rounded half away from zero to `places` decimal places, in the plain form
// "-12.35" (no trailing zeros past the point, no point for a whole number). Nothing for a
// text that is no decimal number.
std::optional<std::string> RoundDecimal(std::string_view text, int places);

}  // namespace dorvask
