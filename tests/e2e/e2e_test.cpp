// Whole migrations of the shared fixture tables with dorvask-cli, proved table by table with
// the product's own verification.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <set>
#include <sstream>

#include "dest/database.h"
#include "dest/query.h"
#include "dest/transaction.h"
#include "model/text.h"
#include "source/desktop_engine.h"
#include "testkit/fixtures.h"
#include "testkit/run_program.h"
#include "verify/table_verify.h"
#include "verify/verify_plan.h"

namespace dorvask {
namespace {

const std::string kCli = DORVASK_BINARY_DIR "/src/app/dorvask-cli";
using testkit::RunProgram;

// A row the migration refuses by the wizard's own rules, with the reason.
struct ExpectedFailure {
    std::string table;
    std::set<int> rows;  // 1-based; empty: every row
    std::string reason;
};

struct Folder {
    std::string path;
    std::vector<ExpectedFailure> failures;
    // Tables the migration refuses to copy as a whole (exit status 2), left empty.
    std::set<std::string> not_copied = {};
    // The code page of a table whose header misstates it (table name to iconv name), as the
    // user gives it to migrate and verify.
    std::map<std::string, std::string> codepages = {};
};

// The --codepage options of a folder's tables.
std::vector<std::string> CodePageOptions(const Folder& folder) {
    std::vector<std::string> options;
    for (const auto& [table, codepage] : folder.codepages) {
        options.emplace_back("--codepage");
        options.push_back(table + ":" + codepage);
    }
    return options;
}

// The 1-based rows of a source table with a text holding a character WIN1251 lacks.
std::set<std::int64_t> RowsWin1251Lacks(source::SourceTable& table) {
    std::set<std::int64_t> rows;
    std::int64_t row = 0;
    for (table.First(); !table.Eof(); table.Next()) {
        ++row;
        for (int i = 0; i < table.FieldCount(); ++i) {
            const source::Value v = table.GetValue(i);
            if (v.kind == source::Value::Kind::Text &&
                text::Cp1251ToUtf8(text::Utf8ToCp1251(v.text)) != v.text) {
                rows.insert(row);
            }
        }
    }
    return rows;
}

// A fixture folder migrated into a database of a character set. In UTF8 every row arrives;
// in WIN1251 exactly the rows with characters it lacks fail, each listed with its reason.
class EndToEnd : public ::testing::TestWithParam<std::tuple<Folder, const char*>> {};

TEST_P(EndToEnd, EveryTableArrivesAsTheSourceHasIt) {
    DORVASK_REQUIRE_FIXTURES();
    const Folder& folder = std::get<0>(GetParam());
    const std::string charset = std::get<1>(GetParam());
    const bool win1251 = charset == "WIN1251";
    const std::string dir = (testkit::FixturesDir() / folder.path).string();
    testkit::TempDir tmp("dorvask-e2e");
    const std::string old_cwd = std::filesystem::current_path().string();
    ASSERT_EQ(chdir(tmp.path().c_str()), 0);
    struct Back {
        std::string cwd;
        ~Back() { (void)!chdir(cwd.c_str()); }
    } back{old_cwd};

    const std::string database = (tmp / "dest.fdb").string();
    std::string out;
    std::vector<std::string> migrate = {kCli,
                                        "migrate",
                                        "--source",
                                        dir,
                                        "--database",
                                        database,
                                        "--create",
                                        "--charset",
                                        charset,
                                        "--ini",
                                        (tmp / "m.ini").string(),
                                        "--sql",
                                        (tmp / "m.sql").string()};
    const std::vector<std::string> codepage_options = CodePageOptions(folder);
    migrate.insert(migrate.end(), codepage_options.begin(), codepage_options.end());
    int status = RunProgram(migrate, out);
    ASSERT_TRUE(status == 0 || status == 1 || status == 2) << out;

    // The tables the migration used and their destination names, from its description file.
    source::DesktopEngine engine;
    source::SourceId source{source::SourceId::Kind::Directory, dir};
    for (const auto& [table, codepage] : folder.codepages)
        source.codepages.table_codepages[text::UpperLatin(table)] = codepage;
    const std::vector<verify::PlannedTable> plan =
        verify::PlanVerification(engine, source, tmp / "m.ini", {});
    ASSERT_FALSE(plan.empty());

    dest::Database db;
    db.DBName = database;
    db.DBParams = {"user_name=SYSDBA", "password=", "sql_dialect=3", "lc_ctype=UTF8"};
    db.Open();
    dest::Transaction tr(db);
    dest::Query q(db, tr);
    tr.Start();

    std::int64_t compared = 0;
    bool any_failed = false;
    bool any_rounded = false;
    for (const verify::PlannedTable& t : plan) {
        const std::string table = text::Cp1251ToUtf8(t.source_name);
        SCOPED_TRACE(folder.path + "/" + table);
        if (folder.not_copied.count(table)) {
            any_failed = true;
            continue;
        }
        auto source_table = engine.OpenTable(source, t.source_name);
        const verify::TableVerification r =
            verify::VerifyTable(*source_table, q, t.destination_name);

        // Rows the error file lists, each with a reason of the expected list; a number that
        // arrived as its column's nearest value is listed there too, its row not failed.
        std::set<std::int64_t> failed, rounded;
        std::istringstream errors(testkit::ReadFile(tmp / (t.destination_name + ".TXT")));
        for (std::string line; std::getline(errors, line);) {
            const bool is_rounding = line.find(" Value Rounded with Key: ") != std::string::npos;
            (is_rounding ? rounded : failed).insert(std::stoll(line));
        }
        any_rounded = any_rounded || !rounded.empty();
        std::set<std::int64_t> expected;
        if (win1251) expected = RowsWin1251Lacks(*engine.OpenTable(source, t.source_name));
        for (const ExpectedFailure& e : folder.failures) {
            if (e.table != table) continue;
            for (std::int64_t row = 1; row <= r.source_rows; ++row) {
                if (e.rows.empty() || e.rows.count(static_cast<int>(row))) expected.insert(row);
            }
        }
        EXPECT_EQ(failed, expected) << "failed rows";
        any_failed = any_failed || !failed.empty();
        // Each failed row is listed with the server's reason.
        for (std::int64_t row : failed) {
            const std::string listed = "  " + table + " Rec N " + std::to_string(row) + ":";
            const std::size_t at = out.find(listed);
            ASSERT_NE(at, std::string::npos) << listed << "\n" << out;
            const std::string line = out.substr(at, out.find('\n', at) - at);
            if (win1251) {
                EXPECT_NE(line.find(" \xE2\x80\x94 Cannot transliterate character"),
                          std::string::npos)
                    << line;
            }
        }

        // Every other record arrived as the source has it, or with the rounding it lists.
        std::set<std::int64_t> rounded_seen;
        for (const verify::RowDifference& d : r.differences) {
            if (d.rounded && rounded.count(d.row)) {
                rounded_seen.insert(d.row);
                continue;
            }
            ADD_FAILURE() << "row " << d.row << " (key " << d.key << "), " << d.column
                          << ": source " << d.source << ", destination " << d.destination;
        }
        EXPECT_EQ(rounded_seen, rounded) << "each rounding listed is one verify finds";
        EXPECT_EQ(r.different, static_cast<std::int64_t>(rounded.size()));
        EXPECT_EQ(r.missing, static_cast<std::int64_t>(failed.size()));
        for (std::int64_t row : r.missing_rows)
            EXPECT_TRUE(failed.count(row)) << "row " << row << " is missing but did not fail";
        EXPECT_EQ(r.equal + r.different + r.missing, r.source_rows);
        EXPECT_EQ(r.destination_rows, r.equal + r.different);
        compared += r.equal;
    }
    q.Close();
    tr.Commit();
    db.Close();
    EXPECT_EQ(status, !folder.not_copied.empty() ? 2 : any_failed || any_rounded ? 1 : 0) << out;
    if (win1251 && any_failed) {
        EXPECT_NE(out.find("use --charset UTF8"), std::string::npos) << out;
    }

    // The command line says the same: intact only when no row failed.
    std::vector<std::string> verify = {kCli,         "verify", "--source", dir,
                                       "--database", database, "--ini",    (tmp / "m.ini").string(),
                                       "--charset",  "UTF8"};
    verify.insert(verify.end(), codepage_options.begin(), codepage_options.end());
    EXPECT_EQ(RunProgram(verify, out), any_failed || any_rounded ? 1 : 0) << out;
    EXPECT_GT(compared, 0);
}

// A memo whose memo file is missing cannot be read: its table is not copied unless the person
// chooses to copy those fields empty.
INSTANTIATE_TEST_SUITE_P(
    Fixtures, EndToEnd,
    ::testing::Combine(::testing::Values(Folder{"paradox/db", {}, {}, {{"NOTE1251.DB", "CP1251"}}},
                                         Folder{"paradox/fields", {}},
                                         Folder{"dbase", {}, {"dbase_83_missing_memo.dbf"}},
                                         Folder{"ascii", {}}),
                       ::testing::Values("UTF8", "WIN1251")),
    [](const auto& param) {
        std::string name;
        for (char c : std::get<0>(param.param).path)
            name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
        return name + "_" + std::get<1>(param.param);
    });

}  // namespace
}  // namespace dorvask

namespace dorvask {
namespace {

TEST(MigrateCommand, HelpNamesEveryOptionsWizardCounterpart) {
    std::string out;
    ASSERT_EQ(RunProgram({kCli, "migrate", "--help"}, out), 0);
    for (const char* caption : {"\"Directory\"", "\"Alias\"", "\"Create\"", "\"Char. Set\"",
                                "\"Use\"", "\"Upper Case for names\"", "\"Get Existing Domains\"",
                                "\"For Every Field Type\"", "\"Name Prefix\"", "\"by Char Length\"",
                                "\"With Indexes\"", "\"Empty Table before transfer\"",
                                "\"Dates prior 01.01.0001 as NULL\"", "\"Empty String as NULL\""}) {
        EXPECT_NE(out.find(caption), std::string::npos) << caption;
    }
}

TEST(MigrateCommand, RefusesWhatItCannotDo) {
    testkit::TempDir tmp("dorvask-e2e");
    std::string out;
    EXPECT_EQ(RunProgram({kCli, "migrate", "--source", tmp.path().string()}, out), 2)
        << "no database";
    EXPECT_EQ(RunProgram({kCli, "migrate", "--source", tmp.path().string(), "--database", "x.fdb",
                          "--password", "secret"},
                         out),
              2)
        << "a password on the command line";
    EXPECT_EQ(RunProgram({kCli, "migrate", "--database", "x.fdb"}, out), 2) << "no source";
    DORVASK_REQUIRE_FIXTURES();
    const std::string dir = (testkit::FixturesDir() / "paradox" / "db").string();
    EXPECT_EQ(RunProgram({kCli, "migrate", "--source", dir, "--database", (tmp / "d.fdb").string(),
                          "--create", "--ini", (tmp / "m.ini").string(), "--sql",
                          (tmp / "m.sql").string(), "--tables", "CUSTOMER.DB,NOSUCH.DB"},
                         out),
              2)
        << "a table the source does not have";
}

TEST(MigrateCommand, ChosenTablesOnlyAndASecondRunReloads) {
    DORVASK_REQUIRE_FIXTURES();
    testkit::TempDir tmp("dorvask-e2e");
    const std::string dir = (testkit::FixturesDir() / "paradox" / "db").string();
    const std::vector<std::string> args = {kCli,
                                           "migrate",
                                           "--source",
                                           dir,
                                           "--database",
                                           (tmp / "d.fdb").string(),
                                           "--create",
                                           "--ini",
                                           (tmp / "m.ini").string(),
                                           "--sql",
                                           (tmp / "m.sql").string(),
                                           "--tables",
                                           "customer,ORDERS.DB"};
    std::string out;
    ASSERT_EQ(RunProgram(args, out), 0) << out;
    EXPECT_NE(out.find("2 tables: 244 records read, 244 inserted, 0 failed"), std::string::npos)
        << out;
    ASSERT_EQ(RunProgram(args, out), 0) << out;
    EXPECT_NE(out.find("2 tables: 244 records read, 244 inserted, 0 failed"), std::string::npos)
        << out;
    EXPECT_NE(out.find("refused"), std::string::npos)
        << "the second run's script meets the existing objects";
}

}  // namespace
}  // namespace dorvask
