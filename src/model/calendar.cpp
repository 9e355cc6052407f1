/*
 * Converts between dates and day numbers with integer arithmetic in eras of 400 years, or 146097
 * days. Both functions count years from March, which puts the leap day last, and each undoes the
 * other for valid dates.
 */
#include "model/calendar.h"

namespace dorvask {

namespace {
// The era arithmetic counts from 1970-01-01, which is day 25569.
constexpr std::int64_t kUnixDay = 25569;
}  // namespace

// Nothing is range-checked. For 1970-01-01 the era is 4 and the day within it 135080: 584388 +
// 135080 - 719468 + 25569 = 25569.
std::int64_t DaysFromCivil(int year, int month, int day) {
    std::int64_t y = year - (month <= 2 ? 1 : 0);
    // Division truncates towards zero, so negative years are shifted first to round down.
    std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    std::int64_t yoe = y - era * 400;
    std::int64_t mp = (month + 9) % 12;
    std::int64_t doy = (153 * mp + 2) / 5 + day - 1;
    std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468 + kUnixDay;
}

CivilDate CivilFromDays(std::int64_t days) {
    std::int64_t z = days - kUnixDay + 719468;
    std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    std::int64_t doe = z - era * 146097;
    std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    std::int64_t y = yoe + era * 400;
    std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    std::int64_t mp = (5 * doy + 2) / 153;
    std::int64_t d = doy - (153 * mp + 2) / 5 + 1;
    std::int64_t m = mp < 10 ? mp + 3 : mp - 9;
    return {static_cast<int>(y + (m <= 2 ? 1 : 0)), static_cast<int>(m), static_cast<int>(d)};
}

}  // namespace dorvask
