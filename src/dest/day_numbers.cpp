#include "dest/day_numbers.h"

#include <cmath>
#include <cstdio>

#include "dest/database_error.h"
#include "model/calendar.h"

namespace dorvask::dest {

namespace {

// 30 December 1899 is day 15018 of the server's count.
constexpr double kDayZero = 15018;

void CheckFinite(double value, const char* what) {
    if (!std::isfinite(value) || std::fabs(value) > 2.0e9) {
        throw DatabaseError(std::string("The ") + what + " value is out of range");
    }
}

}  // namespace

std::int32_t ServerDate(double days) {
    CheckFinite(days, "date");
    return static_cast<std::int32_t>(std::trunc(days) + kDayZero);
}

std::uint32_t ServerTime(double fraction) {
    CheckFinite(fraction, "time");
    double f = std::fabs(fraction - std::trunc(fraction));
    auto units = static_cast<std::uint32_t>(std::llround(f * kTimeUnitsPerDay));
    return units >= kTimeUnitsPerDay ? kTimeUnitsPerDay - 1 : units;
}

ServerDateTime ServerTimestamp(double days_and_fraction) {
    CheckFinite(days_and_fraction, "date-time");
    double whole = std::trunc(days_and_fraction);
    double f = std::fabs(days_and_fraction - whole);
    auto units = std::llround(f * kTimeUnitsPerDay);
    if (units >= kTimeUnitsPerDay) {
        // Rounded up to midnight: the next day in the direction of the value's sign.
        units -= kTimeUnitsPerDay;
        whole += days_and_fraction < 0 ? -1 : 1;
    }
    return {static_cast<std::int32_t>(whole + kDayZero), static_cast<std::uint32_t>(units)};
}

std::string DateText(std::int32_t server_date) {
    const CivilDate c =
        CivilFromDays(static_cast<std::int64_t>(server_date) - static_cast<std::int64_t>(kDayZero));
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", c.year, c.month, c.day);
    return buf;
}

std::string TimeText(std::uint32_t server_time) {
    unsigned total_seconds = server_time / 10000;
    unsigned fraction = server_time % 10000;
    char buf[32];
    if (fraction == 0) {
        std::snprintf(buf, sizeof buf, "%02u:%02u:%02u", total_seconds / 3600,
                      total_seconds / 60 % 60, total_seconds % 60);
    } else {
        std::snprintf(buf, sizeof buf, "%02u:%02u:%02u.%04u", total_seconds / 3600,
                      total_seconds / 60 % 60, total_seconds % 60, fraction);
    }
    return buf;
}

}  // namespace dorvask::dest
