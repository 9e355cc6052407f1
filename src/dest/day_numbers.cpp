#include "dest/day_numbers.h"

#include <cmath>
#include <cstdio>

#include "dest/database_error.h"

namespace dorvask::dest {

namespace {

// 30 December 1899 is day 15018 of the server's count.
constexpr double kDayZero = 15018;

void CheckFinite(double value, const char* what) {
    if (!std::isfinite(value) || std::fabs(value) > 2.0e9) {
        throw DatabaseError(std::string("The ") + what + " value is out of range");
    }
}

// Civil date of a count of days from 1970-01-01 (proleptic Gregorian calendar).
void CivilFromDays(std::int64_t z, int& year, unsigned& month, unsigned& day) {
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    day = doy - (153 * mp + 2) / 5 + 1;
    month = mp < 10 ? mp + 3 : mp - 9;
    year = static_cast<int>(yoe + era * 400 + (month <= 2 ? 1 : 0));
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
    // Day 40587 of the server's count is 1970-01-01.
    int year = 0;
    unsigned month = 0, day = 0;
    CivilFromDays(static_cast<std::int64_t>(server_date) - 40587, year, month, day);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d-%02u-%02u", year, month, day);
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
