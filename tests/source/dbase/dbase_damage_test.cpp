// Damaged tables: cut short, with header fields changed, random bytes, broken memo files. A
// reader may refuse them, but only with a SourceError naming the file, never by crashing,
// hanging or reading outside its buffers (the sanitizer build runs these).

#include <gtest/gtest.h>

#include <random>

#include "source/dbase/dbase_table.h"
#include "testkit/dbase_writer.h"
#include "testkit/fixtures.h"

namespace dorvask::source {
namespace {

namespace fs = std::filesystem;

// Opens and reads every value; true when it all worked, false on a SourceError that names
// the file. Any other exception fails the test.
bool ReadsWhole(const fs::path& file) {
    try {
        auto t = OpenDbaseTable(file, {});
        t->RecordCount();
        t->Indexes();
        for (t->First(); !t->Eof(); t->Next()) {
            for (int i = 0; i < t->FieldCount(); ++i) {
                t->GetValue(i);
                t->Binary(i);
            }
        }
        return true;
    } catch (const SourceError& e) {
        std::string m = e.what();
        EXPECT_TRUE(m.find(file.stem().string()) != std::string::npos) << m;
        return false;
    }
}

void Put16(std::string& s, std::size_t at, std::uint32_t v) {
    s[at] = static_cast<char>(v & 0xFF);
    s[at + 1] = static_cast<char>(v >> 8);
}

std::string SampleTable(const testkit::TempDir& dir, std::string& memo) {
    testkit::DbfWriter w(
        {0x83, 0x26, 0, {{"NAME", 'C', 12}, {"QTY", 'N', 5}, {"DAY", 'D', 8}, {"NOTE", 'M', 10}}});
    w.Add({"first", "1", "20240101", "a memo"});
    w.Add({"second", "22", "20240202", std::string(700, 'm')});
    w.Write(dir / "sample.dbf");
    memo = testkit::ReadFile(dir / "sample.dbt");
    return testkit::ReadFile(dir / "sample.dbf");
}

TEST(DbaseDamage, EveryTruncationOfEveryFixtureFailsCleanly) {
    DORVASK_REQUIRE_FIXTURES();
    testkit::TempDir dir;
    for (const auto& entry : fs::directory_iterator(testkit::FixturesDir() / "dbase")) {
        std::string ext = entry.path().extension().string();
        if (ext != ".dbf") continue;
        SCOPED_TRACE(entry.path().filename().string());
        std::string bytes = testkit::ReadFile(entry.path());
        fs::path copy = dir / entry.path().filename();
        for (const char* memo_ext : {".dbt", ".fpt"}) {
            fs::path memo = fs::path(entry.path()).replace_extension(memo_ext);
            if (fs::exists(memo))
                fs::copy_file(memo, fs::path(copy).replace_extension(memo_ext),
                              fs::copy_options::overwrite_existing);
        }
        // Every length inside the first header fields and around the end of the header,
        // then lengths spread over the rest.
        std::size_t header = bytes.size() > 10 ? static_cast<unsigned char>(bytes[8]) |
                                                     (static_cast<unsigned char>(bytes[9]) << 8)
                                               : 0;
        std::vector<std::size_t> cuts;
        for (std::size_t cut = 0; cut < 40; ++cut)
            cuts.push_back(cut);
        for (std::size_t cut = header > 3 ? header - 3 : 0; cut < header + 3; ++cut)
            cuts.push_back(cut);
        for (std::size_t k = 1; k < 60; ++k)
            cuts.push_back(bytes.size() * k / 60);
        for (std::size_t cut : cuts) {
            if (cut >= bytes.size()) continue;
            testkit::WriteFile(copy, bytes.substr(0, cut));
            ReadsWhole(copy);
        }
    }
}

TEST(DbaseDamage, TruncatedMemoFilesFailOnTheMemo) {
    testkit::TempDir dir;
    std::string memo;
    SampleTable(dir, memo);
    for (std::size_t cut = 0; cut < memo.size(); cut += 37) {
        testkit::WriteFile(dir / "sample.dbt", memo.substr(0, cut));
        ReadsWhole(dir / "sample.dbf");
    }
}

// A header that cannot describe the table is refused; one that disagrees with itself or the
// file in a way that can be read round opens with a warning, its damaged values raising
// ValueError alone.
TEST(DbaseDamage, WrongHeaderFieldsAreRefusedOrReadWithAWarning) {
    testkit::TempDir dir;
    std::string memo;
    const std::string good = SampleTable(dir, memo);
    fs::path file = dir / "sample.dbf";
    struct Change {
        const char* what;
        std::size_t at;
        std::uint32_t value;
        bool word;
        bool refused;
    };
    const Change changes[] = {
        {"unknown version", 0, 0x7F, false, true},
        {"record count too large", 4, 0xFFFF, true, false},
        {"header length 0", 8, 0, true, true},
        {"header length past the end", 8, 0xFFFF, true, true},
        {"header length inside the fields", 8, 40, true, true},
        {"record length 0", 10, 0, true, false},  // read with the fields' length
        {"record length shorter than the fields", 10, 10, true, false},
        {"record length huge", 10, 0xFFFF, true, false},
        {"field type unknown", 32 + 11, 'X', false, false},
        {"field length 0", 32 + 16, 0, false, false},
        {"terminator missing", 32 + 4 * 32, 'A', false, false},
    };
    for (const Change& c : changes) {
        SCOPED_TRACE(c.what);
        std::string bytes = good;
        if (c.word)
            Put16(bytes, c.at, c.value);
        else
            bytes[c.at] = static_cast<char>(c.value);
        testkit::WriteFile(file, bytes);
        if (c.refused) {
            EXPECT_FALSE(ReadsWhole(file));
            continue;
        }
        auto t = OpenDbaseTable(file, {});
        EXPECT_FALSE(t->Warnings().empty());
        for (t->First(); !t->Eof(); t->Next()) {
            for (int i = 0; i < t->FieldCount(); ++i) {
                try {
                    t->GetValue(i);
                } catch (const ValueError&) {
                    // the shifted bytes of a damaged header: that value alone
                }
            }
        }
    }
    testkit::WriteFile(file, good);
    EXPECT_TRUE(ReadsWhole(file));
}

TEST(DbaseDamage, BrokenMemoPointersAndLengths) {
    testkit::TempDir dir;
    std::string memo;
    std::string table = SampleTable(dir, memo);
    fs::path file = dir / "sample.dbf";
    std::size_t header =
        static_cast<unsigned char>(table[8]) | (static_cast<unsigned char>(table[9]) << 8);
    std::size_t memo_at = header + 1 + 12 + 5 + 8;
    for (const char* pointer : {"9999999999", "     12x45", "         0", "4294967296"}) {
        SCOPED_TRACE(pointer);
        std::string bytes = table;
        bytes.replace(memo_at, 10, pointer);
        testkit::WriteFile(file, bytes);
        ReadsWhole(file);
    }
    // A dBase IV memo whose length runs past the file.
    testkit::DbfWriter w({0x8B, 0, 0, {{"NOTE", 'M', 10}}});
    w.Add({"hello"});
    w.Write(dir / "four.dbf");
    std::string dbt = testkit::ReadFile(dir / "four.dbt");
    dbt[512 + 6] = '\x7F';
    testkit::WriteFile(dir / "four.dbt", dbt);
    EXPECT_FALSE(ReadsWhole(dir / "four.dbf"));
    // An FPT memo that claims four gigabytes.
    testkit::DbfWriter fox({0xF5, 0, 0, {{"NOTE", 'M', 10}}});
    fox.Add({"hello"});
    fox.Write(dir / "fox.dbf");
    std::string fpt = testkit::ReadFile(dir / "fox.fpt");
    for (int i = 4; i < 8; ++i)
        fpt[512 + static_cast<std::size_t>(i)] = '\xFF';
    testkit::WriteFile(dir / "fox.fpt", fpt);
    EXPECT_FALSE(ReadsWhole(dir / "fox.dbf"));
}

TEST(DbaseDamage, RandomBytesAndRandomlyFlippedTables) {
    testkit::TempDir dir;
    std::string memo;
    const std::string good = SampleTable(dir, memo);
    std::mt19937 random(20240301);
    fs::path file = dir / "sample.dbf";
    for (int round = 0; round < 300; ++round) {
        std::string bytes;
        if (round % 3 == 0) {
            bytes.resize(random() % 2000);
            for (char& c : bytes)
                c = static_cast<char>(random());
            // Plausible version bytes get the header past its first check.
            if (!bytes.empty() && round % 2 == 0)
                bytes[0] = static_cast<char>(round % 6 == 0 ? 0x03 : 0x30);
        } else {
            bytes = good;
            for (int k = 0; k < 1 + round % 4; ++k)
                bytes[random() % bytes.size()] = static_cast<char>(random());
        }
        testkit::WriteFile(file, bytes);
        ReadsWhole(file);
    }
}

}  // namespace
}  // namespace dorvask::source
