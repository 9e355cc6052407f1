// ASCII tables: a .TXT data file read through the .SCH schema beside it.

#include <gtest/gtest.h>

#include <random>

#include "model/text.h"
#include "model/types.h"
#include "source/ascii/ascii_table.h"
#include "source/desktop_engine.h"
#include "testkit/fixtures.h"

namespace dorvask::source {
namespace {

namespace fs = std::filesystem;

// Writes NAME.SCH and NAME.TXT and opens the table.
std::unique_ptr<SourceTable> Make(const testkit::TempDir& dir, const std::string& schema,
                                  const std::string& data, const std::string& codepage = {}) {
    // Both files share the stem T, because the opener is given only the .TXT path and looks for
    // the schema beside it.
    testkit::WriteFile(dir / "T.SCH", schema);
    testkit::WriteFile(dir / "T.TXT", data);
    // With an empty code page the schema's CHARSET decides; a page named here takes its place.
    return OpenAsciiTable(dir / "T.TXT", OpenOptions{codepage, {}});
}

// Reads the whole table from First, so it does not matter where the cursor stood, and leaves it at
// the end. A NULL is written as "<null>" to keep it apart from an empty text, which stays "".
std::vector<std::vector<std::string>> Rows(SourceTable& t) {
    std::vector<std::vector<std::string>> rows;
    for (t.First(); !t.Eof(); t.Next()) {
        std::vector<std::string> row;
        for (int i = 0; i < t.FieldCount(); ++i)
            row.push_back(t.IsNull(i) ? "<null>" : t.AsText(i));
        rows.push_back(row);
    }
    return rows;
}

TEST(AsciiTable, FixtureTablesBothLayouts) {
    DORVASK_REQUIRE_FIXTURES();
    DesktopEngine engine;
    SourceId dir{SourceId::Kind::Directory, (testkit::FixturesDir() / "ascii").string()};
    EXPECT_EQ(engine.TableNames(dir), (std::vector<std::string>{"CUSTFIX.TXT", "CUSTOMER.TXT"}));
    auto varying = engine.OpenTable(dir, "CUSTOMER.TXT");
    auto fixed = engine.OpenTable(dir, "CUSTFIX.TXT");
    EXPECT_EQ(varying->RecordCount(), 5);
    EXPECT_EQ(fixed->RecordCount(), 3);
    // Both layouts must give the same fields and the same first and third rows, whether values are
    // cut at separators or at columns. The fourth row is checked on the varying table alone, as
    // the fixed one has three records.
    for (SourceTable* t : {varying.get(), fixed.get()}) {
        ASSERT_EQ(t->FieldCount(), 4);
        EXPECT_EQ(t->Fields()[0].Name, "Customer No");
        EXPECT_EQ(t->Fields()[0].Type, ftFloat);
        EXPECT_EQ(t->Fields()[0].Size, 0);
        EXPECT_EQ(t->Fields()[0].Precision, 0);
        EXPECT_EQ(t->Fields()[1].Type, ftString);
        EXPECT_EQ(t->Fields()[1].Size, 30);
        EXPECT_EQ(t->Fields()[3].Type, ftDate);
        EXPECT_TRUE(t->Indexes().empty());
        auto rows = Rows(*t);
        ASSERT_EQ(static_cast<std::int64_t>(rows.size()), t->RecordCount());
        EXPECT_EQ(rows[0], (std::vector<std::string>{"1221", "Kauai Dive Shoppe", "808-555-0269",
                                                     "1994-04-03"}));
        EXPECT_EQ(rows[2],
                  (std::vector<std::string>{"1351", "Sight Diver", "357-6-876708", "1994-04-12"}));
    }
    EXPECT_EQ(Rows(*varying)[3][1], "Cayman Divers World Unlimited");
}

TEST(AsciiTable, EveryTypeTheSchemaMayName) {
    testkit::TempDir dir;
    auto t = Make(dir,
                  "[T]\r\nFILETYPE=VARYING\r\nSEPARATOR=;\r\nDELIMITER='\r\nCHARSET=ANSIINTL\r\n"
                  "Field1=A,CHAR,10,0,0\r\nField2=B,NUMBER,6,0,0\r\nField3=C,SHORT,6,0,0\r\n"
                  "Field4=D,LONGINT,11,0,0\r\nField5=E,FLOAT,12,2,0\r\nField6=F,BOOL,1,0,0\r\n"
                  "Field7=G,DATE,10,0,0\r\nField8=H,TIME,12,0,0\r\nField9=I,TIMESTAMP,24,0,0\r\n"
                  "Field10=J,MONEY,12,2,0\r\nField11=K,BCD,18,4,0\r\nfield12=L,Long,11,0,0\r\n",
                  "'x';-12;7;2147483647;3,25;T;31.12.1999;23:59:58;2024-03-01 "
                  "13:05:09.250;-12.50;123.4567;+5\r\n"
                  "'';;;;;F;12/31/99;1:05 PM;20240301;;;\r\n");
    // Expected types in field order. NUMBER of width 6 becomes a small integer just as SHORT does,
    // and the twelfth field also shows that "field12" and "Long" are read in other letter case.
    const std::uint8_t types[] = {ftString, ftSmallint, ftSmallint, ftInteger,  ftFloat, ftBoolean,
                                  ftDate,   ftTime,     ftDateTime, ftCurrency, ftBCD,   ftInteger};
    ASSERT_EQ(t->FieldCount(), 12);
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(t->Type(i), types[i]) << i;
    EXPECT_EQ(t->CodePage(), "CP1252");
    auto rows = Rows(*t);
    ASSERT_EQ(rows.size(), 2u);
    // With ";" as the separator a comma can be a decimal point, so 3,25 reads as 3.25. Dots in a
    // date put the day first: 31.12.1999 is 1999-12-31. The plus sign of +5 is dropped.
    EXPECT_EQ(rows[0], (std::vector<std::string>{
                           "x", "-12", "7", "2147483647", "3.25", "true", "1999-12-31", "23:59:58",
                           "2024-03-01T13:05:09.250", "-12.50", "123.4567", "5"}));
    EXPECT_EQ(t->Fields()[0].Size, 10);
    EXPECT_EQ(t->Fields()[10].Size, 4);  // BCD: decimal places as the size, digits as precision
    EXPECT_EQ(t->Fields()[10].Precision, 18);
    // Values left empty are NULL. Slashes put the month first and 99 is taken as 1999, so 12/31/99
    // gives 1999-12-31; 1:05 PM becomes 13:05:00, and a timestamp with only a date gets midnight.
    EXPECT_EQ(rows[1], (std::vector<std::string>{
                           "", "<null>", "<null>", "<null>", "<null>", "false", "1999-12-31",
                           "13:05:00", "2024-03-01T00:00:00", "<null>", "<null>", "<null>"}));
    // Rows has left the cursor at the end, so it is brought back to the second record before the
    // first field is asked.
    t->First();
    t->Next();
    EXPECT_FALSE(t->IsNull(0));  // '' is an empty text, not NULL
}

// A doubled delimiter inside a quoted value stands for one, and a quote that no separator follows
// is kept as text, as in 5" screen. Blanks at the end go even within quotes. A value missing at
// the end of the line is NULL, and one extra separator after the last value is accepted.
TEST(AsciiTable, DelimitedValuesWithSeparatorsQuotesAndBlanks) {
    testkit::TempDir dir;
    auto t = Make(dir,
                  "[T]\nFILETYPE=VARYING\nDELIMITER=\"\nSEPARATOR=,\nField1=A,CHAR,20,0,0\nField2="
                  "B,CHAR,20,0,0\n",
                  "\"a, b\",\"say \"\"hi\"\"\"\n"
                  "\"5\" screen\",plain\n"
                  "\n"
                  ",\"trailing  \"\n"
                  "\"only one\"\n"
                  "\"x\",\"y\",\n");
    EXPECT_EQ(t->RecordCount(), 5);  // the empty line holds no record
    auto rows = Rows(*t);
    EXPECT_EQ(rows, (std::vector<std::vector<std::string>>{{"a, b", "say \"hi\""},
                                                           {"5\" screen", "plain"},
                                                           {"<null>", "trailing"},
                                                           {"only one", "<null>"},
                                                           {"x", "y"}}));
}

// The last number of a field is its starting column, counted from 0: Code takes columns 0 to 3,
// Name 4 to 9 and Day 10 to 17. The second line ends after Bob at column 6, so Name is cut short
// and Day, which starts beyond the end, is NULL.
TEST(AsciiTable, FixedColumnsAndShortLines) {
    testkit::TempDir dir;
    auto t = Make(dir,
                  "[T]\nFiletype=Fixed\nField1=Code,Long,4,0,0\nField2=Name,Char,6,0,4\nField3=Day,"
                  "Date,8,0,10\n",
                  "  12Anna  19990101\n   7Bob\n");
    EXPECT_EQ(Rows(*t), (std::vector<std::vector<std::string>>{{"12", "Anna", "1999-01-01"},
                                                               {"7", "Bob", "<null>"}}));
}

TEST(AsciiTable, CyrillicCharsetsAndOverride) {
    struct Case {
        const char* charset;
        const char* encoding;
        const char* page;
    };
    const Case cases[] = {{"cp866", "CP866", "CP866"},
                          {"DB866RU0", "CP866", "CP866"},
                          {"cyrr", "CP866", "CP866"},
                          {"ANCYRR", "CP1251", "CP1251"},
                          {"1251", "CP1251", "CP1251"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.charset);
        testkit::TempDir dir;
        // The field name and the value are both written in the bytes of the case's encoding, so a
        // charset name taken for the wrong page would show up as other letters.
        std::string name = text::Convert("Фамилия", "UTF-8", c.encoding);
        std::string value = text::Convert("Иванов", "UTF-8", c.encoding);
        auto t = Make(dir,
                      std::string("[T]\nFILETYPE=VARYING\nCHARSET=") + c.charset +
                          "\nField1=" + name + ",CHAR,20,0,0\n",
                      "\"" + value + "\"\n");
        EXPECT_EQ(t->CodePage(), c.page);
        // Names and values come out in different encodings: the field name is in CP1251, while
        // AsText gives UTF-8.
        EXPECT_EQ(t->Fields()[0].Name, text::Utf8ToCp1251("Фамилия"));
        EXPECT_EQ(t->AsText(0), "Иванов");
    }
    testkit::TempDir dir;
    // The schema says ascii but the bytes are CP866. The page given as "866" has to win over the
    // schema for the name to read correctly.
    auto forced = Make(dir, "[T]\nFILETYPE=VARYING\nCHARSET=ascii\nField1=A,CHAR,20,0,0\n",
                       "\"" + text::Convert("Иванов", "UTF-8", "CP866") + "\"\n", "866");
    EXPECT_EQ(forced->AsText(0), "Иванов");
}

TEST(AsciiTable, SchemaProblemsNameTheSchemaFile) {
    const std::pair<const char*, const char*> schemas[] = {
        {"no fields", "[T]\nFILETYPE=VARYING\n"},
        {"unknown type", "[T]\nField1=A,PICTURE,10,0,0\n"},
        {"missing items", "[T]\nField1=A,CHAR,10\n"},
        {"bad width", "[T]\nField1=A,CHAR,ten,0,0\n"},
        {"zero width", "[T]\nField1=A,CHAR,0,0,0\n"},
        {"unknown file type", "[T]\nFILETYPE=CSV\nField1=A,CHAR,10,0,0\n"},
        {"unknown charset", "[T]\nCHARSET=klingon\nField1=A,CHAR,10,0,0\n"},
        {"field twice", "[T]\nField1=A,CHAR,10,0,0\nField1=B,CHAR,10,0,0\n"},
        {"no key", "[T]\nFILETYPE\n"},
    };
    for (const auto& [what, schema] : schemas) {
        SCOPED_TRACE(what);
        testkit::TempDir dir;
        // The exception is caught by hand because its message matters too: it must name T.SCH, the
        // file at fault, though the caller passed only T.TXT. A schema that opens without an error
        // is recorded as a failure, and the loop goes on.
        try {
            Make(dir, schema, "x\n");
            ADD_FAILURE() << "should not open";
        } catch (const SourceError& e) {
            EXPECT_NE(std::string(e.what()).find("T.SCH"), std::string::npos) << e.what();
        }
    }
    testkit::TempDir dir;
    // A data file with no schema at all. The message has to give the name that was looked for,
    // made from the data file's own stem.
    testkit::WriteFile(dir / "ALONE.TXT", "x\n");
    try {
        OpenAsciiTable(dir / "ALONE.TXT", {});
        ADD_FAILURE() << "should not open";
    } catch (const SourceError& e) {
        EXPECT_NE(std::string(e.what()).find("ALONE.SCH"), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("missing"), std::string::npos) << e.what();
    }
}

// Both files start with the three bytes of a UTF-8 mark. Left in place, they would stand before
// the section's bracket in the schema and before the opening quote in the data, so neither would
// be recognized.
TEST(AsciiTable, ByteOrderMarksAreNoData) {
    testkit::TempDir dir;
    auto t = Make(dir, "\xEF\xBB\xBF[T]\nFILETYPE=VARYING\nCHARSET=utf-8\nField1=A,CHAR,5,0,0\n",
                  "\xEF\xBB\xBF\"\xC3\xA9t\xC3\xA9\"\n");
    EXPECT_EQ(t->CodePage(), "UTF-8");
    EXPECT_EQ(t->AsText(0), "été");
}

// The other tests write .SCH in capitals; here the extension is in small letters, which is another
// name on a file system that tells case apart.
TEST(AsciiTable, SchemaInAnyLetterCaseIsFound) {
    testkit::TempDir dir;
    testkit::WriteFile(dir / "people.sch", "[people]\nFILETYPE=VARYING\nField1=A,CHAR,5,0,0\n");
    testkit::WriteFile(dir / "people.txt", "\"a\"\n");
    EXPECT_EQ(OpenAsciiTable(dir / "people.txt", {})->AsText(0), "a");
}

TEST(AsciiTable, BadLinesNameFileLineAndField) {
    testkit::TempDir dir;
    const std::string schema =
        "[T]\nFILETYPE=VARYING\nField1=N,LONGINT,5,0,0\nField2=D,DATE,10,0,0\n";
    const std::pair<const char*, const char*> lines[] = {
        {"1,01/01/2000\nx1,01/01/2000\n", "field N"},
        {"1,01/01/2000\n2,02/30/2000\n", "field D"},
        {"1,01/01/2000\n2,01/01/2000,3\n", "values"},
        {"1,01/01/2000\n\"2,01/01/2000\n", "not closed"},
        {"1,01/01/2000\n2.5,01/01/2000\n", "whole number"},
    };
    for (const auto& [data, what] : lines) {
        SCOPED_TRACE(what);
        // Opening stays outside the try block: the first line of each case is good, so the table
        // must open and the error may come only when the second line is reached.
        auto t = Make(dir, schema, data);
        try {
            // A line with a broken structure and a value that does not convert may be noticed at
            // different moments, so moving and reading are under the same try. All fields are
            // read, as the bad one may be the second, such as 02/30/2000 in D.
            t->Next();
            for (int i = 0; i < t->FieldCount(); ++i)
                t->GetValue(i);
            ADD_FAILURE() << "should not read";
        } catch (const SourceError& e) {
            std::string m = e.what();
            EXPECT_NE(m.find("T.TXT, line 2"), std::string::npos) << m;
            EXPECT_NE(m.find(what), std::string::npos) << m;
        }
    }
}

TEST(AsciiTable, DamagedDataAndSchemaNeverCrash) {
    testkit::TempDir dir;
    // The fixed seed gives the same 200 rounds on every run with the same library, so a failure
    // can be repeated.
    std::mt19937 random(7);
    const std::string schema =
        "[T]\nFILETYPE=VARYING\nDELIMITER=\"\nSEPARATOR=,\nField1=A,CHAR,10,0,0\n"
        "Field2=B,FLOAT,10,2,0\nField3=C,DATE,10,0,0\nField4=D,TIME,8,0,0\n";
    for (int round = 0; round < 200; ++round) {
        std::string data(random() % 400, '\0');
        // The characters are mostly those the reader treats specially: quote, line ends,
        // separator, digits and the signs of dates and times. There are 24 of them, and the
        // modulus has to follow if the string changes.
        for (char& c : data)
            c = "\"\n\r,0123456789/.:- abAP\x1A"[random() % 24];
        std::string sch = schema;
        // Every fourth round, 50 in all, also replaces one byte of the schema, so that damage
        // there meets the parser too.
        if (round % 4 == 0) sch[random() % sch.size()] = static_cast<char>(random());
        try {
            auto t = Make(dir, sch, data);
            for (t->First(); !t->Eof(); t->Next()) {
                for (int i = 0; i < t->FieldCount(); ++i) {
                    // A bad value is caught here so that the fields and records after it are still
                    // read. The outer catch takes errors from opening the table or moving through
                    // it, which end the round.
                    try {
                        t->GetValue(i);
                    } catch (const SourceError&) {
                    }
                }
            }
        } catch (const SourceError&) {
        }
    }
    // A line with no end is refused rather than read into memory whole.
    EXPECT_THROW(Make(dir, schema, std::string(3 << 20, 'x')), SourceError);
}

}  // namespace
}  // namespace dorvask::source
