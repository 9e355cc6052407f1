#pragma once
// Checking dates read as text, shared by the dBase and ASCII readers.

namespace dorvask::source {

// True for a day of the proleptic Gregorian calendar between years 1 and 9999.
inline bool IsCivilDate(int year, int month, int day) {
    constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1) return false;
    bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return day <= kDays[month - 1] + (month == 2 && leap ? 1 : 0);
}

}  // namespace dorvask::source
