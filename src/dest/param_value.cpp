#include "dest/param_value.h"

#include <algorithm>

#include "dest/database_error.h"
#include "model/text.h"

namespace dorvask::dest {

ParamValue DecimalValue(std::string_view raw) {
    std::string s = text::TrimBlanks(raw);
    std::size_t i = 0;
    bool negative = false;
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) negative = s[i++] == '-';
    std::string digits;
    int scale = 0;
    bool point = false;
    for (; i < s.size(); ++i) {
        char c = s[i];
        if (c >= '0' && c <= '9') {
            digits += c;
            if (point) ++scale;
        } else if (c == '.' && !point) {
            point = true;
        } else {
            break;
        }
    }
    if (digits.empty() || i != s.size()) {
        throw DatabaseError("'" + std::string(raw) + "' is not a valid decimal value");
    }
    digits.erase(0, std::min(digits.find_first_not_of('0'), digits.size()));
    // A scaled int64 holds 18 digits. Fraction digits beyond that are rounded off (a BCD
    // field keeps up to 32 digits, and no destination column has a scale above 18), so the
    // value still reaches the server as an exact number.
    const int integer_digits = std::max(0, static_cast<int>(digits.size()) - scale);
    if (integer_digits <= 18 && (digits.size() > 18 || scale > 18)) {
        const int drop =
            std::min(scale, std::max(static_cast<int>(digits.size()) - 18, scale - 18));
        // The first digit dropped decides the rounding; past the stored digits it is a zero.
        const auto dropped = static_cast<std::size_t>(drop);
        const bool round_up =
            digits.size() >= dropped && !digits.empty() && digits[digits.size() - dropped] >= '5';
        digits.resize(digits.size() > dropped ? digits.size() - dropped : 0);
        scale -= drop;
        std::int64_t value = 0;
        for (char c : digits)
            value = value * 10 + (c - '0');
        if (round_up) ++value;
        ParamValue rounded;
        rounded.kind = ParamKind::kDecimal;
        rounded.integer = negative ? -value : value;
        rounded.scale = scale;
        return rounded;
    }
    ParamValue v;
    if (digits.size() > 18 || scale > 18) {
        v.kind = ParamKind::kText;  // beyond a scaled int64: the server reads the text
        v.bytes = s;
        return v;
    }
    std::int64_t value = 0;
    for (char c : digits)
        value = value * 10 + (c - '0');
    v.kind = ParamKind::kDecimal;
    v.integer = negative ? -value : value;
    v.scale = scale;
    return v;
}

}  // namespace dorvask::dest
