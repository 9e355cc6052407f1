#include "model/identifiers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace dorvask {
namespace {

TEST(Identifiers, ReservedWords) {
    for (const char* w : {"primary", "Primary", "PRIMARY", "CLOSE", "PRIVILEGES", "NUM_LOG_BUFS",
                          "GROUP_COMMIT_WAIT_TIME", "RDB$DB_KEY", "ACTION", "YEARDAY", "order"}) {
        EXPECT_TRUE(IsReservedWord(w)) << w;
    }
    for (const char* w : {"WAIT_TIME", "PRIMARY_KEY", "", "A", "ZZZ", "CUSTNO", "PRIMAR"}) {
        EXPECT_FALSE(IsReservedWord(w)) << w;
    }
    // Only the first 31 characters count.
    EXPECT_FALSE(IsReservedWord(std::string("GROUP_COMMIT_WAIT_TIME") + std::string(18, 'X')));
    EXPECT_TRUE(IsReservedWord("CHECK_POINT_LEN"));
    // A reserved word padded to exactly 31 characters is no longer equal to it...
    EXPECT_FALSE(IsReservedWord("DATE" + std::string(27, '_')));
    // ...but text after the 31st character is ignored.
    std::string long_name = "D" + std::string(30, 'A') + "ZZZZZZZZZ";
    EXPECT_EQ(IsReservedWord(long_name), IsReservedWord(long_name.substr(0, 31)));
}

TEST(Identifiers, EveryListedWordIsFoundByTheHalvingSearch) {
    // A sample across the whole ordered list, the first and the last included.
    for (const char* w : {"ACTION", "BASE_NAME", "CHARACTER_LENGTH", "CURRENT_TIMESTAMP", "DB_KEY",
                          "ENTRY_POINT", "GEN_ID", "INPUT_TYPE", "LOG_BUF_SIZE", "MAXIMUM_SEGMENT",
                          "OCTET_LENGTH", "PAGE_SIZE", "RAW_PARTITIONS", "RETURNING_VALUES",
                          "SQLWARNING", "SUB_TYPE", "UNCOMMITTED", "WEEKDAY", "YEARDAY"}) {
        EXPECT_TRUE(IsReservedWord(w)) << w;
    }
}

TEST(Identifiers, WordsTheServerReservesBesides) {
    for (const char* w : {"CASE", "rows", "ROW_COUNT", "BOOLEAN", "TRUE", "UPDATING", "VAR_SAMP",
                          "BIGINT", "RDB$RECORD_VERSION", "LOCALTIMESTAMP"}) {
        EXPECT_TRUE(IsReservedWord(w)) << w;
    }
    // Keywords the server still takes as names stay names.
    for (const char* w : {"COMMENT", "NAME", "FIRST", "ROWS_", "CASES", "SOURCE", "LIST"}) {
        EXPECT_FALSE(IsReservedWord(w)) << w;
    }
    EXPECT_EQ(QuoteIdentifier("CASE"), "\"CASE\"");
}

TEST(Identifiers, ValidIdentifier) {
    struct Case {
        std::string name;
        const char* prefix;
        int number;
        std::string expected;
    } cases[] = {
        {"CUSTNO", "F", 1, "CUSTNO"},  // valid names stay as they are
        {"Cust_No2", "F", 1, "Cust_No2"},
        {"1", "F", 3, "F1"},
        {"", "F", 3, "F3"},
        {"", "T", 12, "T12"},
        {"_x", "F", 1, "F_x"},
        {"CASE", "T", 1, "TCASE"},
        {"ROWS", "D", 1, "DROWS"},
        {"DATE", "I", 1, "IDATE"},
        {"2" + std::string(30, 'A'), "F", 1, "F2" + std::string(29, 'A')},
        {std::string(40, 'B'), "F", 1, std::string(31, 'B')},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ValidIdentifier(c.name, c.prefix, c.number), c.expected) << c.name;
}

TEST(Identifiers, UniqueNames) {
    UniqueNames names;
    std::vector<std::string> got;
    const std::string l31(31, 'L');
    for (const std::string& n : {std::string("A"), std::string("a"), std::string("A2"),
                                 std::string("A"), l31, l31 + "X", std::string("B")})
        got.push_back(names.Take(n));
    EXPECT_EQ(got, (std::vector<std::string>{"A", "a2", "A22", "A3", l31,
                                             std::string(30, 'L') + "2", "B"}));
    EXPECT_TRUE(names.Has("b"));
    names.Reserve("C");
    EXPECT_EQ(names.Take("c"), "c2");
}

TEST(Identifiers, QuoteIdentifier) {
    EXPECT_EQ(QuoteIdentifier("CUSTNO"), "CUSTNO");
    EXPECT_EQ(QuoteIdentifier("CustNo"), "\"CustNo\"");
    EXPECT_EQ(QuoteIdentifier("ORDER"), "\"ORDER\"");
    EXPECT_EQ(QuoteIdentifier("Order"), "\"Order\"");
    EXPECT_EQ(QuoteIdentifier("\xD6\xC5\xCD\xC0"), "\xD6\xC5\xCD\xC0");  // ЦЕНА: no Latin letter
}

TEST(Identifiers, Transliterate) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"\xD9\xD3\xCA\xC0 1", "SCHUKA_1"},                // ЩУКА 1
        {"\xD6\xE5\xED\xE0 (\xF0\xF3\xE1.)", "Cena_rub"},  // Цена (руб.)
        {"\xF9", "sch"},                                   // щ
        {"\xC6\xE6", "DJdj"},                              // Жж
        {"\xDA\xDC\xFA\xFC", "____"},                      // ЪЬъь
        {"\xA8\xB8\x96", ""},                              // Ёё and a dash: dropped
        {"#$%&*()", ""},
        {"Cust_No 2", "Cust_No_2"},
        {"\xDE\xFF", "YUya"},  // Юя
    };
    for (const Case& c : cases)
        EXPECT_EQ(Transliterate(c.in), c.out) << c.out;
}

TEST(Identifiers, StripExtension) {
    EXPECT_EQ(StripExtension("CUSTOMER.DB"), "CUSTOMER");
    EXPECT_EQ(StripExtension("A.B.TXT"), "A");
    EXPECT_EQ(StripExtension("NOEXT"), "NOEXT");
    EXPECT_EQ(StripExtension(".hidden"), "");
}

}  // namespace
}  // namespace dorvask
