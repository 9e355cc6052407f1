// Tables made with the test writer: what the fixtures lack (deleted records, each memo block
// format, null flags, every value form, code pages).

#include <gtest/gtest.h>

#include "model/text.h"
#include "model/types.h"
#include "source/dbase/code_pages.h"
#include "source/dbase/dbase_table.h"
#include "testkit/dbase_writer.h"
#include "testkit/fixtures.h"

namespace dorvask::source {
namespace {

using testkit::DbfFieldSpec;
using testkit::DbfTableSpec;
using testkit::DbfWriter;

// Opens with default options, so the code page comes from the file and not from the caller. The
// default name is what ValuesThatAreNoValueNameFileRecordAndField looks for in its error messages;
// change both together.
std::unique_ptr<SourceTable> WriteAndOpen(const testkit::TempDir& dir, const DbfWriter& w,
                                          const std::string& name = "t.dbf") {
    return OpenDbaseTable(w.Write(dir / name), {});
}

// The second argument of Add marks a record deleted. Deleted records stand at the start, in the
// middle and at the end, so First, Next and the end test each have one to step over; five records
// are written and two are counted.
TEST(DbaseValues, DeletedRecordsAreSkippedAndNotCounted) {
    testkit::TempDir dir;
    DbfWriter w({0x03, 0, 0, {{"NAME", 'C', 8}}});
    w.Add({"gone"}, true);
    w.Add({"one"});
    w.Add({"gone too"}, true);
    w.Add({"two"});
    w.Add({"gone end"}, true);
    auto t = WriteAndOpen(dir, w);
    EXPECT_EQ(t->RecordCount(), 2);
    std::vector<std::string> seen;
    for (t->First(); !t->Eof(); t->Next())
        seen.push_back(t->AsText(0));
    EXPECT_EQ(seen, (std::vector<std::string>{"one", "two"}));
    t->Next();  // past the end stays there
    EXPECT_TRUE(t->Eof());
    // With no current record a read must throw, not hand back the values of the last row.
    EXPECT_THROW(t->GetValue(0), SourceError);
}

// An N field without decimals gets the smallest type that holds whatever its width allows. Four
// characters reach 9999 and fit 16 bits; five reach 99999 and need 32; nine reach 999999999, still
// below 2147483647; ten can pass that, so the field becomes a float. Decimals make it a float at
// once, as N52 with its width of 5 shows.
TEST(DbaseValues, NumericFieldsAreTypedByWidthAndDecimals) {
    testkit::TempDir dir;
    DbfWriter w({0x03,
                 0,
                 0,
                 {{"N4", 'N', 4},
                  {"N5", 'N', 5},
                  {"N9", 'N', 9},
                  {"N10", 'N', 10},
                  {"N52", 'N', 5, 2},
                  {"F", 'F', 20, 4},
                  {"C", 'C', 300},
                  {"D", 'D', 8},
                  {"L", 'L', 1}}});
    w.Add({"-999", "12345", "123456789", "1234567890", "-1.25", "3.1416", "x", "20240229", "T"});
    auto t = WriteAndOpen(dir, w);
    struct Expect {
        std::uint8_t type;
        int size, precision;
        const char* text;
    };
    // Only the string carries a size here; the float columns report neither their width nor their
    // decimals. Their text is the plain number, without padding up to the decimals declared: F has
    // four places and still gives 3.1416.
    const Expect expected[] = {
        {ftSmallint, 0, 0, "-999"},    {ftInteger, 0, 0, "12345"},   {ftInteger, 0, 0, "123456789"},
        {ftFloat, 0, 0, "1234567890"}, {ftFloat, 0, 0, "-1.25"},     {ftFloat, 0, 0, "3.1416"},
        {ftString, 300, 0, "x"},       {ftDate, 0, 0, "2024-02-29"}, {ftBoolean, 0, 0, "true"},
    };
    // Fatal on purpose, because the loop below indexes Fields() up to 8 without a bounds check.
    ASSERT_EQ(t->FieldCount(), 9);
    for (int i = 0; i < 9; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(t->Fields()[static_cast<std::size_t>(i)].Type, expected[i].type);
        EXPECT_EQ(t->Fields()[static_cast<std::size_t>(i)].Size, expected[i].size);
        EXPECT_EQ(t->Fields()[static_cast<std::size_t>(i)].Precision, expected[i].precision);
        EXPECT_EQ(t->AsText(i), expected[i].text);
    }
    // The kind follows the column type and not the value: 1234567890 would fit 32 bits, but its
    // field is ten wide and so it comes as a float.
    EXPECT_EQ(t->GetValue(0).kind, Value::Kind::Integer);
    EXPECT_EQ(t->GetValue(3).kind, Value::Kind::Float);
}

TEST(DbaseValues, BlankAndPlaceholderValuesAreNull) {
    testkit::TempDir dir;
    DbfWriter w({0x03, 0, 0, {{"C", 'C', 5}, {"N", 'N', 6, 2}, {"D", 'D', 8}, {"L", 'L', 1}}});
    w.Add({"", "", "", ""});
    // Asterisks are what a numeric field shows when its number did not fit, and "?" is a logical
    // never set. Only the character field has a value in this record.
    w.Add({"  x  ", "******", "00000000", "?"});
    // A missing character value, a decimal point with no digits and a date of spaces all read as
    // null. The "f" beside them shows that a lower-case false is a value, not a blank.
    w.Add({std::nullopt, "  .  ", "        ", "f"});
    auto t = WriteAndOpen(dir, w);
    // A freshly opened table already stands on its first record, so no First() is needed before
    // reading.
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(t->IsNull(i)) << i;
    t->Next();
    EXPECT_EQ(t->AsText(0), "  x");  // leading blanks stay, trailing ones go
    for (int i = 1; i < 4; ++i)
        EXPECT_TRUE(t->IsNull(i)) << i;
    t->Next();
    EXPECT_TRUE(t->IsNull(0));
    EXPECT_TRUE(t->IsNull(1));
    EXPECT_TRUE(t->IsNull(2));
    EXPECT_EQ(t->AsText(3), "false");
}

// Opening the table and moving to the bad record must succeed; only reading the field throws. One
// bad value therefore does not keep the rest of the table from being read.
TEST(DbaseValues, ValuesThatAreNoValueNameFileRecordAndField) {
    testkit::TempDir dir;
    DbfWriter w({0x03, 0, 0, {{"AMOUNT", 'N', 6}, {"BORN", 'D', 8}}});
    w.Add({"1", "20240101"});
    // The number has a letter among its digits, and the date has eight good digits but a month 13,
    // so the date has to be checked as a calendar date and not just as digits.
    w.Add({"12x4", "20241301"});
    auto t = WriteAndOpen(dir, w);
    t->Next();
    // The second field is read after the first has thrown, so a failed read must leave the table
    // on its record and usable.
    for (int field : {0, 1}) {
        try {
            t->GetValue(field);
            ADD_FAILURE() << "field " << field << " should not read";
        } catch (const SourceError& e) {
            std::string m = e.what();
            EXPECT_NE(m.find("t.dbf"), std::string::npos) << m;
            // Records are counted from one in messages: a single Next() after opening leads to
            // record 2.
            EXPECT_NE(m.find("record 2"), std::string::npos) << m;
            EXPECT_NE(m.find(field == 0 ? "AMOUNT" : "BORN"), std::string::npos) << m;
        }
    }
}

// A memo of every size that matters: empty, inside one block, exactly a block, over several.
TEST(DbaseValues, MemosOfEachBlockFormatKeepTheirLength) {
    // The letters repeat every 26 bytes, which does not divide 512, so a block that is lost,
    // repeated or swapped shifts the alphabet and shows in the comparison. A run of one letter
    // would hide it.
    std::string long_memo;
    for (int i = 0; i < 1500; ++i)
        long_memo += static_cast<char>('a' + i % 26);
    // The 504 bytes are chosen for formats that put an eight-byte header before the memo: 504 + 8
    // fills 512 exactly. The 512 bytes fill a block where there is no header and spill into the
    // next where there is one.
    const std::string memos[] = {"short", std::string(504, 'x'), std::string(512, 'y'), long_memo};
    // The version byte picks the memo format: 0x83 is dBase III, 0x8B dBase IV, 0xF5 FoxPro 2 and
    // 0x30 Visual FoxPro.
    for (std::uint8_t version : {0x83, 0x8B, 0xF5, 0x30}) {
        SCOPED_TRACE(static_cast<int>(version));
        testkit::TempDir dir;
        // Visual FoxPro keeps the memo's block number as a 4-byte binary integer, the older
        // formats as ten characters of text.
        int width = version == 0x30 ? 4 : 10;
        DbfWriter w({version, 0x03, 0, {{"ID", 'N', 3}, {"NOTES", 'M', width}}});
        for (const std::string& m : memos)
            w.Add({"1", m});
        w.Add({"2", ""});
        auto t = WriteAndOpen(dir, w);
        for (const std::string& m : memos) {
            ASSERT_FALSE(t->Eof());
            EXPECT_EQ(t->AsText(1), m);
            t->Next();
        }
        // The loop has moved once for each memo, so the table now stands on the record added last.
        // Its empty memo reads as null, not as an empty text.
        EXPECT_TRUE(t->IsNull(1));
    }
}

// The table is written as FoxPro, memo file included, and then only its version byte is changed to
// that of dBase III. The memo reads back only if its format is not taken from that byte alone.
TEST(DbaseValues, DbaseVersionByteWithFoxProMemoFile) {
    testkit::TempDir dir;
    DbfWriter w({0xF5, 0, 0, {{"NOTE", 'M', 10}}});
    w.Add({"kept in an FPT"});
    auto path = w.Write(dir / "fox.dbf");
    std::string bytes = testkit::ReadFile(path);
    bytes[0] = '\x83';  // as FoxBASE+ wrote it
    testkit::WriteFile(path, bytes);
    EXPECT_EQ(OpenDbaseTable(path, {})->AsText(0), "kept in an FPT");
}

TEST(DbaseValues, DbaseFourMemoMayHoldTheEndOfFileByte) {
    testkit::TempDir dir;
    DbfWriter w({0x8B, 0, 0, {{"B", 'B', 10}, {"G", 'G', 10}}});
    // The length is given because the data starts with a zero byte, which would otherwise end the
    // string at once. The literal is split because a hex escape takes as many hex digits as
    // follow, and the "e" of "end" would be swallowed by \x1A.
    std::string binary(
        "\x00\x1A\xFF\x1A"
        "end",
        7);
    w.Add({binary, "ole"});
    auto t = WriteAndOpen(dir, w);
    EXPECT_EQ(t->Type(0), ftTypedBinary);
    EXPECT_EQ(t->Type(1), ftDBaseOle);
    EXPECT_EQ(t->GetValue(0).kind, Value::Kind::Binary);
    // In dBase III files 0x1A ends a memo; dBase IV stores a length. All seven bytes must return,
    // with both 0x1A among them.
    EXPECT_EQ(t->Binary(0), binary);
    EXPECT_EQ(t->Binary(1), "ole");
}

TEST(DbaseValues, VisualFoxProNullFlagsVarcharAndBinaryTypes) {
    testkit::TempDir dir;
    // The last number of a field is its flag byte: 0x02 lets it hold null, 0x0C makes an integer
    // autoincrement. NAME and QTY are nullable. CODE is not, but as a varchar it still needs a bit
    // in _NullFlags to tell whether its last byte is a length.
    DbfWriter w({0x32,
                 0x03,
                 0,
                 {{"NAME", 'V', 10, 0, 0x02},
                  {"CODE", 'V', 4},
                  {"RAW", 'Q', 6},
                  {"QTY", 'I', 4, 0, 0x02},
                  {"ID", 'I', 4, 0, 0x0C},
                  {"PRICE", 'Y', 8, 4},
                  {"RATIO", 'B', 8, 2},
                  {"AT", 'T', 8},
                  {"PIC", 'P', 4},
                  {"BLOB", 'W', 4}}});
    // Currency is an integer in ten-thousandths, so -1234567 reads as -123.4567. The date and time
    // are a Julian day, 2460370 for 29 February 2024, and milliseconds since midnight: 45296000 is
    // 12:34:56.
    w.Add({"", "ABCD", std::string("\x01\x02", 2), testkit::Int32LE(-7), testkit::Int32LE(1),
           testkit::Int64LE(-1234567), testkit::DoubleLE(0.5),
           testkit::FoxDateTime(2460370, 45296000), "picture", std::string("\x00\xFF", 2)});
    // "AB" leaves a varchar of four partly filled, so its length has to be read from the field
    // itself. A date and time of all zeros stands for no value, though the field has no null flag.
    w.Add({std::nullopt, "AB", "", std::nullopt, testkit::Int32LE(2), testkit::Int64LE(5),
           testkit::DoubleLE(-2), testkit::FoxDateTime(0, 0), "", ""});
    auto t = WriteAndOpen(dir, w);
    ASSERT_EQ(t->FieldCount(), 10);  // _NullFlags is not a field
    const std::uint8_t types[] = {ftString,   ftString, ftVarBytes, ftInteger, ftAutoInc,
                                  ftCurrency, ftFloat,  ftDateTime, ftGraphic, ftBlob};
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(t->Type(i), types[i]) << i;
    EXPECT_FALSE(t->IsNull(0));
    EXPECT_EQ(t->GetValue(0).text, "");  // an empty varchar is an empty text
    EXPECT_EQ(t->AsText(1), "ABCD");     // full width: no length byte
    EXPECT_EQ(t->Binary(2), std::string("\x01\x02", 2));
    EXPECT_EQ(t->AsText(3), "-7");
    EXPECT_EQ(t->AsText(4), "1");
    EXPECT_EQ(t->AsText(5), "-123.4567");
    EXPECT_EQ(t->Fields()[5].Size, 4) << "a currency's places";
    EXPECT_EQ(t->AsText(6), "0.5");
    EXPECT_EQ(t->AsText(7), "2024-02-29T12:34:56");
    EXPECT_EQ(t->Binary(8), "picture");
    EXPECT_EQ(t->Binary(9), std::string("\x00\xFF", 2));
    t->Next();
    // Null here and empty text in the first record: both store no characters, so only the null
    // flag tells them apart.
    EXPECT_TRUE(t->IsNull(0));
    EXPECT_EQ(t->AsText(1), "AB");
    EXPECT_TRUE(t->IsNull(3));
    EXPECT_EQ(t->AsText(5), "0.0005");
    EXPECT_TRUE(t->IsNull(7));
    EXPECT_TRUE(t->IsNull(8));
}

TEST(DbaseValues, DbaseSevenBinaryNumbersTimestampsAndDriverName) {
    testkit::TempDir dir;
    // The language driver byte is 0, so CP866 can be learned only from the driver name at the end
    // of the header. The last field's name has 30 characters, where the older formats have room
    // for ten.
    DbfTableSpec spec{0x8C,
                      0,
                      0,
                      {{"NAME", 'C', 20},
                       {"QTY", 'I', 4},
                       {"ID", '+', 4},
                       {"RATIO", 'O', 8},
                       {"AT", '@', 8},
                       {"NOTE", 'M', 10},
                       {"LONG_FIELD_NAME_OF_DBASE_SEVEN", 'L', 1}},
                      "DB866RU0"};
    DbfWriter w(spec);
    w.Add({text::Convert("Ёлка", "UTF-8", "CP866"), testkit::Dbase7Long(-5), testkit::Dbase7Long(7),
           testkit::Dbase7Double(-2.5), testkit::Dbase7Timestamp(2024, 2, 29, 45296000), "memo",
           "T"});
    // The earliest date, 1 January of the year 1 at midnight, must read as a value and not be
    // taken for a blank.
    w.Add({"", std::nullopt, testkit::Dbase7Long(8), testkit::Dbase7Double(1e-3),
           testkit::Dbase7Timestamp(1, 1, 1, 0), "", "F"});
    auto t = WriteAndOpen(dir, w);
    EXPECT_EQ(t->CodePage(), "CP866");
    EXPECT_EQ(t->Fields()[6].Name, "LONG_FIELD_NAME_OF_DBASE_SEVEN");
    const std::uint8_t types[] = {ftString,   ftInteger, ftAutoInc, ftFloat,
                                  ftDateTime, ftMemo,    ftBoolean};
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(t->Type(i), types[i]) << i;
    EXPECT_EQ(t->AsText(0), "Ёлка");
    EXPECT_EQ(t->AsText(1), "-5");
    EXPECT_EQ(t->AsText(2), "7");
    EXPECT_EQ(t->AsText(3), "-2.5");
    EXPECT_EQ(t->AsText(4), "2024-02-29T12:34:56");
    EXPECT_EQ(t->AsText(5), "memo");
    t->Next();
    EXPECT_TRUE(t->IsNull(1));
    EXPECT_EQ(t->AsText(3), "0.001");
    EXPECT_EQ(t->AsText(4), "0001-01-01T00:00:00");
    EXPECT_TRUE(t->IsNull(5));
}

// Every field type the xBase programs of the time wrote, each read by its own rule; a type
// nobody knows gives its bytes, with a warning, and never costs the table.
TEST(DbaseValues, XbaseTypesOfRealFilesEachReadByTheirRule) {
    using testkit::FoxDateTime;
    using testkit::Int32LE;
    using testkit::Int64LE;
    // Milliseconds since midnight for 17:21:41.310, which is 62501310.
    const std::int32_t at_17_21_41_310 = (17 * 3600 + 21 * 60 + 41) * 1000 + 310;
    // The field X without its name: a std::string in each of this many cases makes GCC 12
    // warn at -O2 that a name may be used uninitialised, which it never is.
    struct Field {
        char type;
        int length;
        int decimals = 0;
    };
    // The version belongs to each case because the same letter is read differently by it: "@" and
    // "I" have their own byte layout in dBase 7 (0x8C), while under 0x03 they are plain
    // little-endian values. Length counts too: under 0x03 a "V" of 3 bytes is a date and one of 4
    // an integer.
    struct Case {
        const char* what;
        std::uint8_t version;
        Field field;
        std::string stored;
        std::uint8_t type;
        std::string text;
        bool warned = false;
    };
    // Some values worked out: an "I" with two decimals is scaled, so 12345 reads as 123.45. An
    // 8-byte integer becomes a float, and -9007199254740992 is -2^53, still exact in a double. The
    // 3-byte date packs 15 bits of year, 4 of month and 5 of day, so 1 March 2024 is 0F D0 61.
    const Case cases[] = {
        {"Clipper character field of 300", 0x03, {'C', 300}, "wide text", ftString, "wide text"},
        // The bytes dBase 7 itself wrote for 16 August 2000 17:21:41.31.
        {"dBase 7 timestamp",
         0x8C,
         {'@', 8},
         std::string("\x42\xCC\xB2\x0E\x03\x40\xDF\x00", 8),
         ftDateTime,
         "2000-08-16T17:21:41.310"},
        {"dBase 7 long", 0x8C, {'I', 4}, testkit::Dbase7Long(-5), ftInteger, "-5"},
        {"dBase 7 autoincrement", 0x8C, {'+', 4}, testkit::Dbase7Long(9), ftAutoInc, "9"},
        {"Harbour timestamp",
         0x03,
         {'@', 8},
         FoxDateTime(2451773, at_17_21_41_310),
         ftDateTime,
         "2000-08-16T17:21:41.310"},
        {"Harbour modification time",
         0x03,
         {'=', 8},
         FoxDateTime(2451773, at_17_21_41_310),
         ftDateTime,
         "2000-08-16T17:21:41.310"},
        {"Harbour timestamp T of 8",
         0x03,
         {'T', 8},
         FoxDateTime(2451773, at_17_21_41_310),
         ftDateTime,
         "2000-08-16T17:21:41.310"},
        {"Harbour time T of 4", 0x03, {'T', 4}, Int32LE(45296000), ftTime, "12:34:56"},
        {"Harbour row version", 0x03, {'^', 8}, Int64LE(123456789012), ftFloat, "123456789012"},
        {"Harbour autoincrement", 0x03, {'+', 4}, Int32LE(7), ftAutoInc, "7"},
        {"Harbour integer of 2", 0x03, {'I', 2}, std::string("\xFE\xFF", 2), ftInteger, "-2"},
        {"Harbour integer of 8",
         0x03,
         {'I', 8},
         Int64LE(-9007199254740992),
         ftFloat,
         "-9007199254740992"},
        {"Harbour integer with decimals", 0x03, {'I', 4, 2}, Int32LE(12345), ftFloat, "123.45"},
        {"Harbour currency", 0x03, {'Y', 8, 2}, Int64LE(-12345), ftCurrency, "-123.45"},
        {"Visual FoxPro currency", 0x30, {'Y', 8, 4}, Int64LE(180000), ftCurrency, "18.0000"},
        {"Harbour double", 0x03, {'B', 8, 2}, testkit::DoubleLE(2.5), ftFloat, "2.5"},
        {"Harbour binary date", 0x03, {'D', 4}, Int32LE(2460371), ftDate, "2024-03-01"},
        {"Harbour variant date",
         0x03,
         {'V', 3},
         std::string{static_cast<char>(2024 >> 7), static_cast<char>((2024 << 1 & 0xFF) | 3 >> 3),
                     static_cast<char>((3 & 7) << 5 | 1)},
         ftDate,
         "2024-03-01"},
        {"Harbour variant integer", 0x03, {'V', 4}, Int32LE(-7), ftInteger, "-7"},
        {"Harbour varbinary", 0x03, {'Q', 3}, "abc", ftVarBytes, "abc"},
        {"a type nobody knows", 0x03, {'Z', 3}, "xyz", ftBytes, "xyz", true},
        {"a known type of a length it never has",
         0x03,
         {'T', 6},
         "123456",
         ftBytes,
         "123456",
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testkit::TempDir dir;
        const DbfFieldSpec x{"X", c.field.type, c.field.length, c.field.decimals};
        DbfWriter w({c.version, 0, 0, {{"ID", 'N', 4}, x}});
        w.Add({"1", c.stored});
        auto t = WriteAndOpen(dir, w);
        ASSERT_EQ(t->FieldCount(), 2);
        EXPECT_EQ(int{t->Type(1)}, int{c.type});
        t->First();
        EXPECT_EQ(t->AsText(1), c.text);
        bool warned = false;
        // Only the warning about an unknown type counts, and it is checked both ways: the last two
        // cases must raise it, and a known type must not.
        for (const SourceWarning& warning : t->Warnings())
            warned = warned || warning.text.find("field X has the type") != std::string::npos;
        EXPECT_EQ(warned, c.warned);
    }
}

TEST(DbaseValues, CodePagesOfCyrillicAndCentralEuropeanTables) {
    struct Case {
        std::uint8_t driver;
        const char* encoding;  // what the text is written in; empty for the hand-made page
        std::string stored;
        const char* expected_page;
        const char* expected_text;
    };
    // The rows with driver byte 0 hold the same sentence in two encodings, so the page has to be
    // worked out from the bytes alone. The last two rows give their bytes directly instead of
    // converting the expected text.
    const Case cases[] = {
        {0x26, "CP866", "", "CP866", "Привет, мир"},
        {0x65, "CP866", "", "CP866", "Ёжик"},
        {0xC9, "CP1251", "", "CP1251", "Съешь же ещё"},
        {0xC8, "CP1250", "", "CP1250", "Zażółć gęślą"},
        {0x00, "CP866", "", "CP866", "Без маркера, но длинный русский текст"},
        {0x00, "CP1251", "", "CP1251", "Без маркера, но длинный русский текст"},
        {0x68, "", "P\xA9\xA1li\xA8", "KAMENICKY", "Příliš"},
        {0x69, "", "\x86\x8D\x92\x98\xA4", "MAZOVIA", "ąćłŚń"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected_text);
        std::string stored =
            c.encoding[0] ? text::Convert(c.expected_text, "UTF-8", c.encoding) : c.stored;
        testkit::TempDir dir;
        DbfWriter w({0x03, c.driver, 0, {{"TEXT", 'C', 60}}});
        w.Add({stored});
        auto t = WriteAndOpen(dir, w);
        EXPECT_EQ(t->CodePage(), c.expected_page);
        EXPECT_EQ(t->AsText(0), c.expected_text);
    }
}

TEST(DbaseValues, OnlyCodePagesThatHoldATablesTextAreTaken) {
    // A page may be given by number or by name, in either case, and multi-byte pages such as 932
    // or UTF-8 are accepted too.
    for (const char* taken : {"866", "cp1251", "KOI8-R", "10007", "ISO-8859-6", "874", "mazovia",
                              "932", "936", "949", "950", "GBK", "big5", "UTF-8"}) {
        EXPECT_NO_THROW(ResolveCodePage(taken)) << taken;
    }
    // Text in these becomes "?" or other letters throughout: UTF-16 and UTF-32 spend several
    // bytes on every letter, 7-bit ASCII has none past Z, EBCDIC moves even the digits.
    for (const char* refused : {"UTF-32", "UTF-16", "UCS-2", "ASCII", "UTF-7", "IBM037"}) {
        try {
            ResolveCodePage(refused);
            ADD_FAILURE() << refused << " is taken";
        } catch (const SourceError& e) {
            // The wording is checked because a name that is simply unknown might raise a
            // SourceError as well; these must be refused for what they are.
            EXPECT_NE(std::string(e.what()).find("cannot be a table's"), std::string::npos)
                << e.what();
        }
    }
}

TEST(DbaseValues, FieldNamesAreConvertedToCp1251) {
    testkit::TempDir dir;
    DbfWriter w({0x03, 0x26, 0, {{text::Convert("ИМЯ", "UTF-8", "CP866"), 'C', 5}}});
    w.Add({"x"});
    auto t = WriteAndOpen(dir, w);
    // Field names come out in CP1251, unlike values, which AsText gives in UTF-8. The name was
    // stored in CP866, as driver byte 0x26 says, so it passes from one page to the other.
    EXPECT_EQ(t->Fields()[0].Name, text::Utf8ToCp1251("ИМЯ"));
}

}  // namespace
}  // namespace dorvask::source
