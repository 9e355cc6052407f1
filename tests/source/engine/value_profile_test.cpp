// The values read before the structure: a large table is read in two parts at once, and what
// it tells is what one reading from the first record to the last tells.

#include <gtest/gtest.h>

#include "source/desktop_engine.h"
#include "source/paradox/px_format.h"
#include "source/value_profile.h"
#include "testkit/fixtures.h"
#include "testkit/paradox_writer.h"

namespace dorvask::source {
namespace {

namespace fs = std::filesystem;
namespace px = paradox;
using testkit::PxCell;

constexpr int kRecords = 150001;  // read in two parts

// Record n (from 1): its money widest at `wide_at`, a time of no day at each of `damaged`,
// a character code page 1252 lacks at `replaced`.
void WriteTable(const fs::path& dir, int wide_at, std::vector<int> damaged,
                std::vector<int> replaced) {
    testkit::PxTableSpec spec;
    spec.key_fields = 1;
    spec.block_kib = 4;
    spec.fields = {
        {"ID", px::kLong}, {"NAME", px::kAlpha, 12}, {"PRICE", px::kMoney}, {"AT", px::kTime}};
    testkit::ParadoxWriter writer(dir / "T.DB", spec);
    for (int n = 1; n <= kRecords; ++n) {
        const bool bad = std::find(damaged.begin(), damaged.end(), n) != damaged.end();
        const bool lacks = std::find(replaced.begin(), replaced.end(), n) != replaced.end();
        writer.Add({PxCell::Int(n), PxCell::Text(lacks ? "a\x81z" : "r" + std::to_string(n % 7)),
                    PxCell::Real(n == wide_at ? 123456789.125 : (n % 100) * 0.5),
                    bad ? PxCell::Int(90000000) : PxCell::Time(n % 24, 0, 0)});
    }
    writer.Finish();
}

// The profile of the table read once from its first record to its last.
TableProfile ReadWhole(const fs::path& dir) {
    DesktopEngine engine;
    auto table = engine.OpenTable({SourceId::Kind::Directory, dir.string()}, "T.DB");
    return ProfileTable(*table);
}

TableProfile ReadAsARunDoes(const fs::path& dir) {
    DesktopEngine engine;
    TTableDataList tables;
    tables.Add({"T.DB", "T", true});
    TFieldDataList fields;
    std::vector<TableProfile> profiles =
        ProfileUsedTables(engine, {SourceId::Kind::Directory, dir.string()}, tables, fields);
    EXPECT_EQ(profiles.size(), 1u);
    return profiles.empty() ? TableProfile{} : profiles[0];
}

TEST(ValueProfile, ATableReadInTwoPartsTellsWhatOneReadingTells) {
    struct Case {
        const char* what;
        int wide_at;
        std::vector<int> damaged, replaced;
        const char* first_damage;  // part of the message of the first damaged value
    };
    const Case cases[] = {
        {"everything in the second part",
         kRecords - 3,
         {140000, 150000},
         {149999},
         "record 140000"},
        {"in both parts, the first told first", 2, {70000, 140000}, {5, 145000}, "record 70000"},
        {"nothing damaged", kRecords / 2, {}, {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testkit::TempDir dir("dorvask-profile-parts");
        WriteTable(dir.path(), c.wide_at, c.damaged, c.replaced);
        const TableProfile whole = ReadWhole(dir.path());
        const TableProfile parts = ReadAsARunDoes(dir.path());
        ASSERT_TRUE(parts.error.empty()) << parts.error;
        EXPECT_EQ(parts.records, kRecords);
        EXPECT_EQ(parts.records, whole.records);
        EXPECT_EQ(parts.damaged_records, whole.damaged_records);
        EXPECT_EQ(parts.replaced_characters, static_cast<std::int64_t>(c.replaced.size()));
        EXPECT_EQ(parts.replaced_characters, whole.replaced_characters);
        ASSERT_EQ(parts.fields.size(), whole.fields.size());
        for (std::size_t i = 0; i < whole.fields.size(); ++i) {
            SCOPED_TRACE(i);
            const FieldProfile &p = parts.fields[i], &w = whole.fields[i];
            EXPECT_EQ(p.whole, w.whole);
            EXPECT_EQ(p.places, w.places);
            EXPECT_EQ(p.digits, w.digits);
            EXPECT_EQ(p.by_places, w.by_places);
            EXPECT_EQ(p.numbers, w.numbers);
            EXPECT_EQ(p.long_numbers, w.long_numbers);
            EXPECT_EQ(p.longest, w.longest);
            EXPECT_EQ(p.damaged, w.damaged);
            EXPECT_EQ(p.first_damage, w.first_damage);
        }
        EXPECT_EQ(parts.fields[2].whole, 9);  // the widest money value, wherever it lies
        EXPECT_EQ(parts.fields[3].damaged, static_cast<std::int64_t>(c.damaged.size()));
        EXPECT_NE(parts.fields[3].first_damage.find(c.first_damage), std::string::npos)
            << parts.fields[3].first_damage;
    }
}

}  // namespace
}  // namespace dorvask::source
