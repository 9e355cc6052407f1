// The copy's type mapping, as the verification reads it back.

#include <gtest/gtest.h>

#include "model/types.h"
#include "verify/value_match.h"

namespace dorvask::verify {
namespace {

TEST(ValueArrived, FollowsTheCopysTypeMapping) {
    const ValueText null;
    struct Case {
        int type;
        ValueText src, dst;
        bool arrived;
    };
    const Case cases[] = {
        {ftString, "abc", "abc   ", true},  // CHAR pads with blanks
        {ftString, "abc", "abd", false},
        {ftString, "", null, true},  // empty text as NULL
        {ftString, null, "", true},  // NULL at a key arrives as an empty text
        {ftString, null, "x", false},
        {ftString, "x", null, false},
        {ftInteger, "42", "42", true},
        {ftInteger, "42", "43", false},
        {ftInteger, "", null, false},
        {ftFloat, "0.1", "0.10000000000000001", true},
        {ftFloat, "0.1", "0.1001", false},
        {ftFloat, "1.5", "not a number", false},
        {ftCurrency, "12.3400", "12.34", true},  // DECIMAL ( 9, 2 )
        {ftCurrency, "12.3400", "12.35", false},
        {ftCurrency, "12.3456", "12.35", false},  // the column's rounding is a change
        {ftBCD, "-12.50", "-12.5", true},
        {ftBCD, "13.123457", "13.12", false},
        {ftBCD, "1.123456789012", "1.123456789012", true},  // in a DOUBLE PRECISION
        // A number with more digits than its column keeps is a difference, which the copy
        // listed as rounded; one kept whole by 18 digits, or a double that is it, is none.
        {ftBCD, "0.12299999999999999800000000000000", "0.123", false},
        {ftBCD, "0.12299999999999999800000000000000", "0.122999999999999998", true},
        {ftBCD, "12345678901.123456789", "12345678901.1234568", false},
        {ftBCD, "12345678901.123456789", "12345678901.123457", false},
        {ftBCD, "150000000000000000000", "1.5e+20", true},
        {ftFloat, "2.5", "2.500000", true},  // in a NUMERIC ( 18, 6 )
        {ftFloat, "3.1234567", "3.123457", false},
        {ftInteger, "7", "7.0000", true},
        {ftDate, "2024-03-01", "2024-03-01 00:00:00", true},  // in a TIMESTAMP
        {ftDate, "2024-03-01", "2024-03-01 12:00:00", false},
        {ftBoolean, "true", "1", true},
        {ftBoolean, "false", "0", true},
        {ftBoolean, "true", "0", false},
        {ftDate, "2024-03-01", "2024-03-01", true},
        {ftDate, "0001-01-01", null, true},  // dates before year 1 as NULL
        {ftDate, "2024-03-01", null, false},
        {ftTime, "13:05:09.250", "13:05:09.2500", true},
        {ftTime, "13:05:09", "13:05:10.0000", false},
        {ftDateTime, "2024-03-01T13:05:09", "2024-03-01 13:05:09.0000", true},
        {ftDateTime, "2024-03-01T13:05:09", "2024-03-02 13:05:09.0000", false},
        {ftMemo, "line 1\r\nline 2", "line 1\r\nline 2", true},
        {ftMemo, "line", "line ", false},
        {ftBlob, std::string("\0\x01", 2), std::string("\0\x01", 2), true},
        {ftBlob, std::string("\0\x01", 2), std::string("\0\x02", 2), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ValueArrived(c.type, c.src, c.dst), c.arrived)
            << FieldTypeName(c.type) << " " << ShowValue(c.type, c.src) << " -> "
            << ShowValue(c.type, c.dst);
    }
}

TEST(ValueArrived, TellsARoundedNumberFromAnotherOne) {
    struct Case {
        int type;
        const char* src;
        const char* dst;
        bool rounded;
    };
    const Case cases[] = {
        {ftBCD, "13.123457", "13.12", true}, {ftCurrency, "-0.125", "-0.13", true},
        {ftBCD, "9.996", "10.00", true},     {ftFloat, "2.675", "2.68", true},
        {ftInteger, "7", "7", false},        {ftBCD, "13.123457", "13.13", false},
        {ftBCD, "12.5", "12.50", false},     {ftString, "1.25", "1.3", false},
        {ftBCD, "0.004", "0.00", true},      {ftBCD, "0.004", "0.01", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Rounded(c.type, c.src, c.dst), c.rounded) << c.src << " -> " << c.dst;
}

TEST(ShowValue, KeepsLongAndBinaryValuesReadable) {
    EXPECT_EQ(ShowValue(ftString, std::nullopt), "NULL");
    EXPECT_EQ(ShowValue(ftString, "abc"), "'abc'");
    EXPECT_EQ(ShowValue(ftMemo, std::string(100, 'x')), "'" + std::string(60, 'x') + "...'");
    std::string cyrillic;
    for (int i = 0; i < 70; ++i)
        cyrillic += "\xD0\x96";  // never cut inside a character
    EXPECT_EQ(ShowValue(ftString, cyrillic), "'" + cyrillic.substr(0, 120) + "...'");
    EXPECT_EQ(ShowValue(ftBlob, std::string("\x01\xAB", 2)), "01ab (2 bytes)");
    EXPECT_EQ(ShowValue(ftBlob, std::string(20, '\0')), std::string(32, '0') + "... (20 bytes)");
}

}  // namespace
}  // namespace dorvask::verify
