// Production index tags (.MDX, .CDX) as index definitions. The fixtures have no index files,
// so these are made by the test writer after the published layouts.

#include <gtest/gtest.h>

#include "model/records.h"
#include "model/text.h"
#include "source/dbase/dbase_table.h"
#include "testkit/dbase_writer.h"
#include "testkit/fixtures.h"

namespace dorvask::source {
namespace {

namespace fs = std::filesystem;
using testkit::DbfWriter;
using testkit::IndexTagSpec;

// Each test writes a small table, puts an index file beside it, opens the table and checks the
// definitions that Indexes() returns. The tags here go into the index writers, and kExpected holds
// what must come back for each of them, in the same order. No test passes the index file to the
// reader, which finds it by the table's name: an .mdx for version 0x8B, a .cdx for 0x30 and 0xF5.
// An index file that cannot be used shows up in Warnings() while the table itself stays readable.
const std::vector<IndexTagSpec> kTags = {
    {"LASTNAME", "LASTNAME", false, false, ""},
    {"FULLNAME", "LASTNAME+FIRSTNAME", false, false, ""},
    {"NAMEUP", "UPPER(LASTNAME)", false, false, ""},
    {"CUSTID", "custid", true, false, ""},
    {"NEWEST", "BORN", false, true, ""},
    {"UNKNOWN", "NOSUCH", false, false, ""},
    {"UPNUMBER", "UPPER(CUSTID)", false, false, ""},
    {"STRS", "STR(CUSTID)+LASTNAME", true, false, ""},
};

// A key made of plain fields is listed in fields, joined by semicolons. A key that cannot be
// reduced to fields leaves that empty, sets kIndexExpression and keeps its text in expression.
struct Expected {
    const char* name;
    const char* fields;
    std::uint8_t options;
    const char* expression;
};

// The rows must stay in step with kTags. The key "custid" comes back as CUSTID, so the field is
// found whatever the case and given in the table's spelling. UPPER(CUSTID) stays an expression
// because CUSTID is a number.
const std::vector<Expected> kExpected = {
    {"LASTNAME", "LASTNAME", 0, ""},
    {"FULLNAME", "LASTNAME;FIRSTNAME", 0, ""},
    // An upper-cased text field is still the field; the key says what it upper-cased.
    {"NAMEUP", "LASTNAME", 0, "UPPER(LASTNAME)"},
    {"CUSTID", "CUSTID", kIndexUnique, ""},
    {"NEWEST", "BORN", kIndexDescending, ""},
    {"UNKNOWN", "", kIndexExpression, "NOSUCH"},
    {"UPNUMBER", "", kIndexExpression, "UPPER(CUSTID)"},
    {"STRS", "", kIndexUnique | kIndexExpression, "STR(CUSTID)+LASTNAME"},
};

// The third value, 0x01, is the header flag announcing an index. Only the table is written here;
// each test adds its own index file. The types matter: UPPER reduces to its field for the text
// LASTNAME but not for the numeric CUSTID.
std::filesystem::path IndexedTable(const testkit::TempDir& dir, std::uint8_t version) {
    DbfWriter w(
        {version,
         0x03,
         0x01,
         {{"CUSTID", 'N', 6}, {"LASTNAME", 'C', 20}, {"FIRSTNAME", 'C', 20}, {"BORN", 'D', 8}}});
    w.Add({"1", "Smith", "Ann", "19800101"});
    return w.Write(dir / "people.dbf");
}

void ExpectTags(const std::vector<IndexDef>& got, std::vector<Expected> expected) {
    // The loop indexes both lists, so differing sizes must end the check here. Order counts too,
    // as entries are compared by position.
    ASSERT_EQ(got.size(), expected.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE(expected[i].name);
        EXPECT_EQ(got[i].Name, expected[i].name);
        EXPECT_EQ(got[i].Fields, expected[i].fields);
        EXPECT_EQ(got[i].Options, expected[i].options);
        EXPECT_EQ(got[i].Expression, expected[i].expression);
    }
}

TEST(DbaseIndexes, MdxTagsBecomeIndexDefinitions) {
    testkit::TempDir dir;
    auto table = IndexedTable(dir, 0x8B);
    testkit::WriteMdx(dir / "people.mdx", kTags);
    // The unnamed table lives until the whole statement ends, so its index list stays valid while
    // ExpectTags reads it.
    ExpectTags(OpenDbaseTable(table, {})->Indexes(), kExpected);
}

TEST(DbaseIndexes, CdxTagsBecomeIndexDefinitionsInNameOrder) {
    std::vector<Expected> sorted = kExpected;
    // A .cdx directory is ordered by tag name, so the expected rows are sorted: CUSTID first,
    // UPNUMBER last. One side must become a std::string, or the pointers would be compared instead
    // of the text.
    std::sort(sorted.begin(), sorted.end(),
              [](const Expected& a, const Expected& b) { return std::string(a.name) < b.name; });
    // One leaf, and a directory split over leaves under an interior root.
    for (std::size_t per_leaf : {100u, 2u}) {
        // All eight tags fit in one leaf of 100, while two to a leaf make four leaves.
        SCOPED_TRACE(per_leaf);
        testkit::TempDir dir;
        auto table = IndexedTable(dir, 0x30);
        // The capitals differ from people.dbf on purpose: the file must be found whatever the case
        // of its name.
        testkit::WriteCdx(dir / "PEOPLE.CDX", kTags, per_leaf);
        ExpectTags(OpenDbaseTable(table, {})->Indexes(), sorted);
    }
}

TEST(DbaseIndexes, FilteredTagIsAnExpressionWithItsCondition) {
    testkit::TempDir dir;
    auto table = IndexedTable(dir, 0xF5);
    testkit::WriteCdx(dir / "people.cdx", {{"ACTIVE", "CUSTID", true, false, "!DELETED()"}});
    auto indexes = OpenDbaseTable(table, {})->Indexes();
    ASSERT_EQ(indexes.size(), 1u);
    // CUSTID alone is a plain field, but listing it as one would lose the condition, so the
    // filtered tag becomes an expression.
    EXPECT_EQ(indexes[0].Fields, "");
    EXPECT_EQ(indexes[0].Options, kIndexUnique | kIndexExpression);
    EXPECT_EQ(indexes[0].Expression, "CUSTID FOR !DELETED()");
}

TEST(DbaseIndexes, CyrillicTagAndFieldNames) {
    testkit::TempDir dir;
    // Tag, key and field name are all stored as CP866 bytes, while the definitions come back in
    // CP1251 like other names.
    std::string name = text::Convert("ФАМИЛИЯ", "UTF-8", "CP866");
    DbfWriter w({0x8B, 0x26, 0x01, {{name, 'C', 20}}});
    w.Add({"x"});
    auto table = w.Write(dir / "kadry.dbf");
    testkit::WriteMdx(dir / "kadry.mdx",
                      {{text::Convert("ФАМ", "UTF-8", "CP866"), name, false, false, ""}});
    auto indexes = OpenDbaseTable(table, {})->Indexes();
    ASSERT_EQ(indexes.size(), 1u);
    EXPECT_EQ(indexes[0].Name, text::Utf8ToCp1251("ФАМ"));
    EXPECT_EQ(indexes[0].Fields, text::Utf8ToCp1251("ФАМИЛИЯ"));
}

TEST(DbaseIndexes, NoFlagOrNoFileMeansNoIndexes) {
    testkit::TempDir dir;
    auto table = IndexedTable(dir, 0x8B);  // flag set, no .mdx beside it
    EXPECT_TRUE(OpenDbaseTable(table, {})->Indexes().empty());
    DbfWriter w({0x8B, 0, 0, {{"A", 'C', 2}}});
    w.Add({"x"});
    auto unflagged = w.Write(dir / "plain.dbf");
    testkit::WriteMdx(dir / "plain.mdx", kTags);
    // Tags with unknown fields would still appear as expressions, so an empty list shows that the
    // unflagged file was not used at all.
    EXPECT_TRUE(OpenDbaseTable(unflagged, {})->Indexes().empty());
}

TEST(DbaseIndexes, DamagedIndexFileIsLeftOutWithAWarning) {
    testkit::TempDir dir;
    auto table = IndexedTable(dir, 0x30);
    testkit::WriteCdx(dir / "people.cdx", kTags, 2);
    std::string good = testkit::ReadFile(dir / "people.cdx");
    // Only the index file is replaced, so the table must still give its four fields and one
    // record. The warning carries no data loss, since an index holds no values of its own.
    auto expect_left_out = [&](const std::string& bytes, const char* what) {
        SCOPED_TRACE(what);
        testkit::WriteFile(dir / "people.cdx", bytes);
        auto t = OpenDbaseTable(table, {});
        EXPECT_TRUE(t->Indexes().empty());
        EXPECT_EQ(t->FieldCount(), 4);
        EXPECT_EQ(t->RecordCount(), 1);
        ASSERT_EQ(t->Warnings().size(), 1u);
        std::string w = t->Warnings()[0].text;
        EXPECT_EQ(w.rfind("people.dbf: the index file people.cdx is left out: ", 0), 0u) << w;
        EXPECT_NE(w.find("damaged index file"), std::string::npos) << w;
        EXPECT_FALSE(t->Warnings()[0].data_loss);
    };
    expect_left_out(good.substr(0, 700), "truncated header");
    std::string root_outside = good;
    // The first four bytes are the root's offset, low byte first. Setting the lowest and the
    // highest to 0x7F puts it beyond two billion, far past the end.
    root_outside[0] = '\x7F';
    root_outside[3] = '\x7F';
    expect_left_out(root_outside, "root outside the file");
    // The interior root's first child pointing back at the root makes a loop.
    std::string loop = good;
    std::size_t root =
        static_cast<unsigned char>(good[0]) | (static_cast<unsigned char>(good[1]) << 8);
    // An interior node has a 12-byte head, then entries of a 10-byte key, a 4-byte record number
    // and a 4-byte child offset. Unlike the root offset in the header, the child offset is stored
    // high byte first.
    loop[root + 12 + 10 + 4] = static_cast<char>((root >> 24) & 0xFF);
    loop[root + 12 + 10 + 5] = static_cast<char>((root >> 16) & 0xFF);
    loop[root + 12 + 10 + 6] = static_cast<char>((root >> 8) & 0xFF);
    loop[root + 12 + 10 + 7] = static_cast<char>(root & 0xFF);
    expect_left_out(loop, "interior node pointing at itself");
    // Cuts may fall anywhere, so only the opening of the table is required here, not a particular
    // warning.
    for (std::size_t cut = 0; cut < good.size(); cut += 97) {
        testkit::WriteFile(dir / "people.cdx", good.substr(0, cut));
        EXPECT_EQ(OpenDbaseTable(table, {})->FieldCount(), 4);
    }
    // An .MDX of another table's layout is left out the same way.
    auto mdx_table = IndexedTable(dir, 0x8B);
    testkit::WriteFile(dir / "people.mdx", "not an index at all");
    // The table was rewritten under the same name, so the old .cdx goes and the bad .mdx is the
    // only index file left to warn about.
    fs::remove(dir / "people.cdx");
    auto t = OpenDbaseTable(mdx_table, {});
    EXPECT_TRUE(t->Indexes().empty());
    ASSERT_EQ(t->Warnings().size(), 1u);
    EXPECT_NE(t->Warnings()[0].text.find("people.mdx is left out"), std::string::npos);
}

}  // namespace
}  // namespace dorvask::source
