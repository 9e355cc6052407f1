// dorvask-cli migrate of money and BCD values that need more than the classic types: derived
// types widen to hold them, and a value no column can hold arrives rounded and listed.

#include <gtest/gtest.h>

#include <map>

#include "migrate_support.h"
#include "source/paradox/px_format.h"
#include "testkit/fixtures.h"
#include "testkit/paradox_writer.h"

namespace dorvask {
namespace {

using namespace clitest;
namespace px = source::paradox;
using testkit::PxCell;

// One migrate run and what it must leave. The three lists of values run in parallel: record i
// takes prices[i], amounts[i] and fines[i], so all three need the same length.
struct ValuesCase {
    const char* what;
    std::vector<PxCell> prices;        // money values, one per record
    std::vector<std::string> amounts;  // BCD values of 2 places
    std::vector<std::string> fines;    // BCD values of 10 places
    // The exit status of migrate: 0 when every value fits its column, 1 when one had to be
    // rounded.
    int status;
    const char* price_type;  // "precision,scale" of each column as created
    const char* amount_type;
    const char* fine_type;
    // Texts in the order of the records, with as many places as the created column has: 2 beside
    // 1.23456 in a column of 4 places reads "2.0000".
    std::vector<std::string> stored_prices;
    std::vector<std::string> stored_fines;
    // Each line must occur in the program's output, and their number must be the count the summary
    // gives.
    std::vector<std::string> listed;  // what the summary lists as rounded
};

// Reads the type of a column of table T from Firebird's system tables. A scale is stored there as
// a negative power of ten, so 0 minus it gives the places: -2 becomes 2. A precision of null
// becomes 0, which is why a double reads "0,0,27".
std::string ColumnType(const std::string& database, const char* column) {
    const std::vector<std::string> type = SelectColumn(
        database,
        "SELECT COALESCE(f.RDB$FIELD_PRECISION, 0) || ',' || (0 - f.RDB$FIELD_SCALE) || ',' || "
        "f.RDB$FIELD_TYPE FROM RDB$RELATION_FIELDS r JOIN RDB$FIELDS f ON f.RDB$FIELD_NAME = "
        "r.RDB$FIELD_SOURCE WHERE r.RDB$RELATION_NAME = 'T' AND r.RDB$FIELD_NAME = '" +
            std::string(column) + "'");
    // A column that does not exist gives no row. The empty text then fails the comparison in the
    // test, where front() on an empty vector would be undefined.
    return type.empty() ? "" : type.front();
}

TEST(MigrateValues, DerivedTypesHoldEveryValueAndWhatNoTypeHoldsArrivesRoundedAndListed) {
    // A column's type as "precision,scale,storage": storage 8 is a 32-bit number, 16 a 64-bit
    // one, 27 a double.
    const ValuesCase cases[] = {
        {"values that fit keep the classic types",
         {PxCell::Real(12.34), PxCell::Real(100)},
         {"1.50", "-7.25"},
         {"1.5", "0.25"},
         0,
         "9,2,8",
         "9,2,8",
         "0,0,27",
         {"12.34", "100.00"},
         {"1.5", "0.25"},
         {}},
        {"a money value of 8 digits and one of 3 places widen the column, losing nothing",
         {PxCell::Real(49999999.00), PxCell::Real(12.582)},
         {"123456789012.50", "1.00"},
         {"1.5", "2"},
         0,
         "18,3,16",
         "18,2,16",
         "0,0,27",
         {"49999999.000", "12.582"},
         {"1.5", "2"},
         {}},
        {"money past 4 places and a BCD past 18 digits arrive rounded and are listed",
         {PxCell::Real(1.23456), PxCell::Real(2)},
         {"1.00", "2.00"},
         {"12345678901.1234567890", "1"},
         1,
         "9,4,8",
         "9,2,8",
         "18,7,16",
         {"1.2346", "2.0000"},
         {"12345678901.1234568", "1.0000000"},
         {"field PRICE: 1.23456 stored as 1.2346",
          "field FINE: 12345678901.123456789 stored as 12345678901.1234568"}},
    };
    // Each case has a folder of its own, so its database is created anew and no column type is
    // left over from the case before.
    for (const ValuesCase& c : cases) {
        SCOPED_TRACE(c.what);
        MigrateRun run;
        testkit::PxTableSpec spec;
        // The number after a BCD type is its places: 2 for AMOUNT, 10 for FINE. It has to agree
        // with the values in the cases.
        spec.fields = {{"ID", px::kLong},
                       {"PRICE", px::kMoney},
                       {"AMOUNT", px::kBcd, 2},
                       {"FINE", px::kBcd, 10}};
        spec.key_fields = 1;
        std::vector<std::vector<PxCell>> records;
        for (std::size_t i = 0; i < c.prices.size(); ++i) {
            // The keys count up from 1 in the order of the lists, so ORDER BY ID below gives the
            // values back in that order. A BCD value is passed as text, since a double could not
            // carry the 21 digits of 12345678901.1234567890.
            records.push_back({PxCell::Int(static_cast<int>(i) + 1), c.prices[i],
                               PxCell::Decimal(c.amounts[i]), PxCell::Decimal(c.fines[i])});
        }
        testkit::WriteParadoxTable(run.src / "T.DB", spec, records);
        const testkit::ProgramResult r = run.Migrate({});
        EXPECT_EQ(r.status, c.status) << r.out << r.err;
        // Each case has two records, and both must be read and inserted: rounding a value never
        // costs its record.
        EXPECT_NE(r.out.find(Row("T.DB", 2, 2)), std::string::npos) << r.out;
        const std::string db = (run.dir / "d.fdb").string();
        // The largest whole part and the most places count together, even when they come from
        // different records: 49999999.00 needs 8 digits, 12.582 needs 3 places, so the column
        // needs 11 digits and becomes 18,3 in place of 9,2.
        EXPECT_EQ(ColumnType(db, "PRICE"), c.price_type);
        EXPECT_EQ(ColumnType(db, "AMOUNT"), c.amount_type);
        // With 18 digits at most, 11 before the point leave 7 places, so 12345678901.123456789 is
        // kept as 12345678901.1234568 in a column of 18,7. The short fines of the other cases
        // leave the column a double.
        EXPECT_EQ(ColumnType(db, "FINE"), c.fine_type);
        EXPECT_EQ(SelectColumn(db, "SELECT PRICE FROM T ORDER BY ID"), c.stored_prices);
        EXPECT_EQ(SelectColumn(db, "SELECT FINE FROM T ORDER BY ID"), c.stored_fines);
        for (const std::string& line : c.listed) {
            EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n" << r.out;
            // The rounded value must also be reported with its record's key in T.TXT, the text
            // file named after the table in the run's folder.
            EXPECT_NE(testkit::ReadFile(run.dir / "T.TXT").find(" Value Rounded with Key: "),
                      std::string::npos);
        }
        // A case that lists nothing ends here. Otherwise the summary's total must match the list:
        // two lines in the third case ask for "2 values rounded to their columns".
        if (!c.listed.empty()) {
            EXPECT_NE(
                r.out.find(std::to_string(c.listed.size()) + " values rounded to their columns"),
                std::string::npos)
                << r.out;
            // verify compares with the source value: a rounded value is a difference.
            const testkit::ProgramResult v = testkit::RunIn(
                run.dir.path(), {kCli, "verify", "--source", run.src.string(), "--database", db,
                                 "--ini", (run.dir / "migrate.ini").string()});
            EXPECT_EQ(v.status, 1) << v.out << v.err;
        }
    }
}

}  // namespace
}  // namespace dorvask

namespace dorvask {
namespace {

using namespace clitest;
namespace fs = std::filesystem;

// Every file under `dir` with its size and time of last change.
std::map<std::string, std::pair<std::uintmax_t, fs::file_time_type>> Snapshot(const fs::path& dir) {
    // Keyed by path, so comparing two snapshots with == finds a file that was added, removed,
    // resized or written again, even with the same bytes, since its time differs then.
    std::map<std::string, std::pair<std::uintmax_t, fs::file_time_type>> files;
    for (const auto& e : fs::recursive_directory_iterator(dir)) {
        if (e.is_regular_file()) files[e.path().string()] = {e.file_size(), e.last_write_time()};
    }
    return files;
}

struct DryRunCase {
    const char* what;
    std::vector<testkit::PxCell> prices;  // money values of T.DB, one per record
    const char* ascii_dates;              // the dates of D.TXT, a line each; empty: no table
    int status;
    // Parts of the output, each looked for by itself, so their order in the output does not
    // matter.
    std::vector<std::string> said;
};

TEST(MigrateDryRun, TellsPerTableWhatTheRunWouldDoAndCostAndWritesNothing) {
    using testkit::PxCell;
    // In the second case 49999999 needs 8 digits and 1.23456 gets the 4 places a column keeps at
    // most, 12 digits together, hence NUMERIC ( 18, 4 ) and one rounded value. In the third,
    // 13/45/1990 is no date whichever part is the month, and the 2 records of D and 1 of T make
    // the 3 of the total.
    const DryRunCase cases[] = {
        {"values that fit",
         {PxCell::Real(12.34), PxCell::Real(7)},
         "",
         0,
         {"T.DB -> T: 2 records, 0 damaged values, 0 values rounded",
          "1 tables: 2 records, 0 damaged values, 0 values rounded, 0 characters replaced; every "
          "record would arrive whole"}},
        {"money that needs wider types, one value past what any column keeps",
         {PxCell::Real(49999999), PxCell::Real(1.23456)},
         "",
         1,
         {"T.DB -> T: 2 records, 0 damaged values, 1 values rounded",
          "widened: PRICE NUMERIC ( 18, 4 ), not DECIMAL ( 9, 2 ): its values need it",
          "rounded: PRICE: 1 value to the nearest value of NUMERIC ( 18, 4 )"}},
        {"a damaged value",
         {PxCell::Real(1)},
         "01/02/1990\n13/45/1990\n",
         1,
         {"D.TXT -> D: 2 records, 1 damaged values, 0 values rounded",
          "2 tables: 3 records, 1 damaged values, 0 values rounded, 0 characters replaced; 1 "
          "tables would lose or change something"}},
    };
    for (const DryRunCase& c : cases) {
        SCOPED_TRACE(c.what);
        MigrateRun run;
        testkit::PxTableSpec spec;
        spec.fields = {{"ID", source::paradox::kLong}, {"PRICE", source::paradox::kMoney}};
        spec.key_fields = 1;
        std::vector<std::vector<PxCell>> records;
        for (std::size_t i = 0; i < c.prices.size(); ++i)
            records.push_back({PxCell::Int(static_cast<int>(i) + 1), c.prices[i]});
        testkit::WriteParadoxTable(run.src / "T.DB", spec, records);
        // Tests the first character: a text without dates ends right there, and the run then has
        // T.DB as its single table.
        if (*c.ascii_dates) {
            // The schema shares its base name with the text file and describes it: one date field
            // BORN of 10 characters.
            testkit::WriteFile(run.src / "D.SCH",
                               "[D]\nFILETYPE=VARYING\nSEPARATOR=,\nField1=BORN,DATE,10,0,0\n");
            testkit::WriteFile(run.src / "D.TXT", c.ascii_dates);
        }
        // Taken once the source is complete and before the program starts; any earlier, the test's
        // own files would count as changes.
        const auto before = Snapshot(run.dir.path());
        // Migrate passes --create as well, so this also shows that a dry run creates no database
        // when asked for one.
        const testkit::ProgramResult r = run.Migrate({"--dry-run"});
        EXPECT_EQ(r.status, c.status) << r.out << r.err;
        for (const std::string& line : c.said)
            EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n" << r.out;
        // No database, script, description or error file; the source as it was.
        EXPECT_EQ(Snapshot(run.dir.path()), before);
    }
}

TEST(MigrateDryRun, OnTheSharedFixturesPrintsEveryTableAndChangesNoFile) {
    DORVASK_REQUIRE_FIXTURES();
    const fs::path fixtures = testkit::FixturesDir();
    // One snapshot of the whole fixtures folder serves all four runs and is compared after the
    // last.
    const auto before = Snapshot(fixtures);
    // The program runs in this empty folder and is given a database path inside it, so a file it
    // wrote by a relative name would show up in the check at the end.
    testkit::TempDir work("dorvask-dry-run");
    for (const char* folder : {"ascii", "dbase", "paradox/db", "paradox/fields"}) {
        SCOPED_TRACE(folder);
        const fs::path source = fixtures / folder;
        const testkit::ProgramResult r =
            testkit::RunIn(work.path(), {kCli, "migrate", "--dry-run", "--source", source.string(),
                                         "--database", (work / "d.fdb").string()});
        // 1 is accepted beside 0, since a dry run answers 1 for tables with damaged or rounded
        // values; a higher status fails.
        EXPECT_LE(r.status, 1) << r.out << r.err;
        // The program's own list of tables says what to expect, so the test holds no names that
        // would have to follow the fixtures.
        const testkit::ProgramResult listed =
            testkit::RunIn(work.path(), {kCli, "tables", source.string()});
        std::size_t tables = 0;
        for (const std::string& line : Lines(listed.out)) {
            const std::string& name = line;
            if (name.empty()) continue;
            ++tables;
            // The line break in front ties the name to the start of a line; otherwise "A.DB" would
            // also be found in the line of "BA.DB".
            EXPECT_NE(r.out.find("\n" + name + " -> "), std::string::npos) << name << "\n" << r.out;
        }
        // With an empty list the loop above would check nothing and still pass.
        EXPECT_GT(tables, 0u) << listed.out;
        EXPECT_NE(r.out.find(std::to_string(tables) + " tables: "), std::string::npos) << r.out;
    }
    EXPECT_TRUE(fs::is_empty(work.path()));
    EXPECT_EQ(Snapshot(fixtures), before);
}

}  // namespace
}  // namespace dorvask
