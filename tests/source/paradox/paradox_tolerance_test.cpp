// Paradox tables whose files disagree with each other open and give what they really hold,
// with a warning that says what could not be read: block chains that are cut or loop, counts
// that lie, index files that cannot be read, a missing blob file, impossible dates.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "model/types.h"
#include "paradox_test_util.h"
#include "source/paradox/px_format.h"
#include "testkit/paradox_writer.h"

namespace dorvask::source {
namespace {

using namespace paradox_test;
using testkit::PxCell;
namespace fs = std::filesystem;

// Must agree with block_kib in SampleSpec, since the tests work out byte positions in the file
// from it.
constexpr std::size_t kBlock = 1024;

// 20 records, 4 a block: blocks 1 to 5 chained in order.
testkit::PxTableSpec SampleSpec() {
    testkit::PxTableSpec spec;
    spec.key_fields = 1;
    spec.block_kib = 1;
    spec.records_per_block = 4;
    // A record takes 16 bytes, 4 for the number and 12 for the name. The position helpers below
    // count on that width.
    spec.fields = {{"Id", paradox::kLong}, {"Name", paradox::kAlpha, 12}};
    return spec;
}

fs::path WriteSample(const fs::path& dir) {
    std::vector<std::vector<PxCell>> rows;
    for (int i = 0; i < 20; ++i)
        rows.push_back({PxCell::Int(i), PxCell::Text("name " + std::to_string(i))});
    testkit::WriteParadoxTable(dir / "SAMPLE.DB", SampleSpec(), rows);
    return dir / "SAMPLE.DB";
}

// One line per warning, with a mark on those that report lost data, so a test can search the text
// and the flag together.
std::string AllWarnings(const SourceTable& t) {
    std::string out;
    for (const SourceWarning& w : t.Warnings())
        out += w.text + (w.data_loss ? " [loss]" : "") + "\n";
    return out;
}

// The ids first..last, one run of them.
std::vector<int> Ids(std::initializer_list<std::pair<int, int>> runs) {
    std::vector<int> out;
    for (auto [first, last] : runs)
        for (int i = first; i <= last; ++i)
            out.push_back(i);
    return out;
}

// Damages one good table in many ways and compares the records read, their order, the count and
// the warning. The ids show which blocks were reached, since block n holds the four ids from 4 *
// (n - 1) on.
TEST(ParadoxTolerance, BlockChainFaultsReadEveryRecordInTheFileOnce) {
    testkit::TempDir dir("paradox");
    const fs::path table = WriteSample(dir.path());
    const std::string whole = testkit::ReadFile(table);
    // The file header gives its own length at offset 2, and block 1 starts right after it.
    const std::size_t header = paradox::U16(paradox::Bytes(whole) + 2);
    // Blocks are numbered from 1. Each begins with three 16-bit numbers: the next block, the block
    // before, and the position of its last record. The records follow from byte 6 on.
    auto next_of = [&](int block) { return header + static_cast<std::size_t>(block - 1) * kBlock; };
    auto prev_of = [&](int block) { return next_of(block) + 2; };
    // This number is the offset of the last record and not a count: with records of 16 bytes,
    // 0x7FF0 stands for 32752 / 16 + 1 = 2048 records.
    auto last_of = [&](int block) { return next_of(block) + 4; };
    // For block 5 and two records this is 6 + 32 = 38 bytes into the block; adding 7 more cuts the
    // file inside the third record.
    auto record_end = [&](int block, int records) {
        return next_of(block) + 6 + static_cast<std::size_t>(records) * 16;
    };
    struct Case {
        const char* what;
        std::function<std::string()> damage;
        std::vector<int> ids;               // read, in order
        std::vector<const char*> warnings;  // parts of the warning; none: no warning
        bool loss;
    };
    // Works on a copy and returns it, so calls can be nested and the good bytes stay whole for the
    // next case. The low byte goes first.
    auto patch16 = [](std::string s, std::size_t at, std::uint16_t v) {
        s[at] = static_cast<char>(v & 0xFF);
        s[at + 1] = static_cast<char>(v >> 8);
        return s;
    };
    // Blocks are read forward until the chain breaks, then backward from its end. With block 2
    // pointing to 1, the forward part gives 1 and 2 and the backward part 5, 4 and 3, so nothing
    // is lost. If the link back from block 4 is broken too, block 3 and its ids 8 to 11 are out of
    // reach. If the last block names a next one, it is not taken as the end and only ids 0 to 7
    // are read. Loss is expected just where fewer records are read than the header counts.
    const Case cases[] = {
        {"last block kept only up to its last record",
         [&] { return whole.substr(0, record_end(5, 4)); },
         Ids({{0, 19}}),
         {},
         false},
        {"file cut inside the last block",
         [&] { return whole.substr(0, record_end(5, 2) + 7); },
         Ids({{0, 17}}),
         {"the header counts 20 records, 18 were read (block 5 is cut short"},
         true},
        {"file cut after three blocks",
         [&] { return whole.substr(0, next_of(4)); },
         Ids({{0, 11}}),
         {"the block chain leads to block 4 but the file holds 3 blocks"},
         true},
        // A break is mended from the chain's end: each block also names the one before it.
        {"chain loops back",
         [&] { return patch16(whole, next_of(2), 1); },
         Ids({{0, 19}}),
         {"the header counts 20 records, 20 were read (the block chain loops back to block 1; 3 "
          "blocks were read from the chain's end backwards)"},
         false},
        {"chain leads past the end",
         [&] { return patch16(whole, next_of(3), 0x40); },
         Ids({{0, 19}}),
         {"leads to block 64", "2 blocks were read from the chain's end backwards"},
         false},
        {"a block claims more records than it holds",
         [&] { return patch16(whole, last_of(2), 0x7FF0); },
         Ids({{0, 3}, {8, 19}}),
         {"the header counts 20 records, 16 were read (block 2 claims 2048 records, more than it "
          "can hold, and is skipped; 3 blocks were read"},
         true},
        {"chain broken both ways",
         [&] { return patch16(patch16(whole, next_of(2), 0x40), prev_of(4), 0x40); },
         Ids({{0, 7}, {12, 19}}),
         {"leads to block 64", "2 blocks were read from the chain's end backwards"},
         true},
        {"the chain's end disagrees with its links",
         [&] { return patch16(patch16(whole, next_of(2), 1), next_of(5), 3); },
         Ids({{0, 7}}),
         {"loops back to block 1)"},
         true},
        {"header counts more",
         [&] { return patch16(whole, 0x06, 25); },
         Ids({{0, 19}}),
         {"the header counts 25 records, 20 were read"},
         true},
        {"header counts fewer",
         [&] { return patch16(whole, 0x06, 10); },
         Ids({{0, 19}}),
         {"the header counts 10 records, 20 were read"},
         false},
        {"impossible record count",
         [&] { return patch16(patch16(whole, 0x06, 0xFFFF), 0x08, 0xFFFF); },
         Ids({{0, 19}}),
         {"the header counts 4294967295 records, 20 were read"},
         true},
        {"more key fields than fields",
         [&] { return patch16(whole, 0x23, 9); },
         Ids({{0, 19}}),
         {"SAMPLE.DB: the header names 9 key fields of its 2; the table is read without its "
          "primary key"},
         false},
        {"no first block",
         [&] { return patch16(whole, 0x0E, 0); },
         Ids({{0, 19}}),
         {"names no data block; 5 blocks were read from the chain's end backwards"},
         false},
        {"no first block and no last",
         [&] { return patch16(patch16(whole, 0x0E, 0), 0x10, 0); },
         {},
         {"names no data block"},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case starts from the good bytes, so the damage of one never carries over to
        // another.
        testkit::WriteFile(table, c.damage());
        auto t = Open(table);
        std::vector<int> ids;
        for (const std::vector<std::string>& row : ReadAll(*t))
            ids.push_back(std::stoi(row[0]));
        EXPECT_EQ(ids, c.ids);
        // The count must be that of the records really read, even where the header says otherwise.
        EXPECT_EQ(t->RecordCount(), static_cast<std::int64_t>(ids.size()));
        std::string warnings = AllWarnings(*t);
        // A last block stored only up to its last record is no fault, so no warning at all may
        // appear.
        if (c.warnings.empty()) {
            EXPECT_EQ(warnings, "");
            continue;
        }
        EXPECT_NE(warnings.find(std::string("SAMPLE.DB: ")), std::string::npos) << warnings;
        for (const char* part : c.warnings)
            EXPECT_NE(warnings.find(part), std::string::npos) << warnings;
        // Compared in both directions: a loss must be marked, and a chain mended in full must not
        // be.
        EXPECT_EQ(warnings.find("[loss]") != std::string::npos, c.loss) << warnings;
    }
}

// Free blocks keep the records of their past: a chain mended from its end never takes them,
// even when the header's last block is one of them.
TEST(ParadoxTolerance, AMendedChainLeavesFreeBlocksOut) {
    testkit::TempDir dir("paradox");
    testkit::PxTableSpec spec = SampleSpec();
    spec.free_blocks = 2;  // blocks 1 and 2; the records are in 3 to 7
    std::vector<std::vector<PxCell>> rows;
    for (int i = 0; i < 20; ++i)
        rows.push_back({PxCell::Int(i), PxCell::Text("name " + std::to_string(i))});
    const fs::path table = dir / "FREE.DB";
    testkit::WriteParadoxTable(table, spec, rows);
    std::string bytes = testkit::ReadFile(table);
    const std::size_t header = paradox::U16(paradox::Bytes(bytes) + 2);
    // Changes the bytes in place, because two faults are put into the same file here.
    auto put16 = [&](std::size_t at, std::uint16_t v) {
        bytes[at] = static_cast<char>(v & 0xFF);
        bytes[at + 1] = static_cast<char>(v >> 8);
    };
    put16(header + 3 * kBlock, 0x40);  // block 4 leads past the end
    put16(0x10, 2);                    // and the header's last block is a free one
    testkit::WriteFile(table, bytes);
    auto t = Open(table);
    auto read = ReadAll(*t);
    // Blocks 3 and 4 are read forward and give ids 0 to 7. The way back would start at a free
    // block and is not taken, so the other 12 records count as lost and no stale ones come in.
    ASSERT_EQ(read.size(), 8u);
    for (std::size_t i = 0; i < read.size(); ++i)
        EXPECT_EQ(read[i][0], std::to_string(i));
    EXPECT_NE(AllWarnings(*t).find("leads to block 64"), std::string::npos);
    EXPECT_NE(AllWarnings(*t).find("[loss]"), std::string::npos);
}

// Puts one unreadable index file at a time beside two good ones. The table must still open with
// all its records, keep the good index and name the bad file with a reason.
TEST(ParadoxTolerance, UnreadableIndexFilesAreLeftOutWithAWarning) {
    testkit::TempDir dir("paradox");
    const fs::path table = WriteSample(dir.path());
    const testkit::PxTableSpec spec = SampleSpec();
    testkit::WriteParadoxIndex(dir / "SAMPLE.X02", spec, {{2}, false, "", 0});
    testkit::WriteParadoxIndex(dir / "SAMPLE.XG0", spec, {{2, 1}, true, "ByName", 0});
    // Kept in memory because one case overwrites this file and the clean-up deletes it.
    const std::string good_composite = testkit::ReadFile(dir / "SAMPLE.XG0");
    struct Case {
        const char* what;
        const char* file;
        std::function<void()> damage;
        const char* reason;
    };
    const Case cases[] = {
        {"a field the table lacks", "SAMPLE.X09",
         [&] {
             // Starts from a valid index and changes one byte, the field number, to 9. The table
             // has only two fields, so nothing but the reference is wrong.
             std::string bytes = testkit::ReadFile(dir / "SAMPLE.X02");
             bytes[0x15] = 9;
             testkit::WriteFile(dir / "SAMPLE.X09", bytes);
         },
         "field 9"},
        {"cut short", "SAMPLE.XG0",
         [&] { testkit::WriteFile(dir / "SAMPLE.XG0", good_composite.substr(0, 100)); },
         "SAMPLE.XG0"},
        {"not an index", "SAMPLE.X01", [&] { testkit::WriteFile(dir / "SAMPLE.X01", "garbage"); },
         "too short"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.damage();
        auto t = Open(table);
        EXPECT_EQ(Names(*t), "Id,Name");
        EXPECT_EQ(ReadAll(*t).size(), 20u);
        bool kept_good = false;
        for (const IndexDef& x : t->Indexes())
            kept_good = kept_good || x.Name == "Name";
        EXPECT_TRUE(kept_good);
        std::string warnings = AllWarnings(*t);
        EXPECT_NE(warnings.find(std::string("the index file ") + c.file + " is left out: "),
                  std::string::npos)
            << warnings;
        EXPECT_NE(warnings.find(c.reason), std::string::npos) << warnings;
        // Removes the damaged file and puts the composite index back, so that the next case again
        // meets a single fault.
        fs::remove(dir / c.file);
        testkit::WriteFile(dir / "SAMPLE.XG0", good_composite);
    }
}

TEST(ParadoxTolerance, MissingBlobFileStopsOrReadsNullAndCounts) {
    testkit::TempDir dir("paradox");
    testkit::PxTableSpec spec;
    spec.fields = {
        {"Id", paradox::kLong}, {"Note", paradox::kMemo, 20}, {"Pic", paradox::kBlob, 10}};
    std::vector<std::vector<PxCell>> rows = {
        {PxCell::Int(1), PxCell::Text("short"), PxCell::Null()},                // in the leader
        {PxCell::Int(2), PxCell::Text(std::string(300, 'm')), PxCell::Null()},  // in the .MB
        {PxCell::Int(3), PxCell::Null(), PxCell::Text(std::string(200, 'b'))},
    };
    testkit::WriteParadoxTable(dir / "MEMOS.DB", spec, rows);
    // Also proves that the writer made a memo file; without one the test would have nothing to
    // take away.
    ASSERT_TRUE(fs::remove(dir / "MEMOS.MB"));

    // The same table is opened once for each mode: stopping at a value that cannot be read, or
    // giving null for it.
    for (bool null_mode : {false, true}) {
        SCOPED_TRACE(null_mode ? "null" : "stop");
        auto t = Open(dir / "MEMOS.DB");
        auto missing = t->MissingMemo();
        ASSERT_TRUE(missing.has_value());
        EXPECT_NE(missing->file.find("MEMOS.MB"), std::string::npos);
        // Both blob fields are named, by position, as their longer values live in the file that is
        // gone.
        EXPECT_EQ(missing->fields, (std::vector<int>{1, 2}));
        EXPECT_NE(AllWarnings(*t).find("MEMOS.DB: the memo file"), std::string::npos);
        // Set after opening and before the first read, as the mode decides what reading a value
        // does.
        t->SetMissingMemosNull(null_mode);
        t->First();
        // This value fits in the leader inside the record, so it can be read in either mode.
        EXPECT_EQ(t->AsText(1), "short");
        t->Next();
        if (!null_mode) {
            // Caught by hand because the message matters: it must name the file, the option that
            // reads on, and the fields concerned.
            try {
                t->GetValue(1);
                FAIL() << "a value of the missing file was read";
            } catch (const SourceError& e) {
                std::string m = e.what();
                EXPECT_NE(m.find("MEMOS.MB"), std::string::npos) << m;
                EXPECT_NE(m.find("--missing-memos=null"), std::string::npos) << m;
                EXPECT_NE(m.find("Note, Pic"), std::string::npos) << m;
            }
            // In this mode reading ends with the error, so the counting below is for the null mode
            // only.
            continue;
        }
        // Each lost value is counted once, however often it is read.
        EXPECT_TRUE(t->IsNull(1));
        EXPECT_TRUE(t->GetValue(1).IsNull());
        EXPECT_EQ(t->Binary(1), "");
        t->Next();
        EXPECT_TRUE(t->GetValue(2).IsNull());
        // Two values are lost, the note of record 2 and the picture of record 3. The fields stored
        // as null from the start are not counted.
        EXPECT_EQ(t->LostMemoValues(), 2);
        auto all = ReadAll(*t);
        EXPECT_EQ(all[1], (std::vector<std::string>{"2", "", ""}));
        // A full second pass meets the same two values and must not raise the count.
        EXPECT_EQ(t->LostMemoValues(), 2);
    }
}

// Each record has one impossible value among good ones. Reading that value must throw an error
// naming the table, while its neighbours and the records after it still read.
TEST(ParadoxTolerance, ImpossibleDatesAndTimesAreErrorsOfTheirValue) {
    testkit::TempDir dir("paradox");
    testkit::PxTableSpec spec;
    spec.fields = {{"Id", paradox::kLong},
                   {"Stamp", paradox::kTimestamp},
                   {"Day", paradox::kDate},
                   {"At", paradox::kTime}};
    const double inf = std::numeric_limits<double>::infinity();
    const double ms_per_day = paradox::kMillisecondsPerDay;
    struct Case {
        int field;
        PxCell cell;
    };
    // The edges of each range: 3652060 is one day past 31 December 9999, and 86400000 is 24 * 60 *
    // 60 * 1000, one past the last millisecond of a day. Infinity and 2 to the power of 64 do not
    // fit a 64-bit integer, and NaN fails every comparison, so a plain check against two limits
    // can let it through.
    const Case bad[] = {
        {1, PxCell::Real(inf)},
        {1, PxCell::Real(-inf)},
        {1, PxCell::Real(std::nan(""))},
        {1, PxCell::Real(std::ldexp(1.0, 64))},
        {1, PxCell::Real(10000.0 * 366 * ms_per_day)},
        {1, PxCell::Real(3.0)},  // day 0: before year 1
        {2, PxCell::Int(-5)},
        {2, PxCell::Int(3652060)},  // 1 January 10000
        {3, PxCell::Int(86400000)},
        {3, PxCell::Int(-1)},
    };
    std::vector<std::vector<PxCell>> rows;
    for (const Case& c : bad) {
        // The good values sit at the upper edge, 31 December 9999 and 23:59:59.999, so a limit set
        // one too low is caught as well.
        std::vector<PxCell> row = {PxCell::Int(static_cast<std::int64_t>(rows.size())),
                                   PxCell::Stamp(2024, 3, 1, 12, 0, 0), PxCell::Date(9999, 12, 31),
                                   PxCell::Time(23, 59, 59, 999)};
        // Puts the bad cell over the good one; the number of the record is also its index in the
        // list of bad cells.
        row[static_cast<std::size_t>(c.field)] = c.cell;
        rows.push_back(row);
    }
    testkit::WriteParadoxTable(dir / "DATES.DB", spec, rows);
    auto t = Open(dir / "DATES.DB");
    std::size_t i = 0;
    for (t->First(); !t->Eof(); t->Next(), ++i) {
        SCOPED_TRACE(i);
        for (int f = 1; f <= 3; ++f) {
            if (f != bad[i].field) {
                // One bad field must not keep the other two from being read.
                EXPECT_FALSE(t->AsText(f).empty());
                continue;
            }
            try {
                t->GetValue(f);
                // Records the failure and goes on, so one run reports every value that was wrongly
                // accepted.
                ADD_FAILURE() << "read as " << t->AsText(f);
            } catch (const SourceError& e) {
                std::string m = e.what();
                EXPECT_NE(m.find("DATES.DB"), std::string::npos) << m;
                EXPECT_NE(m.find("out of range"), std::string::npos) << m;
            }
        }
    }
    // Shows that the pass went through all the records and did not end early at a bad one.
    EXPECT_EQ(i, std::size(bad));
}

// A line break in a field name becomes an underscore, and the warning shows the original name with
// the character written as \x0A.
TEST(ParadoxTolerance, ControlCharactersInFieldNamesAreReplaced) {
    testkit::TempDir dir("paradox");
    testkit::PxTableSpec spec;
    spec.fields = {{"Line\nBreak", paradox::kLong}, {"Plain", paradox::kLong}};
    testkit::WriteParadoxTable(dir / "NAMES.DB", spec, {{PxCell::Int(1), PxCell::Int(2)}});
    auto t = Open(dir / "NAMES.DB");
    EXPECT_EQ(Names(*t), "Line_Break,Plain");
    std::string warnings = AllWarnings(*t);
    EXPECT_NE(
        warnings.find("\"Line\\x0ABreak\" holds control characters; it is read as Line_Break"),
        std::string::npos)
        << warnings;
    // The first line break is also the last character, the one AllWarnings adds, so there is a
    // single warning and no raw break inside it.
    EXPECT_EQ(warnings.find('\n'), warnings.size() - 1);
}

// A field of a type code no reader knows never refuses its table: its stored bytes are its
// value (all zero is NULL), its type is bytes, and the warning names the field and the code.
TEST(ParadoxTolerance, AFieldOfAnUnknownTypeCodeIsReadAsItsBytes) {
    struct Case {
        const char* what;
        std::uint8_t code;
        int size;
        std::string stored;  // the first record's bytes; the second record's are all zero
        const char* warning;
    };
    const Case cases[] = {
        {"six bytes", 0x1F, 6, std::string("\x01\x00\xFFzq\x7F", 6),
         "T.DB: the field Odd has the type code 0x1F of 6 bytes, which no reader here knows"},
        {"one byte", 0x42, 1, "\x80", "the type code 0x42 of 1 bytes"},
        {"no bytes", 0xFE, 0, "", "the type code 0xFE of 0 bytes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testkit::TempDir dir("paradox");
        testkit::PxTableSpec spec;
        spec.key_fields = 1;
        spec.fields = {
            {"Id", paradox::kLong}, {"Odd", c.code, c.size}, {"Name", paradox::kAlpha, 8}};
        testkit::WriteParadoxTable(dir / "T.DB", spec,
                                   {{PxCell::Int(1), PxCell::Text(c.stored), PxCell::Text("after")},
                                    {PxCell::Int(2), PxCell::Null(), PxCell::Text("blank")}});
        auto t = Open(dir / "T.DB");
        ASSERT_EQ(t->FieldCount(), 3);
        EXPECT_EQ(t->Fields()[1].Type, ftBytes);
        // The width comes from the table as it stands, since the code says nothing about how long
        // the field is.
        EXPECT_EQ(t->Fields()[1].Size, c.size);
        ASSERT_EQ(t->Warnings().size(), 1u);
        EXPECT_NE(t->Warnings()[0].text.find(c.warning), std::string::npos)
            << t->Warnings()[0].text;
        // The bytes are handed over whole, so the warning must not be marked as a loss.
        EXPECT_FALSE(t->Warnings()[0].data_loss);
        t->First();
        // A field without bytes has nothing that could differ from zero, so it is null in the
        // first record too.
        if (c.size == 0) {
            EXPECT_TRUE(t->GetValue(1).IsNull());
        } else {
            EXPECT_EQ(t->GetValue(1).kind, Value::Kind::Binary);
            EXPECT_EQ(t->GetValue(1).text, c.stored);
            EXPECT_EQ(t->Binary(1), c.stored);
        }
        EXPECT_EQ(t->AsText(2), "after");  // the fields after it are where they were
        // In the second record the bytes are all zero, which must read as null by both ways of
        // asking, with the name after it still in place.
        t->Next();
        EXPECT_TRUE(t->IsNull(1));
        EXPECT_TRUE(t->GetValue(1).IsNull());
        EXPECT_EQ(t->AsText(2), "blank");
    }
}

}  // namespace
}  // namespace dorvask::source
