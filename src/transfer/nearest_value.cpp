#include "transfer/nearest_value.h"

#include <algorithm>
#include <cstdlib>

#include "model/decimal_text.h"
#include "model/types.h"

namespace dorvask {

namespace {

using Kind = dest::Query::NumberParam::Kind;

// More places than any text of a number here has: rounding to it only drops trailing zeros.
constexpr int kAllPlaces = 1000;

// The plain decimal form of a number's text: no trailing zeros, no point for a whole number.
std::string Plain(const std::string& text) {
    return RoundDecimal(text, kAllPlaces).value_or(text);
}

}  // namespace

std::optional<NearestValue> NearestColumnValue(const source::Value& v, std::uint8_t field_type,
                                               const dest::Query::NumberParam& column) {
    using VK = source::Value::Kind;
    if (column.kind == Kind::kNone) return std::nullopt;
    if (v.kind != VK::Currency && v.kind != VK::Bcd && v.kind != VK::Float) return std::nullopt;
    const std::string text =
        v.kind == VK::Float || v.text.empty() ? source::FormatReal(v.real) : v.text;
    const std::optional<DecimalShape> shape = ShapeOfDecimal(text);
    if (!shape) return std::nullopt;  // infinity or NaN: the server says what it makes of it
    // Verify compares a money or BCD value as the exact decimal it is, a float as its double.
    const bool exact_source = field_type == ftCurrency || field_type == ftBCD;
    switch (column.kind) {
        case Kind::kExact: {
            if (shape->places <= column.places && shape->digits <= kMostExactDigits)
                return std::nullopt;
            // Past 18 digits the places give way to the integer part; an integer part the
            // column cannot hold is the server's overflow, which fails the row.
            const int places =
                std::min(column.places, std::max(0, kMostExactDigits - shape->whole));
            const std::optional<std::string> rounded = RoundDecimal(text, places);
            if (!rounded || *rounded == Plain(text)) return std::nullopt;
            return NearestValue{Plain(text), *rounded, true};
        }
        case Kind::kDouble: {
            if (!exact_source || shape->digits <= kDoubleDigits) return std::nullopt;
            const std::string stored = source::FormatReal(std::strtod(text.c_str(), nullptr));
            if (stored == Plain(text)) return std::nullopt;
            return NearestValue{Plain(text), stored, false};
        }
        case Kind::kFloat: {
            const double as_double = std::strtod(text.c_str(), nullptr);
            const std::string stored =
                source::FormatReal(static_cast<double>(static_cast<float>(as_double)));
            const std::string source = exact_source ? Plain(text) : source::FormatReal(as_double);
            if (stored == source) return std::nullopt;
            return NearestValue{source, stored, false};
        }
        case Kind::kNone:
            break;
    }
    return std::nullopt;
}

}  // namespace dorvask
