// The Paradox reader against tables of our own writer, for the properties the real fixtures
// lack: every field type at once, negative and extreme values, encryption, block order, free
// blocks, index options and validity checks.

#include <gtest/gtest.h>

#include "model/records.h"
#include "model/types.h"
#include "paradox_test_util.h"
#include "source/paradox/px_format.h"
#include "testkit/paradox_writer.h"

namespace dorvask::source {
namespace {

using namespace paradox_test;
using namespace paradox;
using testkit::PxCell;
using testkit::PxFieldSpec;
using testkit::PxTableSpec;
using Rows = std::vector<std::vector<std::string>>;

// One field of each type the test covers. The cells and the expected definitions below match these
// fields by position only, so a field added or moved here has to be added or moved there too.
PxTableSpec AllTypes() {
    PxTableSpec spec;
    spec.codepage = 1251;
    spec.key_fields = 1;
    // The third value is a width for text and bytes and a number of decimals for kBcd. For the
    // blob types it counts ten bytes more than the leader: 15 leaves a leader of 5 bytes, 10
    // leaves none.
    spec.fields = {{"Id", kAutoInc},       {"Name", kAlpha, 20}, {"Small", kShort},
                   {"Big", kLong},         {"Price", kMoney},    {"Ratio", kNumber},
                   {"Day", kDate},         {"At", kTime},        {"Stamp", kTimestamp},
                   {"Flag", kLogical},     {"Amount", kBcd, 2},  {"Raw", kBytes, 4},
                   {"Note", kMemo, 15},    {"Data", kBlob, 10},  {"Picture", kGraphic, 10},
                   {"Rich", kFmtMemo, 10}, {"Object", kOle, 10}};
    return spec;
}

// Numbers every line, so that a block read twice or out of order changes the text; a run of one
// letter would hide it.
std::string LongText(std::size_t n) {
    std::string s;
    for (std::size_t i = 0; s.size() < n; ++i)
        s += "line " + std::to_string(i) + "\r\n";
    // The loop stops at or past n, in the middle of a line if need be, and this cuts the text to
    // exactly n bytes. For n = 0 it stays empty.
    s.resize(n);
    return s;
}

TEST(ParadoxRoundTrip, EveryFieldTypeAndItsDefinition) {
    testkit::TempDir dir("paradox");
    PxTableSpec spec = AllTypes();
    std::string memo = LongText(5000);
    std::string blob(300, '\x07');
    // A value in every field, with negative numbers, milliseconds, a false flag and a zero byte at
    // the front of Raw, each of which is easy to mistake for null or to cut short.
    std::vector<PxCell> full = {PxCell::Int(7),
                                PxCell::Text("\xCF\xF0\xE8\xE2\xE5\xF2"),
                                PxCell::Int(-5),
                                PxCell::Int(-123456),
                                PxCell::Real(12.345678),
                                PxCell::Real(-0.5),
                                PxCell::Date(1999, 12, 31),
                                PxCell::Time(13, 5, 9, 250),
                                PxCell::Stamp(2024, 3, 1, 13, 5, 9, 250),
                                PxCell::Bool(false),
                                PxCell::Decimal("-12.5"),
                                PxCell::Text(std::string("\0\1\2\3", 4)),
                                PxCell::Text(memo),
                                PxCell::Text(blob),
                                PxCell::Text("GIF89a"),
                                PxCell::Text("plain"),
                                PxCell::Text(std::string(5000, 'o'))};
    // Largest integers, zeros and dates before 1899. Only 13 of the 17 cells are given; the fields
    // after them are expected to read as null.
    std::vector<PxCell> old = {PxCell::Int(8),
                               PxCell::Text("A"),
                               PxCell::Int(32767),
                               PxCell::Int(2147483647),
                               PxCell::Real(0.1 + 0.2),
                               PxCell::Real(0),
                               PxCell::Date(1800, 1, 1),
                               PxCell::Time(0, 0, 0),
                               PxCell::Stamp(1800, 1, 1, 6, 0, 0),
                               PxCell::Bool(true),
                               PxCell::Decimal("0"),
                               PxCell::Null(),
                               PxCell::Text("short memo")};
    testkit::WriteParadoxTable(dir / "ALL.DB", spec, {full, old, {PxCell::Int(9)}});

    auto t = Open(dir / "ALL.DB");
    EXPECT_EQ(t->CodePage(), "CP1251");
    EXPECT_EQ(t->RecordCount(), 3);
    struct Def {
        std::uint8_t type;
        int size, precision;
    };
    // The leader is what remains as Size: the memo declared with 15 gives 5, and the blobs
    // declared with 10 give 0. Types of fixed width give 0 as well.
    std::vector<Def> defs = {{ftAutoInc, 0, 0}, {ftString, 20, 0},   {ftSmallint, 0, 0},
                             {ftInteger, 0, 0}, {ftCurrency, 0, 0},  {ftFloat, 0, 0},
                             {ftDate, 0, 0},    {ftTime, 0, 0},      {ftDateTime, 0, 0},
                             {ftBoolean, 0, 0}, {ftBCD, 2, 32},      {ftBytes, 4, 0},
                             {ftMemo, 5, 0},    {ftBlob, 0, 0},      {ftGraphic, 0, 0},
                             {ftFmtMemo, 0, 0}, {ftParadoxOle, 0, 0}};
    // The loop indexes both lists by the same number, so a different length must stop the test
    // here.
    ASSERT_EQ(t->Fields().size(), defs.size());
    for (std::size_t i = 0; i < defs.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(t->Fields()[i].Type, defs[i].type);
        EXPECT_EQ(t->Fields()[i].Size, defs[i].size);
        EXPECT_EQ(t->Fields()[i].Precision, defs[i].precision);
    }
    Rows rows = ReadAll(*t);
    // Decimals follow the type: the BCD value -12.5 is filled up to the two decimals of its field,
    // while money keeps 12.345678 whole. Binary values show only their size, so their bytes are
    // compared further down.
    EXPECT_EQ(rows[0], (std::vector<std::string>{"7", "Привет", "-5", "-123456", "12.345678",
                                                 "-0.5", "1999-12-31", "13:05:09.250",
                                                 "2024-03-01T13:05:09.250", "false", "-12.50",
                                                 "<4>", memo, "<300>", "<6>", "plain", "<5000>"}));
    // Zero is a value and not null: Ratio gives 0, At gives midnight and Amount gives 0.00, while
    // the null Raw gives empty text. The sum 0.1 + 0.2 is not exactly 0.3 as a double, and the
    // money text still comes out as 0.3000.
    EXPECT_EQ(rows[1],
              (std::vector<std::string>{"8", "A", "32767", "2147483647", "0.3000", "0",
                                        "1800-01-01", "00:00:00", "1800-01-01T06:00:00", "true",
                                        "0.00", "", "short memo", "", "", "", ""}));
    // Starts at 1 because Id is the one field the third record fills.
    for (std::size_t i = 1; i < rows[2].size(); ++i)
        EXPECT_EQ(rows[2][i], "") << i;

    t->First();
    EXPECT_EQ(t->Binary(1), "\xCF\xF0\xE8\xE2\xE5\xF2");  // stored cp1251 bytes
    EXPECT_EQ(t->Binary(13), blob);
    EXPECT_EQ(t->GetValue(4).kind, Value::Kind::Currency);
    EXPECT_DOUBLE_EQ(t->GetValue(4).real, 12.345678);
    EXPECT_EQ(t->GetValue(2).kind, Value::Kind::Integer);
    t->Next();
    // Before 1899 the time of day is kept as a negative fraction, as the desktop engines do.
    EXPECT_DOUBLE_EQ(t->AsDateTime(8), static_cast<double>(DaysFromCivil(1800, 1, 1)) - 0.25);
}

// Opens the table with nothing but its path, so the reader has to decrypt it from what the files
// themselves hold.
TEST(ParadoxRoundTrip, PasswordProtectedTableIsDecrypted) {
    testkit::TempDir dir("paradox");
    PxTableSpec spec;
    spec.fields = {{"N", kLong}, {"Text", kAlpha, 30}, {"Note", kMemo, 11}};
    spec.encryption = 0x5A3C96E1;
    // 50 records at 7 a block fill seven blocks and leave one record in an eighth, so both full
    // and nearly empty blocks are decrypted.
    spec.records_per_block = 7;
    std::vector<std::vector<PxCell>> records;
    Rows expected;
    for (int i = 0; i < 50; ++i) {
        // Every fifth note is long, and each long one has its own length, from 700 to 745 bytes.
        // Even the short ones, such as "n1", are longer than the one byte of leader that size 11
        // leaves, so decryption is tried on memo data of both kinds.
        std::string note =
            i % 5 == 0 ? LongText(700 + static_cast<std::size_t>(i)) : "n" + std::to_string(i);
        records.push_back(
            {PxCell::Int(i), PxCell::Text("row " + std::to_string(i)), PxCell::Text(note)});
        expected.push_back({std::to_string(i), "row " + std::to_string(i), note});
    }
    testkit::WriteParadoxTable(dir / "SECRET.DB", spec, records);
    std::string raw = testkit::ReadFile(dir / "SECRET.DB");
    // Without this check the test would also pass on a table that was never encrypted.
    EXPECT_EQ(raw.find("row 1"), std::string::npos) << "the writer left the data readable";
    EXPECT_EQ(ReadAll(*Open(dir / "SECRET.DB")), expected);
}

TEST(ParadoxRoundTrip, ChainOrderNotFileOrderAndOnlyLiveRecords) {
    testkit::TempDir dir("paradox");
    PxTableSpec spec;
    spec.fields = {{"N", kShort}, {"S", kAlpha, 5}};
    // Ten records make blocks of 3, 3, 3 and 1, so the last block of the chain has free room in
    // which stale records can lie.
    spec.records_per_block = 3;
    spec.reverse_blocks = true;  // the first block of the chain is the file's last
    spec.free_blocks = 2;        // full of stale records, outside the chain
    spec.stale_byte = 'Z';       // deleted records left after each block's last one
    spec.block_kib = 1;
    std::vector<std::vector<PxCell>> records;
    Rows expected;
    for (int i = 0; i < 10; ++i) {
        records.push_back({PxCell::Int(i), PxCell::Text("v" + std::to_string(i))});
        expected.push_back({std::to_string(i), "v" + std::to_string(i)});
    }
    testkit::WriteParadoxTable(dir / "ORDER.DB", spec, records);
    auto t = Open(dir / "ORDER.DB");
    // A reader going by file order would start with the wrong block, and one that ignored the live
    // count of a block would return records full of Z. Both would differ from the expected rows.
    EXPECT_EQ(ReadAll(*t), expected);
    // First has to go back to the head of the chain, not to wherever the first pass ended.
    EXPECT_EQ(ReadAll(*t), expected) << "a second pass gives the same records";
}

TEST(ParadoxRoundTrip, BlockSizesVersionsAndEmptyTables) {
    testkit::TempDir dir("paradox");
    for (int version : {5, 9, 11, 12}) {
        for (int kib : {1, 4, 32}) {
            SCOPED_TRACE("version " + std::to_string(version) + ", " + std::to_string(kib) +
                         " KiB");
            PxTableSpec spec;
            spec.version = version;
            spec.block_kib = kib;
            // A record takes 208 bytes, 200 for the name and 8 for the number. A block of 1 KiB
            // has room for 4 of them and one of 32 KiB for 157, so the 300 records span many
            // blocks in one case and few in the other.
            spec.fields = {{"Name", kAlpha, 200}, {"N", kNumber}};
            std::vector<std::vector<PxCell>> records;
            for (int i = 0; i < 300; ++i)
                records.push_back({PxCell::Text(std::string(150, 'a')), PxCell::Real(i)});
            // Each round overwrites the same file. The table opened in the round before is gone by
            // then, because it belongs to the loop body.
            testkit::WriteParadoxTable(dir / "T.DB", spec, records);
            auto t = Open(dir / "T.DB");
            Rows rows = ReadAll(*t);
            // Guards the access to record 299 below.
            ASSERT_EQ(rows.size(), 300u);
            EXPECT_EQ(rows[299][1], "299");
            EXPECT_EQ(Names(*t), "Name,N");
        }
    }
    PxTableSpec empty;
    empty.fields = {{"A", kAlpha, 1}};
    testkit::WriteParadoxTable(dir / "EMPTY.DB", empty, {});
    auto t = Open(dir / "EMPTY.DB");
    // With no records the cursor is at the end at once, and asking for a value there throws
    // instead of giving null.
    t->First();
    EXPECT_TRUE(t->Eof());
    EXPECT_EQ(t->RecordCount(), 0);
    EXPECT_THROW(t->GetValue(0), SourceError);
}

TEST(ParadoxRoundTrip, SecondaryIndexOptionsAndFields) {
    testkit::TempDir dir("paradox");
    PxTableSpec spec;
    spec.key_fields = 2;
    // The field and index names are written as cp866 bytes, but the reader hands names out in
    // cp1251, which is why the checks below convert from that.
    spec.codepage = 866;
    spec.fields = {{"Key1", kLong},
                   {"Key2", kAlpha, 4},
                   {"\x8C\xA5\xE1\xE2\xAE", kAlpha, 10},
                   {"When", kDate}};
    testkit::WriteParadoxTable(dir / "IDX.DB", spec, {});
    // Field numbers count from 1 here, so 3 is the third field. This index has no name of its own
    // and takes the name of its field.
    testkit::WriteParadoxIndex(dir / "IDX.X03", spec, {{3}, false, "", 0x10});
    testkit::WriteParadoxIndex(dir / "IDX.XG0", spec,
                               {{4, 3}, true, "\x8F\xAE \xA4\xA0\xE2\xA5", 0x21});
    // The lower-case file name must be found as well, although the table itself is named in
    // capitals.
    testkit::WriteParadoxIndex(dir / "idx.xg1", spec, {{4, 2}, true, "WhenKey", 0x00});
    testkit::WriteParadoxIndex(dir / "IDX.YG0", spec, {{4, 3}, true, "tree", 0});  // not read

    auto t = Open(dir / "IDX.DB");
    const auto& ix = t->Indexes();
    // The primary key and the three index files that are read, in the order X03, XG0, XG1.
    ASSERT_EQ(ix.size(), 4u);
    EXPECT_EQ(text::Cp1251ToUtf8(ix[0].Fields), "Key1;Key2");
    EXPECT_EQ(ix[0].Options, kIndexPrimary | kIndexUnique);
    EXPECT_EQ(text::Cp1251ToUtf8(ix[1].Name), "Место");
    EXPECT_EQ(text::Cp1251ToUtf8(ix[1].Fields), "Место");
    EXPECT_EQ(ix[1].Options, kIndexDescending);
    EXPECT_EQ(text::Cp1251ToUtf8(ix[2].Name), "По дате");
    EXPECT_EQ(text::Cp1251ToUtf8(ix[2].Fields), "When;Место");
    EXPECT_EQ(ix[2].Options, kIndexUnique | kIndexCaseInsensitive);
    EXPECT_EQ(ix[3].Name, "WhenKey");
    EXPECT_EQ(ix[3].Fields, "When;Key2");  // a key field inside the index is not appended again
}

TEST(ParadoxRoundTrip, RequiredFieldsFromValidityChecks) {
    testkit::TempDir dir("paradox");
    PxTableSpec spec;
    spec.fields = {
        {"Code", kAlpha, 6}, {"Amount", kBcd, 2}, {"Flag", kLogical}, {"Name", kAlpha, 8}};
    testkit::WriteParadoxTable(dir / "VAL.DB", spec, {});
    // Checks with values of their own in between: the reader must skip them exactly.
    testkit::WriteParadoxValidity(dir / "VAL.VAL", spec,
                                  {{0, false, "&&&", std::string("ABC\0\0\0", 6)},
                                   {1, true, "", std::string(17, '\x01')},
                                   {2, false, "", "\x81"},
                                   {3, true, "", ""}});
    auto t = Open(dir / "VAL.DB");
    std::vector<bool> required;
    for (const FieldDef& f : t->Fields())
        required.push_back(f.Required);
    EXPECT_EQ(required, (std::vector<bool>{false, true, false, true}));
}

// The rules of a field as one line: "default 1; >= 1; <= 100; picture ...".
std::string RulesText(const FieldRules& r) {
    std::string out;
    // Writes the separator before every part but the first, so a field without rules gives an
    // empty string.
    auto add = [&](const std::string& part) { out += (out.empty() ? "" : "; ") + part; };
    if (!r.Default.IsNull()) add("default " + FormatValue(r.Default));
    for (const Comparison& c : r.Checks)
        add(c.op + " " + FormatValue(c.value));
    for (const std::string& u : r.Unmapped)
        add(u);
    return out;
}

TEST(ParadoxRoundTrip, DefaultsRangesPicturesLookupsAndMasterDetailRules) {
    testkit::TempDir dir("paradox");
    PxTableSpec spec;
    spec.fields = {{"Order", kLong},   {"Customer", kLong},  {"Qty", kShort},
                   {"Shipped", kDate}, {"State", kAlpha, 2}, {"Price", kMoney}};
    testkit::WriteParadoxTable(dir / "ORDERS.DB", spec, {});
    // The validity file keeps its values in the form a record has them, which depends on the type
    // of the field; this builds those bytes from a plain cell.
    auto stored = [&](int field, const PxCell& c) {
        return testkit::PxStoredValue(spec.fields[static_cast<std::size_t>(field)], c);
    };
    // After the field and the required flag come picture, default, lowest value, highest value and
    // lookup table. An empty string leaves that rule out.
    testkit::PxCheckSpec qty{2,
                             true,
                             "",
                             stored(2, PxCell::Int(1)),
                             stored(2, PxCell::Int(1)),
                             stored(2, PxCell::Int(100))};
    testkit::PxCheckSpec shipped{3, false, "", "", stored(3, PxCell::Date(2000, 1, 1))};
    testkit::PxCheckSpec state{4, false, "&&", stored(4, PxCell::Text("NY")), "", "", "STATES.DB"};
    testkit::PxCheckSpec price{5, false, "", "", "", stored(5, PxCell::Real(1000.5))};
    // The field lists of a relation count from 1, so {2} is Customer, while the checks before it
    // count from 0.
    testkit::WriteParadoxValidity(dir / "ORDERS.VAL", spec, {qty, shipped, state, price},
                                  {{"ByCustomer", {2}, "C:\\DATA\\CUSTOMER.DB", {1}, true}});
    auto t = Open(dir / "ORDERS.DB");
    std::vector<std::string> rules;
    for (const FieldDef& f : t->Fields())
        rules.push_back(RulesText(f.Rules));
    EXPECT_EQ(rules, (std::vector<std::string>{"", "", "default 1; >= 1; <= 100", ">= 2000-01-01",
                                               "default NY; lookup table STATES.DB; picture \"&&\"",
                                               "<= 1000.5000"}));
    EXPECT_TRUE(t->Fields()[2].Required);
    ASSERT_EQ(t->Relations().size(), 1u);
    // Refers into the table's own list, so it must not be used once t is opened again below.
    const RelationDef& r = t->Relations()[0];
    EXPECT_EQ(r.Name, "ByCustomer");
    EXPECT_EQ(r.Fields, std::vector<std::string>{"Customer"});
    // The stored path loses its folders: C:\DATA\CUSTOMER.DB becomes the bare file name.
    EXPECT_EQ(r.MasterTable, "CUSTOMER.DB");
    EXPECT_TRUE(r.CascadeUpdate);
    EXPECT_FALSE(r.CascadeDelete);
    EXPECT_TRUE(t->Warnings().empty());

    // A damaged file costs its rules, never the table.
    std::string bytes = testkit::ReadFile(dir / "ORDERS.VAL");
    bytes[0x0C] = '\x7F';  // the field list lies far past the end
    testkit::WriteFile(dir / "ORDERS.VAL", bytes);
    t = Open(dir / "ORDERS.DB");
    // Exactly one warning for the whole file, however many rules it held.
    ASSERT_EQ(t->Warnings().size(), 1u);
    EXPECT_NE(t->Warnings()[0].text.find("the validity file ORDERS.VAL is left out"),
              std::string::npos)
        << t->Warnings()[0].text;
    // Qty was required only through the validity file, so the flag falls back to false along with
    // the relations.
    EXPECT_FALSE(t->Fields()[2].Required);
    EXPECT_TRUE(t->Relations().empty());
}

}  // namespace
}  // namespace dorvask::source
