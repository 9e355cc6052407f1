// Damaged Paradox files: every read either succeeds or raises SourceError naming the file;
// never a crash, a hang or a read out of bounds (this suite runs under the sanitizers).

#include <gtest/gtest.h>

#include <random>

#include "paradox_test_util.h"
#include "source/paradox/px_format.h"
#include "testkit/paradox_writer.h"

namespace dorvask::source {
namespace {

using namespace paradox_test;
namespace fs = std::filesystem;

enum class Outcome { Read, Refused };

// Opens the table and reads every value of every record; a SourceError is a refusal, whose
// message must name a file of the table.
Outcome OpenAndReadAll(const fs::path& file, const std::string& stem) {
    try {
        auto t = Open(file);
        for (t->First(); !t->Eof(); t->Next()) {
            for (int i = 0; i < t->FieldCount(); ++i) {
                t->GetValue(i);
                t->Binary(i);
            }
        }
        return Outcome::Read;
    } catch (const SourceError& e) {
        std::string message = e.what();
        EXPECT_NE(text::UpperLatin(message).find(text::UpperLatin(stem)), std::string::npos)
            << message;
        return Outcome::Refused;
    } catch (const std::exception& e) {
        ADD_FAILURE() << "not a SourceError: " << e.what();
        return Outcome::Refused;
    }
}

void CopyTable(const fs::path& from_dir, const std::string& stem, const fs::path& to_dir) {
    for (const auto& entry : fs::directory_iterator(from_dir)) {
        if (text::EqualIgnoringLatinCase(entry.path().stem().string(), stem)) {
            fs::copy_file(entry.path(), to_dir / entry.path().filename(),
                          fs::copy_options::overwrite_existing);
            fs::permissions(to_dir / entry.path().filename(), fs::perms::owner_write,
                            fs::perm_options::add);
        }
    }
}

TEST(ParadoxDamage, TruncatedTablesAndBlobFiles) {
    DORVASK_REQUIRE_FIXTURES();
    struct Case {
        const char* dir;
        const char* stem;
        const char* damaged;  // the file cut short
        bool beside;  // an index or validity file, left out with a warning: the table always reads
    };
    for (Case c :
         {Case{"db", "CUSTOMER", "CUSTOMER.DB", false},
          Case{"db", "CUSTOMER", "CUSTOMER.MB", false},
          Case{"db", "CUSTOMER", "CUSTOMER.X06", true}, Case{"fields", "bcd", "bcd.db", false},
          Case{"fields", "date35", "date35.db", false}, Case{"fields", "memo", "memo.mb", false},
          Case{"fields", "logical", "logical.val", true},
          Case{"db", "AREACODES", "AREACODES.XG0", true}}) {
        SCOPED_TRACE(c.damaged);
        testkit::TempDir dir("paradox");
        CopyTable(Fixture(c.dir), c.stem, dir.path());
        std::string whole = testkit::ReadFile(dir / c.damaged);
        ASSERT_FALSE(whole.empty());
        fs::path table = dir / (std::string(c.stem) + (c.dir == std::string("db") ? ".DB" : ".db"));
        int refused = 0;
        for (std::size_t length = 0; length < whole.size(); length += length < 0x900 ? 5 : 97) {
            testkit::WriteFile(dir / c.damaged, whole.substr(0, length));
            if (OpenAndReadAll(table, c.stem) == Outcome::Refused) ++refused;
        }
        if (c.beside)
            EXPECT_EQ(refused, 0);
        else
            EXPECT_GT(refused, 0);
    }
}

TEST(ParadoxDamage, MissingBlobFileFailsOnlyForBlobValues) {
    DORVASK_REQUIRE_FIXTURES();
    testkit::TempDir dir("paradox");
    CopyTable(Fixture("db"), "CUSTOMER", dir.path());
    fs::remove(dir / "CUSTOMER.MB");
    auto t = Open(dir / "CUSTOMER.DB");
    t->First();
    EXPECT_EQ(t->AsText(8), "Small comment (less 100 symbols)");  // kept in the leader
    t->Next();
    EXPECT_EQ(t->AsText(1), "Frank");
    try {
        t->GetValue(8);
        FAIL() << "a memo in the missing blob file was read";
    } catch (const SourceError& e) {
        EXPECT_NE(std::string(e.what()).find("CUSTOMER.MB"), std::string::npos) << e.what();
    }
    int read = 0;
    for (t->First(); !t->Eof(); t->Next())
        read += t->GetValue(9).IsNull() ? 0 : 1;
    EXPECT_EQ(read, 20);
}

// A small valid table to damage byte by byte.
fs::path WriteSample(const fs::path& dir) {
    using namespace paradox;
    testkit::PxTableSpec spec;
    spec.key_fields = 1;
    spec.block_kib = 1;
    spec.records_per_block = 4;
    spec.fields = {{"Id", kLong}, {"Name", kAlpha, 12}, {"Amount", kBcd, 2}, {"Note", kMemo, 12}};
    std::vector<std::vector<testkit::PxCell>> rows;
    for (int i = 0; i < 20; ++i) {
        rows.push_back({testkit::PxCell::Int(i), testkit::PxCell::Text("name " + std::to_string(i)),
                        testkit::PxCell::Decimal(std::to_string(i) + ".25"),
                        testkit::PxCell::Text(std::string(static_cast<std::size_t>(i * 40), 'm'))});
    }
    testkit::WriteParadoxTable(dir / "SAMPLE.DB", spec, rows);
    return dir / "SAMPLE.DB";
}

TEST(ParadoxDamage, EveryHeaderByteFlipped) {
    testkit::TempDir dir("paradox");
    fs::path table = WriteSample(dir.path());
    std::string whole = testkit::ReadFile(table);
    std::size_t header = paradox::U16(paradox::Bytes(whole) + 2);
    for (std::size_t at = 0; at < 0x200; ++at) {
        for (unsigned char value : {0x00, 0x01, 0x7F, 0x80, 0xFF}) {
            std::string damaged = whole;
            damaged[at] = static_cast<char>(value);
            testkit::WriteFile(table, damaged);
            OpenAndReadAll(table, "SAMPLE");
        }
    }
    // Block headers: next block, previous block and the last record's offset.
    for (std::size_t block = 0; header + block * 1024 < whole.size(); ++block) {
        for (std::size_t at = 0; at < 6; ++at) {
            for (unsigned char value : {0x00, 0x02, 0x7F, 0xFF}) {
                std::string damaged = whole;
                damaged[header + block * 1024 + at] = static_cast<char>(value);
                testkit::WriteFile(table, damaged);
                OpenAndReadAll(table, "SAMPLE");
            }
        }
    }
}

TEST(ParadoxDamage, ChosenDamageIsRefusedWithItsCause) {
    testkit::TempDir dir("paradox");
    fs::path table = WriteSample(dir.path());
    const std::string whole = testkit::ReadFile(table);
    struct Case {
        const char* what;
        std::size_t at;
        std::string bytes;
        const char* message;
    };
    for (const Case& c : {Case{"record size", 0x00, std::string("\x20\x00", 2), "record size"},
                          Case{"header size", 0x02, std::string("\xFF\xFF", 2), "header size"},
                          Case{"block size code", 0x05, std::string(1, '\0'), "block size"},
                          Case{"version", 0x39, std::string(1, '\x2A'), "version"},
                          Case{"field count", 0x21, std::string("\0\0", 2), "field count"},
                          // A type code no reader knows is read as bytes; claiming more bytes than
                          // the record holds for them is damage.
                          Case{"field type", 0x78, std::string("\x42\x09", 2), "record size"}}) {
        SCOPED_TRACE(c.what);
        std::string damaged = whole;
        damaged.replace(c.at, c.bytes.size(), c.bytes);
        testkit::WriteFile(table, damaged);
        try {
            auto t = Open(table);
            for (t->First(); !t->Eof(); t->Next())
                t->GetValue(0);
            ADD_FAILURE() << "damage not noticed";
        } catch (const SourceError& e) {
            std::string message = e.what();
            EXPECT_NE(message.find("SAMPLE.DB"), std::string::npos) << message;
            EXPECT_NE(message.find(c.message), std::string::npos) << message;
        }
    }
}

TEST(ParadoxDamage, RandomBytes) {
    testkit::TempDir dir("paradox");
    std::mt19937 random(20240301);
    auto bytes = [&](std::size_t n) {
        std::string s(n, '\0');
        for (char& ch : s)
            ch = static_cast<char>(random() & 0xFF);
        return s;
    };
    fs::path table = WriteSample(dir.path());
    const std::string sample = testkit::ReadFile(table);
    const std::string blobs = testkit::ReadFile(dir / "SAMPLE.MB");
    std::size_t header = paradox::U16(paradox::Bytes(sample) + 2);
    for (int round = 0; round < 300; ++round) {
        std::string db;
        switch (round % 3) {
            case 0:
                db = bytes(random() % 9000);
                break;  // nothing of a table
            case 1:
                db = sample.substr(0, 0x78) + bytes(sample.size() - 0x78);
                break;
            default:
                db = sample.substr(0, header) + bytes(sample.size() - header);
                break;
        }
        testkit::WriteFile(table, db);
        testkit::WriteFile(dir / "SAMPLE.MB", round % 2 ? blobs : bytes(blobs.size()));
        OpenAndReadAll(table, "SAMPLE");
    }
}

}  // namespace
}  // namespace dorvask::source
