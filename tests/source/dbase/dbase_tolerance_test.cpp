// dBase and FoxPro tables that lack a part open and give what they hold: a table without its
// memo file, a table without fields, names with control characters.

#include <gtest/gtest.h>

#include <functional>

#include "model/text.h"
#include "source/dbase/dbase_table.h"
#include "testkit/dbase_writer.h"
#include "testkit/fixtures.h"

namespace dorvask::source {
namespace {

namespace fs = std::filesystem;

// Each test makes a table that lacks something or contradicts itself, opens it, and checks both
// the values it gives and the warnings it leaves. Most start from a sound table made by DbfWriter
// and then delete the memo file or change single bytes; the table without fields is put together
// by hand. Warnings name the table first, and their data_loss flag tells lost values from a fault
// that was read round. This first test also covers the two ways to treat lost memos, chosen by
// SetMissingMemosNull: raise an error, or read null and count.
TEST(DbaseTolerance, MissingMemoFileStopsOrReadsNullAndCounts) {
    struct Case {
        // The version decides the kind of memo file the writer makes: .dbt for 0x83 and 0x8B, .fpt
        // for 0xF5.
        std::uint8_t version;
        const char* memo;  // the file removed
    };
    for (Case c : {Case{0x83, "notes.dbt"}, Case{0x8B, "notes.dbt"}, Case{0xF5, "notes.fpt"}}) {
        SCOPED_TRACE(c.memo);
        testkit::TempDir dir;
        testkit::DbfWriter w(
            {c.version, 0, 0, {{"ID", 'N', 4}, {"NOTE", 'M', 10}, {"MORE", 'M', 10}}});
        // std::nullopt stores no memo. The three records hold 1, 0 and 2 memos, which makes the 3
        // lost values counted at the end.
        w.Add({"1", "first memo", std::nullopt});
        w.Add({"2", std::nullopt, std::nullopt});
        w.Add({"3", "third", "more"});
        fs::path table = w.Write(dir / "notes.dbf");
        // remove returns false when there was nothing to delete, so this also proves that the
        // writer had made a memo file of that name.
        ASSERT_TRUE(fs::remove(dir / c.memo));
        for (bool null_mode : {false, true}) {
            auto t = OpenDbaseTable(table, {});
            // The loss is known right after opening, before a memo is read, so a caller can still
            // choose how to treat it.
            auto missing = t->MissingMemo();
            ASSERT_TRUE(missing.has_value());
            EXPECT_NE(missing->file.find(c.memo), std::string::npos) << missing->file;
            // Positions count from 0: ID is 0, and both memo fields are listed.
            EXPECT_EQ(missing->fields, (std::vector<int>{1, 2}));
            ASSERT_EQ(t->Warnings().size(), 1u);
            EXPECT_TRUE(t->Warnings()[0].data_loss);
            EXPECT_NE(t->Warnings()[0].text.find("notes.dbf: the memo file"), std::string::npos);
            t->SetMissingMemosNull(null_mode);
            t->First();
            EXPECT_EQ(t->AsText(0), "1");
            if (!null_mode) {
                try {
                    t->GetValue(1);
                    ADD_FAILURE() << "a memo of the missing file was read";
                } catch (const SourceError& e) {
                    std::string m = e.what();
                    EXPECT_NE(m.find(c.memo), std::string::npos) << m;
                    // One error names every memo field concerned, not just the one being read,
                    // together with the option that reads them as null.
                    EXPECT_NE(m.find("NOTE, MORE"), std::string::npos) << m;
                    EXPECT_NE(m.find("--missing-memos=null"), std::string::npos) << m;
                }
                // The count below belongs to the null mode alone.
                continue;
            }
            int rows = 0;
            for (t->First(); !t->Eof(); t->Next(), ++rows) {
                EXPECT_TRUE(t->GetValue(1).IsNull());
                EXPECT_TRUE(t->GetValue(2).IsNull());
                // Binary must follow the same mode as GetValue and give an empty string instead of
                // raising.
                EXPECT_EQ(t->Binary(1), "");
            }
            EXPECT_EQ(rows, 3);
            EXPECT_EQ(t->LostMemoValues(), 3);  // read twice, counted once
        }
    }
}

// Headers that disagree with themselves or with their file: the table opens, every record
// the file holds reads as it was written, and a warning says what was wrong.
TEST(DbaseTolerance, HeaderFaultsAreWarnings) {
    // Header numbers are stored low byte first: put16(b, 10, 4) writes 4 and then 0. The value
    // must fit in 16 bits.
    auto put16 = [](std::string& b, std::size_t at, unsigned v) {
        b[at] = static_cast<char>(v & 0xFF);
        b[at + 1] = static_cast<char>(v >> 8);
    };
    // The casts keep bytes above 0x7F from turning negative. For version 0x03 with three fields
    // the length is 32 + 3 * 32 + 1 = 129, so the list's end mark is at 128.
    auto header_length = [](const std::string& b) {
        return static_cast<std::size_t>(static_cast<unsigned char>(b[8]) |
                                        static_cast<unsigned char>(b[9]) << 8);
    };
    struct Case {
        const char* what;
        std::uint8_t version;
        // Changes the bytes of a sound table in place, and may shorten them.
        std::function<void(std::string&)> damage;
        std::vector<std::string> names;  // the values of NAME read
        const char* warning;
        bool data_loss;
    };
    const std::vector<std::string> all = {"one", "two", "three"};
    // Field descriptors take 32 bytes each after a 32-byte header: the third, PAD, starts at 96
    // and the end mark follows at 128. Bytes 4, 8 and 10 begin the record count, header length and
    // record length.
    const Case cases[] = {
        {"record length shorter than the fields", 0x03, [&](std::string& b) { put16(b, 10, 4); },
         all, "the header gives records of 4 bytes, the fields need 14", false},
        {"record length 0", 0x03, [&](std::string& b) { put16(b, 10, 0); }, all,
         "the header gives records of 0 bytes, the fields need 14", false},
        {"record length longer than the fields", 0x03,
         // The last field's descriptor becomes the list's end: its bytes stay in the record.
         [&](std::string& b) { b[32 + 2 * 32] = '\x0D'; }, all,
         "the records are 14 bytes long, the fields fill 11", false},
        {"field list ended by 0x00", 0x03, [&](std::string& b) { b[header_length(b) - 1] = '\0'; },
         all, "the field list ends by a 0x00 byte", false},
        {"field list without its mark", 0x30, [&](std::string& b) { b[32 + 3 * 32] = 'A'; }, all,
         "the field list ends where its fields fill the record", false},
        {"record count beyond the file",
         0x03,
         [&](std::string& b) { b.resize(b.size() - 10); },
         {"one", "two"},
         "the header counts 3 records, the file holds 2 whole records",
         true},
        {"record count behind the file", 0x03, [&](std::string& b) { b[4] = 1; }, all,
         "the header counts 1 records, the file holds 2 more after them", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testkit::TempDir dir;
        // A record is the deletion flag and the fields: 1 + 8 + 2 + 3 = 14 bytes, or 11 without
        // PAD. Three records take 42 bytes, so cutting 10 off the file leaves two whole ones.
        testkit::DbfWriter w(
            {c.version, 0, 0, {{"NAME", 'C', 8}, {"QTY", 'N', 2}, {"PAD", 'C', 3}}});
        w.Add({"one", "1", "a"});
        w.Add({"two", "2", "b"});
        w.Add({"three", "3", "c"});
        fs::path table = w.Write(dir / "t.dbf");
        std::string bytes = testkit::ReadFile(table);
        c.damage(bytes);
        testkit::WriteFile(table, bytes);
        auto t = OpenDbaseTable(table, {});
        std::vector<std::string> names;
        for (t->First(); !t->Eof(); t->Next())
            names.push_back(t->AsText(0));
        EXPECT_EQ(names, c.names);
        // front() on an empty list is undefined, so the test must stop here if there is no
        // warning.
        ASSERT_FALSE(t->Warnings().empty());
        // Only the first warning is compared; further ones are allowed.
        const SourceWarning warning = t->Warnings().front();
        EXPECT_NE(warning.text.find(std::string("t.dbf: ") + c.warning), std::string::npos)
            << warning.text;
        EXPECT_EQ(warning.data_loss, c.data_loss);
    }
}

TEST(DbaseTolerance, TableWithoutFieldsOpensEmpty) {
    testkit::TempDir dir;
    // A header, its terminator and one record of nothing but the deletion flag.
    std::string bytes(32, '\0');
    bytes[0] = 0x03;
    bytes[4] = 1;   // one record
    bytes[8] = 33;  // header length
    bytes[10] = 1;  // record length
    bytes += '\x0D';
    // A blank flag marks a record that is not deleted, so it has to be counted as a row although
    // it has no values.
    bytes += ' ';
    testkit::WriteFile(dir / "empty.dbf", bytes);
    auto t = OpenDbaseTable(dir / "empty.dbf", {});
    EXPECT_EQ(t->FieldCount(), 0);
    EXPECT_EQ(t->RecordCount(), 1);
    int rows = 0;
    for (t->First(); !t->Eof(); t->Next())
        ++rows;
    EXPECT_EQ(rows, 1);
    ASSERT_EQ(t->Warnings().size(), 1u);
    EXPECT_NE(t->Warnings()[0].text.find("empty.dbf: the table has no fields"), std::string::npos);
}

TEST(DbaseTolerance, ControlCharactersInNamesAreReplacedAndEscaped) {
    testkit::TempDir dir;
    // A line feed and an escape are control characters, a quotation mark is not. So two of the
    // three names change, and two warnings are expected.
    testkit::DbfWriter w({0x03, 0, 0, {{"A\nB", 'C', 4}, {"C\"D", 'C', 4}, {"E\x1B", 'N', 3}}});
    // "1z" is no number, which makes the last field raise an error that has to name it.
    w.Add({"x", "y", "1z"});
    fs::path table = w.Write(dir / "names.dbf");
    auto t = OpenDbaseTable(table, {});
    std::vector<std::string> names;
    for (const FieldDef& f : t->Fields())
        names.push_back(f.Name);
    EXPECT_EQ(names, (std::vector<std::string>{"A_B", "C\"D", "E_"}));
    ASSERT_EQ(t->Warnings().size(), 2u);
    // The stored name is shown with its line feed written as \x0A, so the warning stays on one
    // line and the original can still be recognised.
    EXPECT_EQ(t->Warnings()[0].text,
              "names.dbf: the field name \"A\\x0AB\" holds control characters; it is read as A_B");
    t->First();
    try {
        t->GetValue(2);
        ADD_FAILURE() << "\"1z\" read as a number";
    } catch (const SourceError& e) {
        std::string m = e.what();
        // The raw escape byte must not reach the message. The error gives the stored name in
        // escaped form, not the replaced E_.
        EXPECT_EQ(m.find('\x1B'), std::string::npos) << m;
        EXPECT_NE(m.find("field E\\x1B"), std::string::npos) << m;
    }
}

}  // namespace
}  // namespace dorvask::source
