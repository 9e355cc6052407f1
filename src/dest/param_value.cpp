#include "dest/param_value.h"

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
