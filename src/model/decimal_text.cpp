#include "model/decimal_text.h"

#include <algorithm>

namespace dorvask {

namespace {

// Walks a decimal text (blanks around it, a sign, digits with at most one point): `digit` is
// called with each digit and whether it lies after the point. False when the text is no such
// number or holds no digit.
template <typename Digit>
bool ScanDecimal(std::string_view s, bool& negative, Digit&& digit) {
    while (!s.empty() && s.front() == ' ')
        s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ')
        s.remove_suffix(1);
    std::size_t i = 0;
    negative = false;
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) negative = s[i++] == '-';
    bool point = false, any_digit = false;
    for (; i < s.size(); ++i) {
        const char c = s[i];
        if (c >= '0' && c <= '9') {
            any_digit = true;
            digit(c, point);
        } else if (c == '.' && !point) {
            point = true;
        } else {
            return false;
        }
    }
    return any_digit;
}

// The parts of a decimal text: its sign, integer digits and fraction digits, as written.
struct DecimalParts {
    bool negative = false;
    std::string whole, fraction;
};

std::optional<DecimalParts> SplitDecimal(std::string_view s) {
    DecimalParts p;
    if (!ScanDecimal(s, p.negative,
                     [&](char c, bool fraction) { (fraction ? p.fraction : p.whole) += c; }))
        return std::nullopt;
    p.whole.erase(0, std::min(p.whole.find_first_not_of('0'), p.whole.size()));
    while (!p.fraction.empty() && p.fraction.back() == '0')
        p.fraction.pop_back();
    return p;
}

}  // namespace

// Read without taking the text apart: the profile asks it of every number of a table.
std::optional<DecimalShape> ShapeOfDecimal(std::string_view s) {
    int whole = 0;               // integer digits from the first that is not a zero
    int fraction = 0;            // fraction digits read
    int last_significant = 0;    // fraction digits up to the last that is not a zero
    int first_significant = -1;  // fraction digits ahead of the first that is not a zero
    bool negative = false;
    const bool number = ScanDecimal(s, negative, [&](char c, bool after_point) {
        if (!after_point) {
            if (whole > 0 || c != '0') ++whole;
            return;
        }
        ++fraction;
        if (c == '0') return;
        last_significant = fraction;
        if (first_significant < 0) first_significant = fraction - 1;
    });
    if (!number) return std::nullopt;
    DecimalShape shape;
    shape.whole = whole;
    shape.places = last_significant;
    if (whole > 0) {
        shape.digits = whole + last_significant;
    } else {
        shape.digits = first_significant < 0 ? 0 : last_significant - first_significant;
    }
    return shape;
}

std::optional<std::string> RoundDecimal(std::string_view text, int places) {
    std::optional<DecimalParts> p = SplitDecimal(text);
    if (!p) return std::nullopt;
    if (places < 0) places = 0;
    std::string digits = p->whole + p->fraction;
    int scale = static_cast<int>(p->fraction.size());
    if (scale > places) {
        const auto keep = digits.size() - static_cast<std::size_t>(scale - places);
        const bool up = digits[keep] >= '5';
        digits.resize(keep);
        scale = places;
        for (std::size_t k = digits.size(); up;) {
            if (k == 0) {
                digits.insert(0, 1, '1');
                break;
            }
            char& c = digits[--k];
            const bool carry = c == '9';
            c = carry ? '0' : static_cast<char>(c + 1);
            if (!carry) break;
        }
    }
    if (digits.size() < static_cast<std::size_t>(scale) + 1)
        digits.insert(0, static_cast<std::size_t>(scale) + 1 - digits.size(), '0');
    std::string whole = digits.substr(0, digits.size() - static_cast<std::size_t>(scale));
    std::string fraction = digits.substr(whole.size());
    whole.erase(0, std::min(whole.find_first_not_of('0'), whole.size() - 1));
    while (!fraction.empty() && fraction.back() == '0')
        fraction.pop_back();
    const bool zero = whole == "0" && fraction.empty();
    return (p->negative && !zero ? "-" : "") + whole + (fraction.empty() ? "" : "." + fraction);
}

}  // namespace dorvask
