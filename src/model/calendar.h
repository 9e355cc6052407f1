#pragma once
// Day numbers of the proleptic Gregorian calendar, counted as the desktop programs count
// them: day 0 is 30 December 1899, day -693593 is 1 January of year 1.

#include <cstdint>

namespace dorvask {

struct CivilDate {
    int year, month, day;
};

std::int64_t DaysFromCivil(int year, int month, int day);
CivilDate CivilFromDays(std::int64_t days);

}  // namespace dorvask
