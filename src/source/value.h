#pragma once
// A field value of a source record, and the date arithmetic shared by the readers.
//
// Date-times follow the desktop engines' convention: days counted from 30 December 1899
// (day 0), the time of day as the fraction. Day -693593 is 1 January of year 1.

#include <cstdint>
#include <string>

#include "model/calendar.h"

namespace dorvask::source {

struct Value {
    enum class Kind : std::uint8_t {
        Null,
        Integer,   // integer
        Float,     // real
        Currency,  // real, and text holds the exact decimal form (for example "12.3400")
        Bcd,       // text holds the exact decimal form, real an approximation
        Date,      // real: whole days
        Time,      // real: fraction of a day
        DateTime,  // real: days and fraction
        Text,      // text, UTF-8
        Boolean,   // integer 0 or 1
        Binary,    // text holds the bytes
    };

    Kind kind = Kind::Null;
    std::int64_t integer = 0;
    double real = 0;
    std::string text;

    static Value Null() { return {}; }
    static Value Int(std::int64_t v) { return {Kind::Integer, v, static_cast<double>(v), {}}; }
    static Value Real(double v) { return {Kind::Float, 0, v, {}}; }
    static Value Bool(bool v) { return {Kind::Boolean, v ? 1 : 0, v ? 1.0 : 0.0, {}}; }
    static Value Str(std::string utf8) { return {Kind::Text, 0, 0, std::move(utf8)}; }
    static Value Bytes(std::string bytes) { return {Kind::Binary, 0, 0, std::move(bytes)}; }
    static Value DateDays(double days) { return {Kind::Date, 0, days, {}}; }
    static Value TimeFraction(double fraction) { return {Kind::Time, 0, fraction, {}}; }
    static Value Stamp(double days) { return {Kind::DateTime, 0, days, {}}; }
    // An exact decimal such as "-12.50"; real gets its approximation.
    static Value Decimal(Kind kind, std::string digits);

    bool IsNull() const { return kind == Kind::Null; }
};

// The calendar of the structure model, for the readers.
using dorvask::CivilDate;
using dorvask::CivilFromDays;
using dorvask::DaysFromCivil;

// Splits a date-time into its day and the milliseconds of the day, rounded to the
// millisecond; a negative date-time keeps its fraction as the time of day, as the desktop
// engines do (-1.25 is 29 December 1899, 06:00).
void SplitDateTime(double value, std::int64_t& days, std::int64_t& msec_of_day);

// Text forms: ISO 8601 for dates and times ("2024-03-01", "13:05:09", "13:05:09.250",
// "2024-03-01T13:05:09"), decimal numbers without exponent, "true"/"false", memo and
// string text as it is. Binary values give their bytes unchanged.
std::string FormatValue(const Value& v);
// Shortest decimal form of a double that reads back exactly, never with an exponent.
std::string FormatReal(double v);

}  // namespace dorvask::source
