// The dBase and FoxPro tables written by the real programs: every one opens, gives every
// record, and agrees with the summary its publisher made of it.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "model/text.h"
#include "model/types.h"
#include "source/dbase/dbase_table.h"
#include "source/desktop_engine.h"
#include "testkit/fixtures.h"

namespace dorvask::source {
namespace {

namespace fs = std::filesystem;

// The tests open tables of the "dbase" fixture folder and compare what comes back with literals,
// or with a summary text lying beside the table. A SourceTable is a cursor: GetValue, AsText,
// Binary and IsNull speak of the current record, Open leaves it on the first one, and GoTo moves
// it. Values are addressed by field position, so a test asks FieldIndex for a name's position
// before it reads. Only the first test goes through DesktopEngine, which lists the folder and
// opens the tables by name.
fs::path Dir() {
    return testkit::FixturesDir() / "dbase";
}

// An empty code page leaves the choice to the reader, by the header or by a guess. A given one
// overrides the header.
std::unique_ptr<SourceTable> Open(const std::string& name, std::string codepage = {}) {
    return OpenDbaseTable(Dir() / name, OpenOptions{std::move(codepage), {}});
}

// Field names are held in CP1251, so each is converted before it is compared with the UTF-8
// literal. An unknown name records a failure and gives 0, so the test runs on with the first
// field, and mismatches reported after it may only follow from that.
int FieldIndex(const SourceTable& t, std::string_view utf8_name) {
    for (int i = 0; i < t.FieldCount(); ++i) {
        if (text::Cp1251ToUtf8(t.Fields()[static_cast<std::size_t>(i)].Name) == utf8_name) return i;
    }
    ADD_FAILURE() << "no field " << utf8_name;
    return 0;
}

// The record number counts from 0, so GoTo(t, 9) lands on the tenth record. It starts from First
// each time and does not depend on where the cursor stood. A failed ASSERT leaves only this
// helper, and the calling test continues.
void GoTo(SourceTable& t, int record) {
    t.First();
    for (int i = 0; i < record; ++i)
        t.Next();
    ASSERT_FALSE(t.Eof());
}

struct Summary {
    // No table has -1 records, so a summary without its "Records:" line fails the comparison
    // instead of matching an empty table.
    std::int64_t records = -1;
    struct Field {
        std::string name, type;
        int length = 0;
    };
    std::vector<Field> fields;
};

// The publisher's *_summary.txt: a "Records: N" line and a field table under a dashed rule.
Summary ReadSummary(const fs::path& file) {
    Summary s;
    std::istringstream in(testkit::ReadFile(file));
    std::string line;
    bool table = false;
    while (std::getline(in, line)) {
        // rfind with position 0 is a prefix test. substr(8) drops "Records:" and stoll skips the
        // blank after it, so "Records: 67" gives 67.
        if (line.rfind("Records:", 0) == 0) s.records = std::stoll(line.substr(8));
        if (line.rfind("----", 0) == 0) {
            table = true;
            continue;
        }
        // Whatever stands above the rule, such as column headings, is no field, and neither is a
        // blank line.
        if (!table || line.empty()) continue;
        std::istringstream cols(line);
        Summary::Field f;
        // Columns are split at white space and those after the third are ignored, so a field name
        // must not contain a blank.
        cols >> f.name >> f.type >> f.length;
        s.fields.push_back(f);
    }
    return s;
}

TEST(DbaseFixtures, EveryTableAgreesWithItsSummaryAndReadsToTheEnd) {
    DORVASK_REQUIRE_FIXTURES();
    DesktopEngine engine;
    std::vector<std::string> names = engine.TableNames({SourceId::Kind::Directory, Dir().string()});
    // The fixed count keeps the loop from passing on an empty or partial listing. It has to change
    // when a table is added to the folder.
    ASSERT_EQ(names.size(), 11u);
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        auto t = engine.OpenTable({SourceId::Kind::Directory, Dir().string()}, name);
        // "dbase_83.dbf" looks for "dbase_83_summary.txt". A table without a summary skips the
        // comparison but is still read to its end below.
        fs::path summary = Dir() / (fs::path(name).stem().string() + "_summary.txt");
        if (fs::exists(summary)) {
            Summary s = ReadSummary(summary);
            EXPECT_EQ(t->RecordCount(), s.records);
            // The summaries list Visual FoxPro's hidden _NullFlags field; it holds no data.
            std::vector<Summary::Field> data_fields;
            for (const auto& f : s.fields) {
                if (f.type != "0") data_fields.push_back(f);
            }
            // This has to stop the test on a mismatch, because the loop below uses one index for
            // both lists.
            ASSERT_EQ(t->FieldCount(), static_cast<int>(data_fields.size()));
            for (std::size_t i = 0; i < data_fields.size(); ++i) {
                EXPECT_EQ(text::Cp1251ToUtf8(t->Fields()[i].Name), data_fields[i].name);
                if (data_fields[i].type == "C") {
                    EXPECT_EQ(t->Fields()[i].Size, data_fields[i].length) << data_fields[i].name;
                }
                // One stored type N can become any of three field types, so the check accepts each
                // of them.
                if (data_fields[i].type == "N") {
                    std::uint8_t type = t->Fields()[i].Type;
                    EXPECT_TRUE(type == ftSmallint || type == ftInteger || type == ftFloat);
                }
            }
        }
        // Only the memo fields of this one table are passed over; its other fields must still
        // read.
        bool missing_memo = name == "dbase_83_missing_memo.dbf";
        std::int64_t seen = 0;
        for (t->First(); !t->Eof(); t->Next(), ++seen) {
            for (int f = 0; f < t->FieldCount(); ++f) {
                if (missing_memo && t->Type(f) == ftMemo) continue;
                EXPECT_NO_THROW(t->GetValue(f)) << "record " << seen << " field " << f;
            }
        }
        // A cursor that stops early or runs on too long shows up here, even when every value it
        // gave was readable.
        EXPECT_EQ(seen, t->RecordCount());
    }
}

TEST(DbaseFixtures, DbaseThreeRecordWithMemo) {
    DORVASK_REQUIRE_FIXTURES();
    auto t = Open("dbase_83.dbf");
    GoTo(*t, 9);
    // The number is in .real because a 19-digit field is typed ftFloat, which the last check of
    // this test confirms.
    EXPECT_EQ(t->GetValue(FieldIndex(*t, "ID")).real, 34);
    EXPECT_EQ(t->AsText(FieldIndex(*t, "CODE")), "AB01");
    EXPECT_EQ(t->AsText(FieldIndex(*t, "NAME")), "Apricot Brandy Fruitcake");
    EXPECT_EQ(t->AsText(FieldIndex(*t, "PRICE")), "37.95");
    EXPECT_EQ(t->AsText(FieldIndex(*t, "WEIGHT")), "0");
    EXPECT_EQ(t->AsText(FieldIndex(*t, "TAXABLE")), "false");
    EXPECT_EQ(t->AsText(FieldIndex(*t, "ACTIVE")), "true");
    int desc = FieldIndex(*t, "DESC");
    EXPECT_EQ(t->Type(desc), ftMemo);
    std::string memo = t->AsText(desc);
    EXPECT_EQ(memo.rfind("Once tasted you will understand why we won The\r\nBoston Herald's", 0),
              0u);
    EXPECT_TRUE(memo.ends_with("Presented in a gift tin.  (3lbs. 4oz)")) << memo;
    EXPECT_EQ(memo.size(), 634u);      // the length its publisher reads too
    EXPECT_EQ(t->Binary(desc), memo);  // plain ASCII: stored bytes and text agree
    EXPECT_EQ(t->Fields()[static_cast<std::size_t>(FieldIndex(*t, "ID"))].Type,
              ftFloat);  // N(19,0)
}

TEST(DbaseFixtures, MissingMemoFileFailsOnlyTheMemoNamingTheFile) {
    DORVASK_REQUIRE_FIXTURES();
    auto t = Open("dbase_83_missing_memo.dbf");
    // The missing memo file must not stop the table from opening, and its count and ordinary
    // fields stay readable.
    EXPECT_EQ(t->RecordCount(), 67);
    EXPECT_EQ(t->AsText(FieldIndex(*t, "CODE")), "1");
    try {
        t->GetValue(FieldIndex(*t, "DESC"));
        // Without this line a memo read that raised nothing would let the test pass.
        FAIL() << "the memo read should fail";
    } catch (const SourceError& e) {
        EXPECT_NE(std::string(e.what()).find("dbase_83_missing_memo.dbt"), std::string::npos)
            << e.what();
        EXPECT_NE(std::string(e.what()).find("missing"), std::string::npos) << e.what();
    }
}

TEST(DbaseFixtures, DbaseFourMemoDateLogicalAndFloat) {
    DORVASK_REQUIRE_FIXTURES();
    auto t = Open("dbase_8b.dbf");
    EXPECT_EQ(t->AsText(FieldIndex(*t, "MEMO")), "First memo\r\n");
    EXPECT_EQ(t->AsText(FieldIndex(*t, "DATE")), "1970-01-01");
    EXPECT_EQ(t->AsText(FieldIndex(*t, "LOGICAL")), "true");
    EXPECT_DOUBLE_EQ(t->GetValue(FieldIndex(*t, "FLOAT")).real, 1.23456789012346);
    GoTo(*t, 2);
    // A blank logical is null, which must stay distinct from a stored false.
    EXPECT_TRUE(t->IsNull(FieldIndex(*t, "LOGICAL")));  // stored blank
    GoTo(*t, 9);
    EXPECT_EQ(t->AsText(FieldIndex(*t, "CHARACTER")), "Ten records stored in this database");
    EXPECT_TRUE(t->IsNull(FieldIndex(*t, "DATE")));
    EXPECT_TRUE(t->IsNull(FieldIndex(*t, "MEMO")));
    EXPECT_DOUBLE_EQ(t->GetValue(FieldIndex(*t, "FLOAT")).real, 0.1);
}

TEST(DbaseFixtures, VisualFoxProTypes) {
    DORVASK_REQUIRE_FIXTURES();
    auto t = Open("dbase_30.dbf");
    EXPECT_EQ(t->CodePage(), "CP1252");
    EXPECT_EQ(t->AsText(FieldIndex(*t, "CLASSES")), "Domestic Life\r\nWeddings\r\n");
    EXPECT_EQ(t->AsText(FieldIndex(*t, "UPDATED")), "2006-04-20T17:13:05");
    EXPECT_EQ(t->AsText(FieldIndex(*t, "CATDATE")), "1999-03-05");
    EXPECT_EQ(t->Type(FieldIndex(*t, "UPDATED")), ftDateTime);

    auto products = Open("dbase_31.dbf");
    int price = FieldIndex(*products, "UNITPRICE");
    EXPECT_EQ(products->Type(price), ftCurrency);
    // Currency text keeps four decimals even when they are all zero.
    EXPECT_EQ(products->AsText(price), "18.0000");
    EXPECT_EQ(products->Type(0), ftAutoInc);
    // An ftAutoInc value is in .integer, unlike the ftFloat numbers above, which are in .real.
    EXPECT_EQ(products->GetValue(0).integer, 1);
    EXPECT_EQ(products->AsText(FieldIndex(*products, "PRODUCTNAM")), "Chai");

    auto varchar = Open("dbase_32.dbf");
    EXPECT_EQ(varchar->FieldCount(), 1);
    EXPECT_EQ(varchar->AsText(0), "Bad Meets Evil");  // the used length is in the last byte
}

TEST(DbaseFixtures, CodePagesFromTheHeaderAndByGuess) {
    DORVASK_REQUIRE_FIXTURES();
    auto windows = Open("cp1251.dbf");
    EXPECT_EQ(windows->CodePage(), "CP1251");
    // AsText gives UTF-8 whatever the table's code page is, so the literal can be compared
    // directly.
    EXPECT_EQ(windows->AsText(1), "амбулаторно-поликлиническое");

    // No language driver, UTF-8 names and text.
    auto cyrillic = Open("dbase_03_cyrillic.dbf");
    EXPECT_EQ(cyrillic->CodePage(), "UTF-8");
    EXPECT_EQ(cyrillic->Fields()[0].Name, text::Utf8ToCp1251("ШАР"));
    // Names come out in CP1251 even from a UTF-8 table. These five letters take ten bytes in
    // UTF-8, all that a dBase field name can hold.
    EXPECT_EQ(cyrillic->Fields()[1].Name, text::Utf8ToCp1251("ПЛОЩА"));
    EXPECT_EQ(cyrillic->AsText(0), "Номер");
    EXPECT_EQ(cyrillic->AsText(1), "36.3");

    auto polish = Open("mazovia.dbf");
    EXPECT_EQ(polish->CodePage(), "MAZOVIA");
    GoTo(*polish, 1);
    EXPECT_EQ(polish->AsText(1), "Ś╫êëτ⌡ś");

    // The person's word beats the header.
    auto forced = Open("cp1251.dbf", "866");
    // The bare number "866" is accepted and reported under its full name.
    EXPECT_EQ(forced->CodePage(), "CP866");
    // The same stored bytes decoded by another code page must give other text, which shows that
    // the choice reaches the values and not just the label.
    EXPECT_NE(forced->AsText(1), "амбулаторно-поликлиническое");
}

TEST(DbaseFixtures, DbaseTwo) {
    DORVASK_REQUIRE_FIXTURES();
    auto t = Open("dbase_02.dbf");
    EXPECT_EQ(t->RecordCount(), 9);
    EXPECT_EQ(t->AsText(0), "2");
    EXPECT_EQ(t->AsText(FieldIndex(*t, "LAST")), "Stegman");
    GoTo(*t, 8);
    EXPECT_TRUE(t->IsNull(FieldIndex(*t, "START:PAY")));  // "    .   ": an empty input mask
}

}  // namespace
}  // namespace dorvask::source
