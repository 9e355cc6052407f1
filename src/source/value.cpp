#include "source/value.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace dorvask::source {

Value Value::Decimal(Kind kind, std::string digits) {
    Value v;
    v.kind = kind;
    v.real = std::strtod(digits.c_str(), nullptr);
    v.text = std::move(digits);
    return v;
}

void SplitDateTime(double value, std::int64_t& days, std::int64_t& msec_of_day) {
    double whole = std::trunc(value);
    double fraction = std::fabs(value - whole);
    msec_of_day = std::llround(fraction * 86400000.0);
    days = static_cast<std::int64_t>(whole);
    if (msec_of_day >= 86400000) {
        msec_of_day -= 86400000;
        days += value < 0 ? -1 : 1;
    }
}

std::string FormatReal(double v) {
    if (!std::isfinite(v)) return std::isnan(v) ? "NaN" : (v < 0 ? "-Infinity" : "Infinity");
    char buf[64];
    auto [p, ec] = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
    if (ec == std::errc()) {
        // Shortest fixed form; for huge magnitudes to_chars may need more room.
        std::string s(buf, p);
        if (s == "-0") s = "0";
        return s;
    }
    std::string big(400, '\0');
    auto r = std::to_chars(big.data(), big.data() + big.size(), v, std::chars_format::fixed);
    big.resize(static_cast<std::size_t>(r.ptr - big.data()));
    return big;
}

namespace {

std::string TwoDigits(std::int64_t v) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%02d", static_cast<int>(v));
    return buf;
}

std::string DateText(std::int64_t days) {
    CivilDate c = CivilFromDays(days);
    char buf[32];
    if (c.year >= 0 && c.year <= 9999) {
        std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", c.year, c.month, c.day);
    } else {
        std::snprintf(buf, sizeof buf, "%+05d-%02d-%02d", c.year, c.month, c.day);
    }
    return buf;
}

std::string TimeText(std::int64_t msec) {
    std::string s = TwoDigits(msec / 3600000) + ":" + TwoDigits(msec / 60000 % 60) + ":" +
                    TwoDigits(msec / 1000 % 60);
    if (msec % 1000 != 0) {
        char buf[8];
        std::snprintf(buf, sizeof buf, ".%03d", static_cast<int>(msec % 1000));
        s += buf;
    }
    return s;
}

}  // namespace

std::string FormatValue(const Value& v) {
    std::int64_t days = 0, msec = 0;
    switch (v.kind) {
        case Value::Kind::Null:
            return {};
        case Value::Kind::Integer:
            return std::to_string(v.integer);
        case Value::Kind::Boolean:
            return v.integer ? "true" : "false";
        case Value::Kind::Float:
            return FormatReal(v.real);
        case Value::Kind::Currency:
        case Value::Kind::Bcd:
            return v.text.empty() ? FormatReal(v.real) : v.text;
        case Value::Kind::Date:
            SplitDateTime(v.real, days, msec);
            return DateText(days);
        case Value::Kind::Time:
            SplitDateTime(v.real, days, msec);
            return TimeText(msec);
        case Value::Kind::DateTime:
            SplitDateTime(v.real, days, msec);
            return DateText(days) + "T" + TimeText(msec);
        case Value::Kind::Text:
        case Value::Kind::Binary:
            return v.text;
    }
    return {};
}

}  // namespace dorvask::source
