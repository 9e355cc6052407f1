#include "verify/value_match.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>

#include "model/types.h"

namespace dorvask::verify {

namespace {

std::string RTrim(std::string s) {
    while (!s.empty() && s.back() == ' ')
        s.pop_back();
    return s;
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

// Equal to `places` decimals, or (places < 0) to 12 significant digits.
bool NearlyEqual(const std::string& a, const std::string& b, double places = -1) {
    double x = std::stod(a), y = std::stod(b);
    if (places >= 0) {
        double f = std::pow(10.0, places);
        return std::llround(x * f) == std::llround(y * f);
    }
    return std::fabs(x - y) <= 1e-12 * std::max({1.0, std::fabs(x), std::fabs(y)});
}

bool IsText(int type) {
    return type == ftString || type == ftMemo || type == ftFmtMemo;
}

bool SameValue(int type, const std::string& s, const std::string& d) {
    switch (type) {
        case ftString:
            return RTrim(s) == RTrim(d);
        case ftFloat:
            return NearlyEqual(s, d);
        case ftCurrency:
        case ftBCD:
            return NearlyEqual(s, d, 2);
        case ftBoolean:
            return (s == "true" ? "1" : "0") == RTrim(d);
        case ftTime:
            return Msec(s) == Msec(d);
        case ftDateTime:
            return s.substr(0, 10) == d.substr(0, 10) && s.size() > 11 && d.size() > 11 &&
                   Msec(s.substr(11)) == Msec(d.substr(11));
        default:
            return s == d;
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

bool ValueArrived(int type, const ValueText& src, const ValueText& dst) {
    if (!src) return !dst || RTrim(*dst).empty();
    const std::string& s = *src;
    if (!dst) {
        if (s.empty() && (IsText(type) || IsBinaryFieldType(type))) return true;
        return (type == ftDate || type == ftDateTime) && s.substr(0, 10) <= "0001-01-02";
    }
    try {
        return SameValue(type, s, *dst);
    } catch (const std::exception&) {
        return false;  // a text that is no number or time where one belongs
    }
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
