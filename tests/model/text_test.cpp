#include "model/text.h"

#include <gtest/gtest.h>

#include <tuple>

#include "model/decimal_text.h"

namespace dorvask::text {
namespace {

TEST(Text, UpperLatinChangesOnlyLatinLetters) {
    // "Цена abc" in cp1251: the Cyrillic letters keep their case.
    EXPECT_EQ(UpperLatin("\xD6\xE5\xED\xE0 abc_z{"), "\xD6\xE5\xED\xE0 ABC_Z{");
    EXPECT_TRUE(EqualIgnoringLatinCase("CustNo", "CUSTNO"));
    EXPECT_FALSE(EqualIgnoringLatinCase("\xE0", "\xC0"));  // а and А differ
}

TEST(Text, TrimBlanksRemovesControlCharacters) {
    EXPECT_EQ(TrimBlanks("\t  DOUBLE PRECISION \r\n"), "DOUBLE PRECISION");
    EXPECT_EQ(TrimBlanks("   "), "");
}

TEST(Text, ConvertsBetweenCodePages) {
    const std::string utf8 = "\xD0\xA9\xD1\x83\xD0\xBA\xD0\xB0";  // Щука
    EXPECT_EQ(Utf8ToCp1251(utf8), "\xD9\xF3\xEA\xE0");
    EXPECT_EQ(Cp1251ToUtf8("\xD9\xF3\xEA\xE0"), utf8);
    EXPECT_EQ(Convert("\x99\xE3\xAA\xA0", "CP866", "UTF-8"), utf8);
    EXPECT_EQ(Convert("abc", "CP437", "UTF-8"), "abc");
    // 0x98 is undefined in cp1251; a character cp1251 lacks is replaced.
    EXPECT_EQ(Cp1251ToUtf8("a\x98z"), "a?z");
    EXPECT_EQ(Utf8ToCp1251("a\xE4\xB8\xAD"
                           "z"),
              "a?z");
    EXPECT_EQ(Utf8ToCp1251("a\xFFz"), "a?z");
    EXPECT_THROW(Convert("\xE9", "NO-SUCH-CODEPAGE", "UTF-8"), std::runtime_error);
}

TEST(Text, ConvertsExactlyOrNamesWhatCannotBeHeld) {
    EXPECT_EQ(ConvertExactly("\xD0\xA9\xD1\x83", "UTF-8", "CP1251"), "\xD9\xF3");
    // 中 has no place in cp1251: the error names it instead of sending a "?".
    try {
        ConvertExactly("a\xE4\xB8\xAD", "UTF-8", "CP1251");
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("'\xE4\xB8\xAD' has no place in CP1251"),
                  std::string::npos)
            << e.what();
    }
    EXPECT_THROW(ConvertExactly("a\x98", "CP1251", "UTF-8"), std::runtime_error);
}

TEST(Text, CodePageNames) {
    EXPECT_EQ(CodePageName(866), "CP866");
    EXPECT_EQ(CodePageName(1251), "CP1251");
    EXPECT_EQ(CodePageName(10007), "MACCYRILLIC");
    EXPECT_EQ(CodePageName(12345), "");
}

TEST(Text, ValidUtf8) {
    EXPECT_TRUE(IsValidUtf8("plain \xD0\xA9"));
    EXPECT_FALSE(IsValidUtf8("\xD9\xF3\xEA\xE0"));
    EXPECT_FALSE(IsValidUtf8("\xD0"));
}

}  // namespace
}  // namespace dorvask::text

namespace dorvask {
namespace {

TEST(DecimalText, ShapeAndNearestValue) {
    struct Case {
        const char* text;
        int whole, places, digits;
        int round_to;
        const char* rounded;
    };
    const Case cases[] = {
        {"12.5820", 2, 3, 5, 2, "12.58"},
        {"-0.125", 0, 3, 3, 2, "-0.13"},
        {"0.004", 0, 3, 1, 2, "0"},
        {"-0.004", 0, 3, 1, 2, "0"},
        {"9.996", 1, 3, 4, 2, "10"},
        {"49999999.00", 8, 0, 8, 2, "49999999"},
        {"12345678901.123456789", 11, 9, 20, 7, "12345678901.1234568"},
        {"007", 1, 0, 1, 0, "7"},
        {"0.000", 0, 0, 0, 2, "0"},
        {"999.5", 3, 1, 4, 0, "1000"},
    };
    for (const Case& c : cases) {
        const std::optional<DecimalShape> shape = ShapeOfDecimal(c.text);
        ASSERT_TRUE(shape) << c.text;
        EXPECT_EQ(shape->whole, c.whole) << c.text;
        EXPECT_EQ(shape->places, c.places) << c.text;
        EXPECT_EQ(shape->digits, c.digits) << c.text;
        EXPECT_EQ(RoundDecimal(c.text, c.round_to).value_or("?"), c.rounded) << c.text;
    }
    // Blanks, a sign and a point at either end read as they stand.
    for (const auto& [text, whole, places, digits] :
         {std::tuple{" +1.50 ", 1, 1, 2}, std::tuple{".5", 0, 1, 1}, std::tuple{"5.", 1, 0, 1},
          std::tuple{"-000.0100", 0, 2, 1}}) {
        const std::optional<DecimalShape> shape = ShapeOfDecimal(text);
        ASSERT_TRUE(shape) << text;
        EXPECT_EQ(std::tuple(shape->whole, shape->places, shape->digits),
                  std::tuple(whole, places, digits))
            << text;
    }
    for (const char* bad : {"", "-", "1.2.3", "1e5", "12a", ".", "+ 1"}) {
        EXPECT_FALSE(ShapeOfDecimal(bad)) << bad;
        EXPECT_FALSE(RoundDecimal(bad, 2)) << bad;
    }
}

}  // namespace
}  // namespace dorvask
