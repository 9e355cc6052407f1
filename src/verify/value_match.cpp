#include "verify/value_match.h"

#include <charconv>
#include <cstdio>
#include <stdexcept>

#include "model/types.h"

namespace dorvask::verify {

namespace {

// The form every NULL-like value shares; no real value's form starts with this byte.
const std::string kNull = "\x01NULL";

std::string RTrim(std::string s) {
    while (!s.empty() && s.back() == ' ')
        s.pop_back();
    return s;
}

bool IsText(int type) {
    return type == ftString || type == ftMemo || type == ftFmtMemo;
}

bool IsNumber(int type) {
    return type == ftSmallint || type == ftInteger || type == ftWord || type == ftAutoInc ||
           type == ftFloat || type == ftCurrency || type == ftBCD;
}

// A decimal number: ±digits × 10^exponent, the digits without leading or trailing zeros
// (none for zero).
struct Decimal {
    bool negative = false;
    std::string digits;
    int exponent = 0;
};

void Normalize(Decimal& d) {
    const std::size_t first = d.digits.find_first_not_of('0');
    d.digits.erase(0, first == std::string::npos ? d.digits.size() : first);
    while (!d.digits.empty() && d.digits.back() == '0') {
        d.digits.pop_back();
        ++d.exponent;
    }
    if (d.digits.empty()) d = Decimal{};
}

// "-12.50", "7", "1.5e+20"; nothing for any other text.
std::optional<Decimal> ParseDecimal(std::string_view s) {
    Decimal d;
    std::size_t i = 0;
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) d.negative = s[i++] == '-';
    bool point = false, any = false;
    for (; i < s.size(); ++i) {
        const char c = s[i];
        if (c >= '0' && c <= '9') {
            d.digits += c;
            any = true;
            if (point) --d.exponent;
        } else if (c == '.' && !point) {
            point = true;
        } else {
            break;
        }
    }
    if (!any) return std::nullopt;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        int power = 0;
        const char* from = s.data() + i + 1;
        if (from < s.data() + s.size() && *from == '+') ++from;
        auto [end, ec] = std::from_chars(from, s.data() + s.size(), power);
        if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
        d.exponent += power;
        i = s.size();
    }
    if (i != s.size()) return std::nullopt;
    Normalize(d);
    return d;
}

std::string Form(const Decimal& d) {
    if (d.digits.empty()) return "0";
    return (d.negative ? "-" : "") + d.digits + "e" + std::to_string(d.exponent);
}

// The number rounded half away from zero to `places` decimal places.
Decimal RoundTo(Decimal d, int places) {
    if (d.digits.empty() || d.exponent >= -places) return d;
    const auto drop = static_cast<std::size_t>(-places - d.exponent);
    if (d.digits.size() <= drop) d.digits.insert(0, drop + 1 - d.digits.size(), '0');
    bool up = d.digits[d.digits.size() - drop] >= '5';
    d.digits.resize(d.digits.size() - drop);
    d.exponent = -places;
    for (std::size_t k = d.digits.size(); up;) {
        if (k == 0) {
            d.digits.insert(0, 1, '1');
            break;
        }
        char& c = d.digits[--k];
        up = c == '9';
        c = up ? '0' : static_cast<char>(c + 1);
    }
    Normalize(d);
    return d;
}

// The double a text reads as, in the shortest text that reads back as it.
std::optional<std::string> DoubleForm(const std::string& s) {
    double value = 0;
    const char* from = s.data() + (!s.empty() && s[0] == '+' ? 1 : 0);
    auto [end, ec] = std::from_chars(from, s.data() + s.size(), value);
    if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
    char buffer[64];
    auto [out, ok] = std::to_chars(buffer, buffer + sizeof buffer, value);
    if (ok != std::errc()) return std::nullopt;
    return std::string(buffer, out);
}

// Milliseconds of a time text "HH:MM:SS", "HH:MM:SS.mmm" or the server's "HH:MM:SS.ffff".
long long Msec(const std::string& t) {
    int h = 0, m = 0, s = 0;
    char frac[16] = "";
    if (std::sscanf(t.c_str(), "%d:%d:%d.%15s", &h, &m, &s, frac) < 3)
        throw std::invalid_argument("no time");
    std::string f = std::string(frac) + "0000";
    return ((h * 60LL + m) * 60 + s) * 1000 + std::stoll(f.substr(0, 3)) + (f[3] >= '5' ? 1 : 0);
}

// A date, or a date and time ("2024-03-01", "2024-03-01T13:05:09", the server's
// "2024-03-01 13:05:09.2500"): the date and the milliseconds of a time that is not
// midnight. A date up to 2 January of year 1 may arrive as NULL.
std::string MomentForm(const std::string& s) {
    const std::string day = s.substr(0, 10);
    if (day <= "0001-01-02") return kNull;
    if (s.size() <= 11) return day;
    const long long msec = Msec(s.substr(11));
    return msec == 0 ? day : day + "|" + std::to_string(msec);
}

std::string ValueForm(int type, const std::string& s) {
    switch (type) {
        case ftString:
            return RTrim(s);
        case ftSmallint:
        case ftInteger:
        case ftWord:
        case ftAutoInc:
        case ftCurrency:
        case ftBCD: {
            // The exact number: a column that keeps fewer of its digits (18 of an exact
            // number, a double's 15 to 17) changed it, and the copy listed the change.
            const std::optional<Decimal> d = ParseDecimal(s);
            return d ? Form(*d) : "?" + s;
        }
        case ftFloat: {
            const std::optional<std::string> form = DoubleForm(s);
            const std::optional<Decimal> d = form ? ParseDecimal(*form) : std::nullopt;
            return d ? Form(*d) : "?" + s;
        }
        case ftBoolean: {
            const std::string b = RTrim(s);
            if (b == "true" || b == "TRUE" || b == "1") return "1";
            if (b == "false" || b == "FALSE" || b == "0") return "0";
            return "?" + s;
        }
        case ftTime:
            return std::to_string(Msec(s));
        case ftDate:
        case ftDateTime:
            return MomentForm(s);
        default:
            return s;
    }
}

}  // namespace

std::size_t Utf8Prefix(const std::string& s, std::size_t chars) {
    std::size_t i = 0;
    for (std::size_t n = 0; i < s.size(); ++i) {
        if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80 && n++ == chars) break;
    }
    return i;
}

std::string Canonical(int type, const ValueText& value, Side side) {
    if (!value) return kNull;
    const std::string& s = *value;
    if (side == Side::kDestination ? RTrim(s).empty()
                                   : s.empty() && (IsText(type) || IsBinaryFieldType(type))) {
        return kNull;
    }
    try {
        return ValueForm(type, s);
    } catch (const std::exception&) {
        return "?" + s;  // a text that is no number or time where one belongs
    }
}

bool ValueArrived(int type, const ValueText& src, const ValueText& dst) {
    return Canonical(type, src, Side::kSource) == Canonical(type, dst, Side::kDestination);
}

bool Rounded(int type, const ValueText& src, const ValueText& dst) {
    if (!IsNumber(type) || !src || !dst) return false;
    const std::optional<Decimal> s = ParseDecimal(*src), d = ParseDecimal(*dst);
    const std::size_t point = dst->find('.');
    if (!s || !d || dst->find_first_of("eE") != std::string::npos) return false;
    const int places = point == std::string::npos ? 0 : static_cast<int>(dst->size() - point - 1);
    return Form(*s) != Form(*d) && Form(RoundTo(*s, places)) == Form(*d);
}

std::string ShowValue(int type, const ValueText& value) {
    if (!value) return "NULL";
    const std::string& v = *value;
    if (IsBinaryFieldType(type) && !IsText(type)) {
        static const char* digits = "0123456789abcdef";
        std::string hex;
        for (std::size_t i = 0; i < v.size() && i < 16; ++i) {
            hex += digits[static_cast<unsigned char>(v[i]) >> 4];
            hex += digits[static_cast<unsigned char>(v[i]) & 15];
        }
        return hex + (v.size() > 16 ? "..." : "") + " (" + std::to_string(v.size()) + " bytes)";
    }
    const std::size_t cut = Utf8Prefix(v, 60);
    return "'" + v.substr(0, cut) + (cut < v.size() ? "...'" : "'");
}

}  // namespace dorvask::verify
