// A description file comes from other people and other machines, and a source folder is
// shared with the files a run writes: neither steers a run beyond what it was given.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "descfile/description.h"
#include "migrate_support.h"
#include "source/paradox/px_format.h"
#include "testkit/paradox_writer.h"

namespace dorvask {
namespace {

using namespace clitest;
namespace fs = std::filesystem;
namespace px = source::paradox;
using testkit::PxCell;

// Runs whole migrations in a scratch folder and checks that what lies in a description file or a
// source folder cannot widen a later run. Both tests first migrate normally, then run again over
// changed surroundings: one edits the description file with Replaced and Append, the other leaves
// the first run's error file among the source tables. The order matters, since the first run
// creates the database and files that the second meets. Results are judged by status and messages,
// then by what the databases hold.
void Append(const fs::path& file, const std::string& text) {
    std::ofstream(file, std::ios::binary | std::ios::app) << text;
}

// Changes the first match only. A missing match fails the test, since otherwise a new file format
// would leave the text unedited and the checks would prove nothing.
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from << " in\n" << text;
    // EXPECT does not stop the test, and replace at npos would throw.
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

TEST(MigrateUntrusted, ADescriptionFileFromElsewhereReachesNothingTheRunWasNotGiven) {
    MigrateRun run;
    run.Table(3);
    testkit::PxTableSpec spec;
    spec.fields = {{"ID", px::kLong}, {"NAME", px::kAlpha, 20}};
    spec.key_fields = 1;
    testkit::WriteParadoxTable(run.src / "X.DB", spec, {{PxCell::Int(1), PxCell::Text("x")}});
    // This run has to come first: it leaves the description file that is edited below.
    ASSERT_EQ(run.Migrate({}).status, 0);

    // Another database of the user's, with a fast load of its own under way (an index off).
    const std::string other = (run.dir / "other.fdb").string();
    // A separate --ini keeps this migration from touching the first one's description file.
    testkit::ProgramResult r = testkit::RunIn(
        run.dir.path(), {kCli, "migrate", "--source", run.src.string(), "--database", other,
                         "--create", "--ini", (run.dir / "other.ini").string()});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    std::string index;
    for (const auto& [name, active] : ReadDestination(other).index_active) {
        // An index behind a primary key cannot be switched off in Firebird, so those and the
        // system's own are passed over. The last remaining name is kept.
        if (name.rfind("RDB$", 0) != 0 && name.rfind("PK_", 0) != 0) index = name;
    }
    ASSERT_FALSE(index.empty());
    // A run that took the load record below for its own would switch this index on again, and that
    // is what the end of the test looks for.
    Execute(other, "ALTER INDEX " + index + " INACTIVE");

    // The mailed description file names that database's load, and a table outside the source.
    fs::create_directories(run.dir / "secret");
    fs::rename(run.src / "X.DB", run.dir / "secret" / "X.DB");
    const fs::path ini = run.dir / "migrate.ini";
    // The leading = ties the match to the value of the entry: Table1=X.DB=X becomes
    // Table1=../secret/X.DB=X.
    testkit::WriteFile(ini, Replaced(testkit::ReadFile(ini), "=X.DB=X", "=../secret/X.DB=X"));
    Append(ini, "[FastLoad]\r\nDatabase=" + other + "\r\nForcedWritesOff=0\r\nIndex0=" + index +
                    "\r\nIndex1=\r\n");

    r = testkit::RunIn(run.dir.path(), {kCli, "verify", "--source", run.src.string(), "--database",
                                        (run.dir / "d.fdb").string()});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    const std::string ignored =
        "Table1=../secret/X.DB=X is ignored: \"../secret/X.DB\" is not "
        "the name of a file in the source folder";
    EXPECT_NE(r.err.find(ignored), std::string::npos) << r.err;
    // Only stdout is searched, because the warning on stderr quotes the path itself.
    EXPECT_EQ(r.out.find("secret"), std::string::npos) << "nothing outside the source is read\n"
                                                       << r.out;
    EXPECT_NE(r.out.find("1 tables: 3 rows equal"), std::string::npos) << r.out;

    r = run.Migrate({}, false);
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_NE(r.err.find(ignored), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("records a fast load of " + other + ", which is not this run's database"),
              std::string::npos)
        << r.err;
    // at() throws if the index has vanished, so a dropped index cannot pass for an inactive one.
    EXPECT_FALSE(ReadDestination(other).index_active.at(index))
        << "the other database is untouched";
    // Three rows, not six: the repeated run did not add them twice.
    EXPECT_EQ(RowCount((run.dir / "d.fdb").string(), "T"), 3);
}

TEST(MigrateUntrusted, AnErrorFileOfAnAliasRunInTheSourceFolderIsNeverATable) {
    MigrateRun run;
    // NUMS.DB loses a row whose key holds a line break; nums.txt is an ASCII table of the
    // same stem, so an error file NUMS.TXT beside nums.sch would read as a table.
    testkit::PxTableSpec spec;
    spec.fields = {{"CODE", px::kAlpha, 10}, {"N", px::kLong}};
    spec.key_fields = 1;
    // The first and third rows share a key, so the third is refused and lands in the error file.
    testkit::WriteParadoxTable(run.src / "NUMS.DB", spec,
                               {{PxCell::Text("a\nb"), PxCell::Int(1)},
                                {PxCell::Text("c"), PxCell::Int(2)},
                                {PxCell::Text("a\nb"), PxCell::Int(3)}});
    testkit::WriteFile(run.src / "nums.txt", "1,\"one\"\r\n");
    testkit::WriteFile(
        run.src / "nums.sch",
        "[nums]\r\nFiletype=VARYING\r\nDelimiter=\"\r\nSeparator=,\r\n"
        "CharSet=ascii\r\nField1=ID,Float,20,04,00\r\nField2=NAME,Char,10,00,20\r\n");
    testkit::WriteFile(run.dir / "aliases.ini", "[DATA]\r\nPATH=" + run.src.string() + "\r\n");
    ASSERT_EQ(setenv("DORVASK_ALIASES", (run.dir / "aliases.ini").c_str(), 1), 0);
    // The destructor clears the variable on every way out, including a failed ASSERT, which
    // returns early. Later tests in this process would otherwise see the alias.
    struct Unset {
        ~Unset() { unsetenv("DORVASK_ALIASES"); }
    } unset;
    const std::vector<std::string> migrate = {kCli,         "migrate",
                                              "--alias",    "DATA",
                                              "--database", (run.dir / "d.fdb").string(),
                                              "--ini",      (run.dir / "migrate.ini").string()};
    std::vector<std::string> create = migrate;
    create.push_back("--create");

    // The source folder is the working directory here, so the error file is written among the
    // tables.
    testkit::ProgramResult r = testkit::RunIn(run.src, create);
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    std::vector<fs::path> error_files;
    for (const auto& entry : fs::directory_iterator(run.src)) {
        const std::string name = entry.path().filename().string();
        // Case tells the files apart: the error file ends in .TXT, the table in .txt. The length
        // test keeps the subtraction from wrapping around.
        if (name != "nums.txt" && name.size() > 4 && name.substr(name.size() - 4) == ".TXT")
            error_files.push_back(entry.path());
    }
    ASSERT_EQ(error_files.size(), 1u);
    EXPECT_NE(error_files[0].filename(), "NUMS.TXT");
    // The line break in the key is written as \x0A, so one error stays one line. 3 is the number
    // of the refused row.
    EXPECT_EQ(testkit::ReadFile(error_files[0]), "     3 Insert Error with Key: \"a\\x0Ab\"\r\n");

    r = testkit::RunIn(run.src, {kCli, "tables", "--alias", "DATA"});
    EXPECT_EQ(r.out, "NUMS.DB\nnums.txt\n") << r.err;
    // The same command without --create, now with the error file in the source folder. The
    // repeated key is refused again, hence status 1.
    r = testkit::RunIn(run.src, migrate);
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    // The two tables share a stem, so one becomes NUMS2. A third name would mean that the error
    // file had been migrated. TRIM is needed because Firebird pads these names with blanks.
    EXPECT_EQ(SelectColumn((run.dir / "d.fdb").string(),
                           "SELECT TRIM(RDB$RELATION_NAME) FROM RDB$RELATIONS "
                           "WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 "
                           "AND RDB$RELATION_NAME NOT STARTING WITH 'DORVASK$' ORDER BY 1"),
              (std::vector<std::string>{"NUMS", "NUMS2"}))
        << "the user's tables, beside the program's own";
}

}  // namespace
}  // namespace dorvask
