#pragma once
// Dates and times as the wizard's values carry them: days counted from 30 December 1899,
// the time as the fraction of a day. A negative value still has its time as a positive
// fraction (-1.25 is 29 December 1899, 06:00).

#include <cstdint>
#include <string>

namespace dorvask::dest {

// Firebird's day and time counts: days from 17 November 1858, ten-thousandths of a second.
struct ServerDateTime {
    std::int32_t date = 0;
    std::uint32_t time = 0;
};

inline constexpr std::uint32_t kTimeUnitsPerDay = 864000000;

std::int32_t ServerDate(double days);
std::uint32_t ServerTime(double fraction);
ServerDateTime ServerTimestamp(double days_and_fraction);

// "YYYY-MM-DD", "HH:MM:SS" (".ffff" added when there is a fraction of a second).
std::string DateText(std::int32_t server_date);
std::string TimeText(std::uint32_t server_time);

}  // namespace dorvask::dest
