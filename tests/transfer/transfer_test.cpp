// The record copy on a real embedded Firebird database, driven through the wizard.

#include <gtest/gtest.h>
#include <ibase.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <limits>
#include <map>
#include <memory>

#include "descfile/description.h"
#include "dest/database_error.h"
#include "dest/run_claim.h"
#include "model/types.h"
#include "source/paradox/px_format.h"
#include "testkit/dbase_writer.h"
#include "testkit/paradox_writer.h"
#include "testkit/wizard_fixture.h"
#include "transfer/copy_all.h"
#include "transfer/copy_jobs.h"

namespace dorvask::testing {
namespace {

namespace px = source::paradox;
using testkit::PxCell;
using testkit::PxFieldSpec;
using testkit::PxTableSpec;
using Rows = std::vector<std::vector<PxCell>>;

// A source folder of Paradox tables, a wizard walked to the Creating page, and the error
// files in the temporary folder (the current directory during the test).
struct Migration : WizardFixture {
    std::filesystem::path src;
    std::string old_cwd;

    // With source_in_cwd the run reads its tables from the current directory.
    explicit Migration(bool source_in_cwd = false) : src(source_in_cwd ? dir.path() : dir / "src") {
        // The folder must exist before a table is written into it. The old directory is remembered
        // before the change, because error files go to the current directory and the test has to
        // find them in dir. A constructor cannot use the ASSERT macros, so a failed change is only
        // recorded.
        std::filesystem::create_directories(src);
        old_cwd = std::filesystem::current_path().string();
        if (chdir(dir.path().c_str()) != 0) ADD_FAILURE() << "chdir";
    }
    // Goes back before the base class, which holds dir, is destroyed, so the process does not stay
    // in the test's folder and the next test starts where this one did.
    ~Migration() {
        if (chdir(old_cwd.c_str()) != 0) ADD_FAILURE() << "chdir back";
    }
    void Table(const std::string& name, PxTableSpec spec, const Rows& rows) {
        testkit::WriteParadoxTable(src / name, spec, rows);
    }
    // Creates the database and walks to the Creating page. Creating must give exactly one message;
    // it is cleared so that later checks see only their own. The ASSERT leaves this helper but not
    // the calling test, which then goes on from the wrong page.
    void ToCreating(const std::string& charset = "WIN1251") {
        UseDirectory(src.string());
        w().databases.lbxDCharSet.Text = charset;
        w().Fire("btnCreateIBDatabase");
        ASSERT_EQ(host.messages.size(), 1u) << (host.errors.empty() ? "" : host.errors.back());
        host.messages.clear();
        for (int i = 0; i < 4; ++i)
            Next();
    }
    // Generates and runs the script of everything, or runs the given script instead.
    void Execute(const std::string& script = "") {
        // An empty argument means the generated script. A test that needs a table of another shape
        // passes its own CREATE TABLE, and nothing is generated then.
        if (script.empty()) {
            w().Fire("btnGenerateAll");
        } else {
            w().creating.memSQL.SetText(script);
        }
        w().Fire("btnExecScript");
        ASSERT_EQ(host.messages.size(), 1u) << host.messages.front();
        host.messages.clear();
        // Moves on to the page the transfers start from, so a test may call Transfer right after
        // Execute.
        Next();
    }
    // Transfers one source table (by its listed name) into the model's table, answering Yes.
    TransferCounts Transfer(const std::string& source_name) {
        // Picks the source by its place in the list and fires the list's event before the button,
        // as a user's click would. Questions get the host's answers: yes unless a test has put
        // others in host.answers. The counts returned are those the page kept of its last run,
        // also when the copy was refused.
        auto& items = w().transfer.lbxSTableNames.Items;
        auto it = std::find(items.begin(), items.end(), source_name);
        EXPECT_NE(it, items.end()) << source_name;
        w().transfer.lbxSTableNames.ItemIndex = static_cast<int>(it - items.begin());
        w().Fire("lbxSTableNames");
        w().Fire("btnTransferQuery");
        return w().transfer.LastCounts();
    }
    std::vector<std::vector<std::string>> Select(const std::string& sql) {
        dest::Query& q = w().IBQuery1;
        // Starts a transaction only when none is active and leaves it open afterwards. Reading
        // through the wizard's own query means the rows seen are those its transaction can see.
        if (!w().IBTransaction1.Active()) w().IBTransaction1.Start();
        std::vector<std::vector<std::string>> rows;
        q.Close();
        q.SetText(sql);
        for (q.Execute(); !q.Eof(); q.Next()) {
            std::vector<std::string> row;
            // NULL is written as a visible mark, so a test can tell it from an empty text, which
            // stays "".
            for (int i = 0; i < q.FieldCount(); ++i)
                row.push_back(q.FieldIsNull(i) ? "<null>" : q.FieldAsText(i));
            rows.push_back(row);
        }
        q.Close();
        return rows;
    }
    // Runs one statement and commits it.
    void Exec(const std::string& sql) {
        dest::Query& q = w().IBQuery1;
        if (!w().IBTransaction1.Active()) w().IBTransaction1.Start();
        q.Close();
        q.SetText(sql);
        q.Execute();
        q.Close();
        // Commits whatever the wizard's transaction holds, including one a Select left open, so
        // the rows are in the database before the next copy looks at it.
        w().IBTransaction1.Commit();
    }
    const std::vector<std::string>& Report() { return w().transfer.memReport.Lines; }
};

PxTableSpec IdName(int name_size = 20) {
    PxTableSpec spec;
    spec.fields = {{"ID", px::kLong}, {"NAME", px::kAlpha, name_size}};
    // Counts key fields from the front, so ID alone becomes the primary key. Tests that need a
    // refused row repeat an ID.
    spec.key_fields = 1;
    return spec;
}

Rows Numbered(int n) {
    // The IDs run from 1, so row i of a table is record number i in the reports, while its index
    // in Rows is i - 1.
    Rows rows;
    for (int i = 1; i <= n; ++i)
        rows.push_back({PxCell::Int(i), PxCell::Text("name " + std::to_string(i))});
    return rows;
}

TEST(Transfer, CopiesEveryRecordCommittingEveryTenRows) {
    Migration m;
    m.Table("T.DB", IdName(), Numbered(25));
    m.ToCreating();
    m.Execute();
    std::vector<int> positions;
    std::string rate;
    // The page lets the host handle events at each commit, which makes this the place to look at
    // the bar and the rate while the copy runs; both are gone afterwards.
    m.host.on_process_events = [&] {
        positions.push_back(m.w().transfer.ProgressBar1.Position);
        rate = m.w().transfer.lblRowsPerSecond.Caption;
    };
    TransferCounts c = m.Transfer("T.DB");
    // With 25 rows the commits come at 10, 20 and the end. The last value is 25 and not 30: the
    // rest is committed as a short group.
    EXPECT_EQ(positions, (std::vector<int>{10, 20, 25})) << "the bar reaches the last row";
    EXPECT_EQ(m.w().transfer.ProgressBar1.Max, 25);
    // The figure depends on the clock, so only the ending is checked. It is 7 characters long, and
    // a longer caption proves that a number stands before it.
    EXPECT_TRUE(rate.size() > 7 && rate.substr(rate.size() - 7) == " rows/s") << rate;
    EXPECT_FALSE(m.w().transfer.ProgressBar1.Visible);
    EXPECT_EQ(m.w().transfer.lblRowsPerSecond.Caption, "") << "the rate goes with the bar";
    EXPECT_EQ(c.inserted, 25);
    EXPECT_EQ(c.failed, 0);
    // Both questions come before any row is sent, and each names the table, so the user knows what
    // is about to be emptied.
    EXPECT_EQ(m.host.questions, (std::vector<std::string>{"Copy 25 records from T.DB to T ?",
                                                          "Empty table T before data transfer?"}));
    EXPECT_EQ(m.host.messages, std::vector<std::string>{"25 records from 25 were inserted"});
    EXPECT_EQ(m.Report().front(), "T.DB > T :");
    EXPECT_EQ(m.Report()[1], "INSERT INTO T (");
    EXPECT_EQ(m.Report()[5], "  ?ID,");
    EXPECT_EQ(m.Report()[m.Report().size() - 2], "25 records from 25 were inserted");
    EXPECT_EQ(m.Report().back(), "25 records read: 25 inserted, 0 failed");
    EXPECT_EQ(m.w().transfer.lblRecCount.Caption, "25");
    // An error file is made only when there is something to list; a clean copy leaves none behind.
    EXPECT_FALSE(std::filesystem::exists(m.dir / "T.TXT"));
    // No transaction stays open after the run, so the rows counted next are committed ones.
    EXPECT_FALSE(m.w().IBTransaction1.Active());
    EXPECT_EQ(m.Select("select count(*), trim(min(NAME)) from T"),
              (std::vector<std::vector<std::string>>{{"25", "name 1"}}));

    // A second run empties the table first and loads it again.
    m.Transfer("T.DB");
    // Still 25 and not 50. Without the emptying, the same keys 1 to 25 would be refused by the
    // primary key.
    EXPECT_EQ(m.Select("select count(*) from T")[0][0], "25");
}

// T.DB of `rows` rows with a secondary index on NAME, created, ready for a fast load.
void ReadyForFastLoad(Migration& m, int rows) {
    const PxTableSpec spec = IdName();
    m.Table("T.DB", spec, Numbered(rows));
    // The index is on the second field, NAME. Together with the primary key the table gets two
    // indexes in the database, the number the fast load tests count afterwards.
    testkit::WriteParadoxIndex(m.src / "T.X02", spec, {{2}, false, "", 0});
    m.ToCreating();
    m.Execute();
    m.w().transfer.chkFastLoad.Checked = true;
}

TEST(Transfer, FastLoadFillsOnlyAnEmptiedTableAndPutsTheDatabaseBack) {
    Migration m;
    ReadyForFastLoad(m, 25);

    // The first answer allows the copy, the second refuses the emptying. A fast load must then
    // stop with an error rather than load beside existing rows.
    m.host.answers = {true, false};  // copy, but keep the table's rows
    TransferCounts c = m.Transfer("T.DB");
    EXPECT_EQ(c.inserted, 0);
    ASSERT_EQ(m.host.errors.size(), 1u);
    EXPECT_NE(m.host.errors[0].find("Fast load is only for a table emptied"), std::string::npos)
        << m.host.errors[0];
    EXPECT_EQ(m.Select("select count(*) from T")[0][0], "0");
    m.host.errors.clear();

    std::vector<int> positions;
    std::vector<std::string> said;
    m.host.on_process_events = [&] {
        // Called twice here, for the last row and for the building of the indexes. The captions
        // are collected beside the positions because the bar stays at 25 both times and only the
        // text tells the steps apart.
        positions.push_back(m.w().transfer.ProgressBar1.Position);
        said.push_back(m.w().transfer.lblRowsPerSecond.Caption);
    };
    c = m.Transfer("T.DB");
    EXPECT_EQ(c.inserted, 25);
    EXPECT_TRUE(m.host.errors.empty()) << m.host.errors.front();
    // No commit before the 10,000th row: the last row, then the indexes being built.
    EXPECT_EQ(positions, (std::vector<int>{25, 25}));
    ASSERT_EQ(said.size(), 2u);
    EXPECT_EQ(said[1], "Building indexes ...");
    // A fast load changes settings of the whole database, not only of the table, so the database's
    // own monitoring table is asked whether forced writes are on afterwards.
    EXPECT_EQ(m.Select("select mon$forced_writes from mon$database")[0][0], "1");
    // Firebird stores NULL or 0 for an active index, so the NULL is turned into 0 before summing.
    // A count of 2 with a sum of 0 means that both indexes exist and neither was left inactive.
    EXPECT_EQ(m.Select("select count(*), sum(coalesce(rdb$index_inactive, 0)) from rdb$indices "
                       "where rdb$relation_name = 'T'"),
              (std::vector<std::vector<std::string>>{{"2", "0"}}))
        << "the key and the index on NAME, both active";
    EXPECT_EQ(m.Select("select count(*) from T where NAME = 'name 7'")[0][0], "1");
}

TEST(Transfer, ClosingTheWindowDuringAFastLoadStopsAfterACommitAndPutsTheDatabaseBack) {
    Migration m;
    ReadyForFastLoad(m, 40);
    // A fast load normally commits at 10,000 rows, which 40 rows would not reach. With a commit
    // every 10 rows there are points in the middle where the copy can be told to stop.
    m.w().transfer.commit_every = 10;
    bool recorded = false;
    m.host.on_process_events = [&] {
        // Later calls do nothing once the record was seen: the window is to be asked to close
        // once, and asking it again would test something else.
        if (m.w().Closed() || recorded) return;
        // Recorded while it runs, so a killed program leaves the next run what to put back.
        recorded = ReadFastLoad(m.w().DescriptionFileName).has_value();
        // CloseQuery answers no while the copy runs, yet it also asks the copy to stop. The window
        // closes by itself later, as the check of Closed after the transfer shows.
        EXPECT_FALSE(m.w().CloseQuery()) << "the window waits for the database";
    };
    const TransferCounts c = m.Transfer("T.DB");
    EXPECT_TRUE(recorded);
    EXPECT_TRUE(c.cancelled);
    // How far the copy got is not fixed, only that it did not finish. The table must hold exactly
    // the number reported, so no uncommitted row was counted and no committed one forgotten.
    EXPECT_LT(c.inserted, 40);
    EXPECT_TRUE(m.w().Closed()) << "the window closes once the copy is stopped";
    // The record in the description file must be gone. Left there, it would make the next session
    // put back a database that is already in order.
    EXPECT_FALSE(ReadFastLoad(m.w().DescriptionFileName)) << "nothing is left to put back";
    EXPECT_EQ(m.Select("select count(*) from T")[0][0], std::to_string(c.inserted));
    EXPECT_EQ(m.Select("select mon$forced_writes from mon$database")[0][0], "1");
    EXPECT_EQ(m.Select("select sum(coalesce(rdb$index_inactive, 0)) from rdb$indices "
                       "where rdb$relation_name = 'T'")[0][0],
              "0");
}

TEST(Transfer, TransferAllFastLoadsOnlyTablesItEmpties) {
    Migration m;
    const PxTableSpec spec = IdName();
    m.Table("T.DB", spec, Numbered(25));
    testkit::WriteParadoxIndex(m.src / "T.X02", spec, {{2}, false, "", 0});
    // The second table has no secondary index, so both tables together have three indexes: two for
    // T and one for U.
    m.Table("U.DB", spec, Numbered(5));
    m.ToCreating();
    m.Execute();
    m.w().transfer.chkFastLoad.Checked = true;

    // One answer about emptying serves all tables here. The refusal comes as a message, not as an
    // error as with a single table, and no table receives rows.
    m.host.answers = {true, false};  // copy, but keep the tables' rows
    m.w().Fire("btnTransferAll");
    ASSERT_EQ(m.host.messages.size(), 1u);
    EXPECT_NE(m.host.messages[0].find("Fast load is only for tables emptied"), std::string::npos)
        << m.host.messages[0];
    EXPECT_EQ(m.Select("select count(*) from T")[0][0], "0");
    // The question's "no" applies to this run only. If it changed the check box, the next run
    // would silently follow the old answer.
    EXPECT_TRUE(m.w().transfer.chkEmptyTable.Checked) << "the check box keeps its state";
    m.host.messages.clear();

    m.host.answers = {true, true};
    m.w().Fire("btnTransferAll");
    EXPECT_TRUE(m.host.errors.empty()) << m.host.errors.front();
    // Both tables count: 25 rows of T and 5 of U.
    EXPECT_EQ(m.w().transfer_all.LastResult().inserted, 30);
    EXPECT_EQ(m.Select("select mon$forced_writes from mon$database")[0][0], "1");
    EXPECT_EQ(m.Select("select count(*), sum(coalesce(rdb$index_inactive, 0)) from rdb$indices "
                       "where rdb$relation_name in ('T', 'U')"),
              (std::vector<std::vector<std::string>>{{"3", "0"}}));
}

// A destination table of the copy's name made for something else is never emptied: Transfer
// Data says so before its emptying question, Transfer All before its own, and the table keeps
// its rows. One that has the copy's columns at their places (and more after them) is filled.
TEST(Transfer, ATableWithOtherColumnsKeepsItsRows) {
    struct Case {
        // An empty mismatch marks the case whose table fits, and the checks below branch on the
        // first character of that text.
        const char* what;
        const char* table;  // made before the copy, with two rows of `row`
        const char* row;
        const char* mismatch;
    };
    const std::vector<Case> cases = {
        {"other names", "CODE INTEGER, TITLE VARCHAR(5)", "7, 'old'",
         "no column ID; no column NAME"},
        {"a column short", "ID INTEGER", "7", "no column NAME"},
        {"a type that cannot take the field", "ID DATE, NAME VARCHAR(20)", "'2020-01-01', 'old'",
         "ID is DATE, which cannot take the ftInteger field ID"},
        {"the columns in another order", "NAME VARCHAR(20), ID INTEGER", "'old', 7",
         "ID is column 2, the copy fills column 1 with it; NAME is column 1, the copy fills "
         "column 2 with it"},
        {"the copy's columns and one more", "ID INTEGER, NAME VARCHAR(20), X INTEGER",
         "7, 'old', 0", ""},
    };
    for (const Case& c : cases) {
        for (const bool all : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (all ? ", Transfer All" : ", Transfer Data"));
            // Each case and each of the two buttons gets a new database, because a run that fills
            // the table would spoil the next one's count.
            Migration m;
            m.Table("T.DB", IdName(), Numbered(3));
            m.ToCreating();
            // The table is made by a script of its own under the name the copy would use. The
            // wizard still believes that it has its usual columns, which is the situation the
            // check has to catch.
            m.Execute("CREATE TABLE T (" + std::string(c.table) + ");");
            for (int i = 0; i < 2; ++i)
                m.Exec("INSERT INTO T VALUES (" + std::string(c.row) + ")");
            // Execute and the inserts may leave messages and questions; front() below must be the
            // first thing the transfer itself says.
            m.host.messages.clear();
            m.host.questions.clear();
            // The same sentence is expected from both buttons; only what surrounds it differs. It
            // names the source table too, so a user with many tables knows which records stayed
            // behind.
            const std::string said =
                std::string("T exists with other columns: ") + c.mismatch +
                "; its rows are untouched and no record of T.DB was copied into it";
            if (all) {
                m.w().Fire("btnTransferAll");
                if (*c.mismatch) {
                    ASSERT_FALSE(m.host.messages.empty());
                    // With Transfer All the mismatch is the first message, ahead of its question
                    // about emptying, so the answer is given knowing which tables are left out.
                    EXPECT_EQ(m.host.messages.front(),
                              "These tables are not emptied and not copied:\n" + said);
                }
            } else {
                m.Transfer("T.DB");
                if (*c.mismatch) {
                    ASSERT_EQ(m.host.errors.size(), 1u);
                    EXPECT_NE(m.host.errors[0].find(said), std::string::npos) << m.host.errors[0];
                    // The emptying question must not appear at all. Asking it would suggest that a
                    // yes could remove the old rows.
                    for (const std::string& q : m.host.questions)
                        EXPECT_EQ(q.find("Empty table"), std::string::npos) << q;
                }
            }
            // Two means that the old rows stayed. Three means that they were emptied and the
            // source's three came in; a copy without emptying would leave five.
            EXPECT_EQ(m.Select("select count(*) from T")[0][0], *c.mismatch ? "2" : "3");
        }
    }
}

TEST(Transfer, AFailedRowIsCountedReportedAndLogged) {
    Migration m;
    Rows rows = Numbered(10);
    // Index 6 is record 7. It fails on the primary key while the rows around it are good, so one
    // bad row must cost only itself: 9 of 10 arrive.
    rows[6][0] = PxCell::Int(3);  // row 7 repeats the key of row 3
    m.Table("T.DB", IdName(), rows);
    m.ToCreating();
    m.Execute();
    TransferCounts c = m.Transfer("T.DB");
    EXPECT_EQ(c.inserted, 9);
    EXPECT_EQ(c.failed, 1);
    // The report gives the first line of the server's reason.
    EXPECT_NE(std::find_if(m.Report().begin(), m.Report().end(),
                           [](const std::string& line) {
                               // Searching backwards from position 0 only tests the start of the
                               // line. The constraint's generated name follows, so the rest is not
                               // compared. The check for a line break makes sure that the server's
                               // further lines stay out of the report.
                               return line.rfind(
                                          "Rec N 7: \"3\" \xE2\x80\x94 violation of PRIMARY "
                                          "or UNIQUE KEY constraint",
                                          0) == 0 &&
                                      line.find('\n') == std::string::npos;
                           }),
              m.Report().end());
    // The totals come before the pointer to the file, so they are the last line but one when rows
    // failed and the last line when none did.
    EXPECT_EQ(m.Report()[m.Report().size() - 2], "10 records read: 9 inserted, 1 failed");
    EXPECT_EQ(m.Report().back(),
              "Look for records with errors in file " + (m.dir / "T.TXT").string());
    // The record number is set right in six places and the line ends with CR LF. Other tests
    // compare the file exactly, so a change of this layout shows in them as well.
    EXPECT_EQ(testkit::ReadFile(m.dir / "T.TXT"), "     7 Insert Error with Key: \"3\"\r\n");
}

TEST(Transfer, LongKeyValuesAreCutInTheLog) {
    Migration m;
    PxTableSpec spec;
    spec.fields = {{"CODE", px::kAlpha, 30}, {"N", px::kLong}};
    spec.key_fields = 1;
    // Both records have the same 30 letters as their key, so the second is refused. Its log line
    // keeps 20 of them and adds " ...", while the table itself holds the full value.
    const std::string code(30, 'K');
    m.Table("T.DB", spec,
            {{PxCell::Text(code), PxCell::Int(1)}, {PxCell::Text(code), PxCell::Int(2)}});
    m.ToCreating();
    m.Execute();
    m.Transfer("T.DB");
    EXPECT_EQ(testkit::ReadFile(m.dir / "T.TXT"),
              "     2 Insert Error with Key: \"" + std::string(20, 'K') + " ...\"\r\n");
}

TEST(Transfer, ANullIsSentAsEmptyTextOnlyForAKeyFieldWhoseColumnIsText) {
    struct Case {
        const char* what;
        // Says how many leading fields form the key. With 5, the fields A, B, C, D and L belong to
        // it and E does not; with 0, none does.
        int key_fields;
        std::vector<std::string> expected;  // A..E of the row with NULLs
    };
    for (const Case& c : {
             Case{"no primary key: positions 1 to 3 stay NULL",
                  0,
                  {"1", "<null>", "<null>", "<null>", "<null>", "<null>"}},
             Case{"a text field and a logical field (CHAR(1)) of the key get the empty text",
                  5,
                  {"1", "7", "2021-01-02", "", "", "<null>"}},
         }) {
        Migration m;
        PxTableSpec spec;
        spec.fields = {{"A", px::kLong},     {"B", px::kLong},    {"C", px::kDate},
                       {"D", px::kAlpha, 5}, {"L", px::kLogical}, {"E", px::kLong}};
        // The same fields serve both cases, so only the key decides whether a NULL stays NULL.
        spec.key_fields = c.key_fields;
        Rows rows = {{PxCell::Int(1), PxCell::Int(2), PxCell::Date(2020, 5, 17), PxCell::Text("x"),
                      PxCell::Bool(true), PxCell::Int(9)}};
        if (c.key_fields == 0) {
            // With no key, nothing forbids NULL, so the row leaves everything but A empty and all
            // five must arrive as NULL, the text field D among them.
            rows.push_back({PxCell::Int(1), PxCell::Null(), PxCell::Null(), PxCell::Null(),
                            PxCell::Null(), PxCell::Null()});
        } else {
            // Key columns refuse NULL, and a number or a date has no empty text to stand in for
            // it, so B and C get values here. D and L are the NULLs under test; E, outside the
            // key, is one as well and must stay NULL.
            rows.push_back({PxCell::Int(1), PxCell::Int(7), PxCell::Date(2021, 1, 2),
                            PxCell::Null(), PxCell::Null(), PxCell::Null()});
        }
        m.Table("T.DB", spec, rows);
        m.ToCreating();
        m.Execute();
        TransferCounts counts = m.Transfer("T.DB");
        EXPECT_EQ(counts.inserted, 2) << c.what;
        EXPECT_EQ(counts.failed, 0) << c.what;
        // The trimming matters for L: CHAR(1) pads an empty text to one blank, which would not
        // equal "". Sorting NULLs of B first fixes where the tested row lands, which the index
        // below relies on.
        auto got = m.Select("select A, B, C, trim(D), trim(L), E from T order by B nulls first");
        ASSERT_EQ(got.size(), 2u) << c.what;
        // Without a key the tested row has NULL in B and comes first. With one its B is 7, after
        // the other row's 2, so it comes second.
        EXPECT_EQ(got[c.key_fields == 0 ? 0 : 1], c.expected) << c.what;
    }
}

TEST(Transfer, ExactNumbersArriveWithEveryPlaceTheirValuesCarry) {
    Migration m;
    PxTableSpec spec;
    spec.fields = {
        {"ID", px::kLong}, {"B4", px::kBcd, 4}, {"B12", px::kBcd, 12}, {"M", px::kMoney}};
    spec.key_fields = 1;
    // The values try both ends: the smallest step of four places, twelve places after the point,
    // and money that a binary fraction cannot hold exactly, such as 0.29.
    m.Table("T.DB", spec,
            {{PxCell::Int(1), PxCell::Decimal("12.3456"), PxCell::Decimal("1.123456789012"),
              PxCell::Real(12.34)},
             {PxCell::Int(2), PxCell::Decimal("-0.0001"), PxCell::Decimal("-98765.4321"),
              PxCell::Real(0.29)},
             // A money value with more places than cents: its column keeps them.
             {PxCell::Int(3), PxCell::Null(), PxCell::Null(), PxCell::Real(12.345)}});
    m.ToCreating();
    m.Execute();
    TransferCounts counts = m.Transfer("T.DB");
    EXPECT_EQ(counts.inserted, 3);
    EXPECT_EQ(counts.failed, 0);
    // Zero means that no value was stored differently from its source, so nothing was rounded on
    // the way even where the text gained a trailing zero.
    EXPECT_EQ(counts.changed_values, 0);
    // The money column shows three places, 12.34 as 12.340, which is why 12.345 in the third row
    // keeps its last digit.
    EXPECT_EQ(m.Select("select B4, B12, M from T where ID < 3 order by ID"),
              (std::vector<std::vector<std::string>>{{"12.3456", "1.123456789012", "12.340"},
                                                     {"-0.0001", "-98765.4321", "0.290"}}));
    EXPECT_EQ(m.Select("select M from T where ID = 3"),
              (std::vector<std::vector<std::string>>{{"12.345"}}));
}

TEST(Transfer, TypedTypesHoldTheirValuesOrEveryRowTheyCostIsNamed) {
    Migration m;
    PxTableSpec spec;
    spec.fields = {{"ID", px::kLong}, {"F", px::kNumber}, {"N", px::kLong}, {"S", px::kAlpha, 20}};
    spec.key_fields = 1;
    m.Table("T.DB", spec,
            {{PxCell::Int(1), PxCell::Real(2.5), PxCell::Int(7), PxCell::Text("2024-01-02")},
             {PxCell::Int(2), PxCell::Real(3.1234567), PxCell::Int(8), PxCell::Text("2024-01-03")},
             {PxCell::Int(3), PxCell::Real(1.5), PxCell::Int(9), PxCell::Text("no date")}});
    // The walk is done by hand because ToCreating would pass the domains page. Two steps lead
    // there, the types are typed in, and two more lead to Creating.
    m.UseDirectory(m.src.string());
    m.w().databases.lbxDCharSet.Text = "WIN1251";
    m.w().Fire("btnCreateIBDatabase");
    m.host.messages.clear();
    m.Next();
    m.Next();
    // Domains D_ID, D_F, D_N, D_S, typed in their "IB Type" cells.
    Grid& domains = m.w().domains.sgrDomains;
    // Checks that row 2 is D_F before typing into it. The first number is the column and the
    // second the row; D_ID is in row 1 and keeps its type.
    ASSERT_EQ(domains.Cell(1, 2), "D_F");
    domains.SetCell(2, 2, "NUMERIC");
    domains.SetCell(2, 3, "BIGINT");
    domains.SetCell(2, 4, "DATETIME (TIMESTAMP)");
    m.Next();
    m.Next();
    // The script is made after the edits, so it shows what the typed words became: NUMERIC got a
    // precision and six places, and the DATETIME entry became TIMESTAMP.
    m.w().Fire("btnGenerateAll");
    const auto& script = m.w().creating.memSQL.Lines;
    for (const char* line : {"CREATE DOMAIN D_F AS NUMERIC ( 18, 6 );",
                             "CREATE DOMAIN D_N AS BIGINT;", "CREATE DOMAIN D_S AS TIMESTAMP;"})
        EXPECT_NE(std::find(script.begin(), script.end(), line), script.end()) << line;
    std::vector<std::string> lossy;
    // Cuts each warning before its table's name, leaving the kind, the field and the type. BIGINT
    // holds every value of a long field, so N must not be listed; F and S can lose something and
    // must be.
    for (const Warning& w : m.w().Warnings.All())
        lossy.push_back(w.text.substr(0, w.text.find(" of table")));
    EXPECT_EQ(lossy, (std::vector<std::string>{"Lossy mapping: field F (ftFloat, size 0)",
                                               "Lossy mapping: field S (ftString, size 20)"}));
    // Passing the script's own text back runs it as it stands, without generating it a second
    // time.
    m.Execute(m.w().creating.memSQL.Text());
    TransferCounts counts = m.Transfer("T.DB");
    // The typed type is kept: a value with more places arrives rounded and is listed; a text
    // that is no date still fails its row.
    EXPECT_EQ(counts.inserted, 2);
    // Record 3 fails because "no date" cannot become a timestamp. Record 2 is inserted, so its
    // rounded number counts as a changed value and not as a failed row.
    EXPECT_EQ(counts.failed, 1);
    EXPECT_EQ(counts.changed_values, 1);
    EXPECT_EQ(m.Select("select F, N, S from T order by ID"),
              (std::vector<std::vector<std::string>>{{"2.500000", "7", "2024-01-02 00:00:00"},
                                                     {"3.123457", "8", "2024-01-03 00:00:00"}}));
    // The seventh place of 3.1234567 is lost when six are kept, and the 7 rounds the last digit up
    // from 6 to 7. The line gives both values and the key, so the loss can be traced to its
    // record.
    const std::string rounded =
        "Rounded in Rec N 2: \"2\" \xE2\x80\x94 field F: 3.1234567 stored "
        "as 3.123457";
    EXPECT_NE(std::find(m.Report().begin(), m.Report().end(), rounded), m.Report().end());
}

TEST(Transfer, ADestinationWithFewerColumnsIsNotCopiedInto) {
    Migration m;
    m.Table("T.DB", IdName(), Numbered(3));
    m.ToCreating();
    m.Execute("CREATE TABLE T (ID INTEGER);");
    TransferCounts c = m.Transfer("T.DB");
    EXPECT_EQ(c.inserted, 0);
    // The columns are compared before any row is read. That is why the message below has 3 records
    // in the table but 0 read: the first figure is the table's count, the second what the run
    // took.
    EXPECT_EQ(c.failed, 0) << "no row is tried";
    // What was lost is said with the totals, and why.
    EXPECT_EQ(m.host.messages.back(),
              "0 records from 3 were inserted\n0 records read: 0 inserted, 0 failed; the copy "
              "stopped early");
    ASSERT_EQ(m.host.errors.size(), 1u);
    EXPECT_NE(m.host.errors[0].find("T exists with other columns: no column NAME"),
              std::string::npos)
        << m.host.errors[0];
}

TEST(Transfer, AFieldLeftOutOfTheTableIsLeftOutOfTheCopy) {
    Migration m;
    PxTableSpec spec;
    spec.fields = {{"ID", px::kLong}, {"ODD", px::kAlpha, 5}, {"NAME", px::kAlpha, 10}};
    spec.key_fields = 1;
    m.Table("T.DB", spec,
            {{PxCell::Int(1), PxCell::Text("x"), PxCell::Text("one")},
             {PxCell::Int(2), PxCell::Text("y"), PxCell::Text("two")}});
    m.ToCreating();
    // A type with no destination type, and so does its domain: the script leaves ODD out.
    TFieldData& odd = m.w().Fields[1];
    // The field's type and its domain's type are both made unusable, because the domain could
    // otherwise still supply a column type. This has to happen before Execute, which generates the
    // script from these structures.
    odd.FieldType = ftCursor;
    if (m.w().Domains.Contains(odd.DomainIndex))
        m.w().Domains[odd.DomainIndex].TypeCode = tcUnknown;
    m.Execute();
    TransferCounts c = m.Transfer("T.DB");
    EXPECT_EQ(c.inserted, 2);
    EXPECT_EQ(c.failed, 0);
    // The report names it once, in the warning; the INSERT does not.
    EXPECT_EQ(std::count_if(
                  m.Report().begin(), m.Report().end(),
                  [](const std::string& line) { return line.find("ODD") != std::string::npos; }),
              1);
    EXPECT_NE(
        std::find(m.Report().begin(), m.Report().end(),
                  "  Field ODD (ftCursor) of table T is left out: it has no destination type"),
        m.Report().end());
    // NAME is the third field of the source but the second column of the table. The right texts in
    // it show that leaving out the middle field did not shift the values.
    EXPECT_EQ(m.Select("select ID, trim(NAME) from T order by ID"),
              (std::vector<std::vector<std::string>>{{"1", "one"}, {"2", "two"}}));
}

TEST(Transfer, AMissingDestinationTableIsNamedBeforeAnythingIsAsked) {
    Migration m;
    m.Table("T.DB", IdName(), Numbered(3));
    m.ToCreating();
    // The script makes some other table, so the database exists and works but has no T.
    m.Execute("CREATE TABLE OTHER (ID INTEGER);");
    m.host.questions.clear();
    m.Transfer("T.DB");
    ASSERT_EQ(m.host.errors.size(), 1u);
    EXPECT_EQ(m.host.errors[0],
              "T is not in the database: run the script first or untick it on the Tables page");
    // Nothing is asked, since no answer could make this copy possible.
    EXPECT_TRUE(m.host.questions.empty());
    // The run ends through its error path here. If that path left the page busy, the user could
    // not go back to run the script.
    EXPECT_FALSE(m.w().Busy());
    EXPECT_TRUE(m.w().btnPrev.Enabled) << "the controls come back after a failed run";
}

TEST(Transfer, ATableRecordedForAnotherSourceTableIsNeverFilledForThisOne) {
    Migration m;
    m.Table("A.DB", IdName(), Numbered(3));
    m.Table("B.DB", IdName(), Numbered(5));
    m.ToCreating();
    m.Execute();
    m.Transfer("A.DB");
    // Closing the window must be allowed before the next session starts on the same folder. From
    // then on, what is known of A comes from what the first session recorded.
    ASSERT_TRUE(m.w().CloseQuery());
    // The next session reads where each table went, and B.DB may not go into A.
    m.Start();
    m.UseDirectory(m.src.string());
    // One step more than ToCreating takes, ending on the transfer page without running a script
    // again.
    for (int i = 0; i < 5; ++i)
        m.Next();
    auto& sources = m.w().transfer.lbxSTableNames;
    sources.ItemIndex = static_cast<int>(
        std::find(sources.Items.begin(), sources.Items.end(), "B.DB") - sources.Items.begin());
    // The source's event is fired before the destination is picked, so that A is chosen by hand
    // last and the event cannot put another choice over it.
    m.w().Fire("lbxSTableNames");
    auto& destinations = m.w().transfer.lbxDTableNames;
    destinations.ItemIndex =
        static_cast<int>(std::find(destinations.Items.begin(), destinations.Items.end(), "A") -
                         destinations.Items.begin());
    m.host.errors.clear();
    m.w().Fire("btnTransferQuery");
    ASSERT_EQ(m.host.errors.size(), 1u);
    EXPECT_NE(m.host.errors[0].find("The table A holds the records of A.DB"), std::string::npos)
        << m.host.errors[0];
    // Three rows are A.DB's own. Five would mean that B.DB's records had replaced them, and the
    // error must come before any emptying.
    EXPECT_EQ(m.Select("SELECT COUNT(*) FROM A"), (std::vector<std::vector<std::string>>{{"3"}}));
}

TEST(Transfer, OldDatesBecomeNullOnRequest) {
    for (bool as_null : {true, false}) {
        Migration m;
        PxTableSpec spec;
        spec.fields = {{"ID", px::kLong}, {"D", px::kDate}, {"S", px::kTimestamp}};
        spec.key_fields = 1;
        // The values stand on both sides of the limit, midnight at the start of the third of
        // January of year 1. The stamp one second before it counts as old, the one exactly on it
        // does not; the last stamp checks a leap day and milliseconds.
        m.Table(
            "T.DB", spec,
            {{PxCell::Int(1), PxCell::Date(1, 1, 1), PxCell::Stamp(1, 1, 2, 23, 59, 59)},
             {PxCell::Int(2), PxCell::Date(1, 1, 2), PxCell::Stamp(1, 1, 3, 0, 0, 0)},
             {PxCell::Int(3), PxCell::Date(1, 1, 3), PxCell::Stamp(2024, 2, 29, 13, 5, 9, 250)}});
        m.ToCreating();
        m.Execute();
        m.w().transfer.chkNullDates.Checked = as_null;
        m.Transfer("T.DB");
        auto rows = m.Select("select D, S from T order by ID");
        ASSERT_EQ(rows.size(), 3u);
        // Row 2 shows both sides at once: its date, the second of January, becomes NULL, while its
        // stamp at 00:00:00 on the third is kept.
        if (as_null) {
            EXPECT_EQ(rows[0], (std::vector<std::string>{"<null>", "<null>"}));
            EXPECT_EQ(rows[1][0], "<null>");
            EXPECT_EQ(rows[1][1].substr(0, 10), "0001-01-03");
        } else {
            // Without the check box the same old dates arrive unchanged.
            EXPECT_EQ(rows[0][0], "0001-01-01");
            EXPECT_EQ(rows[1][0], "0001-01-02");
        }
        EXPECT_EQ(rows[2][0], "0001-01-03");
        // The first 23 characters reach to the milliseconds; whatever further digits the server
        // prints are not compared.
        EXPECT_EQ(rows[2][1].substr(0, 23), "2024-02-29 13:05:09.250");
    }
}

TEST(Transfer, BinaryFieldsArriveWithTheirExactBytes) {
    Migration m;
    PxTableSpec spec;
    spec.fields = {{"ID", px::kLong},        {"BY", px::kBytes, 8}, {"BL", px::kBlob, 10},
                   {"GR", px::kGraphic, 10}, {"OL", px::kOle, 10},  {"ME", px::kMemo, 10},
                   {"FM", px::kFmtMemo, 10}};
    spec.key_fields = 1;
    std::string big(5000, '\0');
    // The pattern runs through the values 0 to 250 before it repeats, so zero bytes and high bytes
    // both occur. At 5000 bytes it is far longer than the field size of 10, so the content has to
    // come from the blob file.
    for (std::size_t i = 0; i < big.size(); ++i)
        big[i] = static_cast<char>(i * 7 % 251);
    // The length is given because the text starts with a zero byte. Without it the string would
    // end there and be empty.
    const std::string small("\x00\x01\xFF\x7F", 4);
    m.Table("T.DB", spec,
            {{PxCell::Int(1), PxCell::Text(std::string("\x01\x02\x00\xFE", 4)), PxCell::Text(big),
              PxCell::Text(small), PxCell::Text(big), PxCell::Text("short memo"),
              PxCell::Text(std::string(3000, 'm'))},
             {PxCell::Int(2), PxCell::Null(), PxCell::Null(), PxCell::Null(), PxCell::Null(),
              PxCell::Null(), PxCell::Null()}});
    m.ToCreating();
    m.Execute();
    TransferCounts c = m.Transfer("T.DB");
    ASSERT_EQ(c.inserted, 2) << (m.host.errors.empty() ? "" : m.host.errors.back());
    auto rows = m.Select("select FBY, BL, GR, OL, ME, FM from T order by ID");  // BY is reserved
    ASSERT_EQ(rows.size(), 2u);
    // The field is 8 bytes wide and only 4 were written, so only those are compared. The zero
    // among them shows that the value is not cut there.
    EXPECT_EQ(rows[0][0].substr(0, 4), std::string("\x01\x02\x00\xFE", 4));
    EXPECT_EQ(rows[0][1], big);
    EXPECT_EQ(rows[0][2], small);
    EXPECT_EQ(rows[0][3], big);
    EXPECT_EQ(rows[0][4], "short memo");
    EXPECT_EQ(rows[0][5], std::string(3000, 'm'));
    // An empty blob must arrive as NULL, not as a value of length zero; the two would look
    // different here.
    EXPECT_EQ(rows[1], std::vector<std::string>(6, "<null>"));
}

TEST(Transfer, CyrillicTextArrivesReadable) {
    for (const char* charset : {"WIN1251", "UTF8"}) {
        Migration m;
        PxTableSpec spec;
        spec.codepage = 1251;
        spec.fields = {
            {"ID", px::kLong}, {"\xC8\xEC\xFF", px::kAlpha, 20}, {"NOTE", px::kMemo, 10}};
        spec.key_fields = 1;
        // The texts and names are bytes of code page 1251, as such a table holds them, while the
        // wizard lists and reads back UTF-8. The test therefore writes in one encoding and
        // compares in the other.
        const std::string hello = "\xCF\xF0\xE8\xE2\xE5\xF2, \xEC\xE8\xF0";  // "Привет, мир"
        m.Table("\xD1\xEF\xE8\xF1\xEE\xEA.DB", spec,                         // "Список.DB"
                {{PxCell::Int(1), PxCell::Text(hello),
                  PxCell::Text(hello + " " + std::string(40, '\xDF'))}});
        m.ToCreating(charset);
        m.Execute();
        // Names have to fit plain SQL identifiers, so the table and the field get Latin letters.
        // The copy must still match them to their source, which is listed under its Cyrillic name.
        EXPECT_EQ(m.w().Tables[0].NewName.str(), "SPISOK");
        EXPECT_EQ(m.w().Fields[1].NewName.str(), "IMYA");
        m.Transfer("\xD0\xA1\xD0\xBF\xD0\xB8\xD1\x81\xD0\xBE\xD0\xBA.DB");
        auto rows = m.Select("select trim(IMYA), NOTE from SPISOK");
        ASSERT_EQ(rows.size(), 1u) << charset;
        const std::string utf8 =
            "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82, \xD0\xBC\xD0\xB8\xD1\x80";
        // The same UTF-8 text is expected for both character sets. The database's choice changes
        // how the text is stored, not what is read back.
        EXPECT_EQ(rows[0][0], utf8) << charset;
        EXPECT_EQ(rows[0][1].substr(0, utf8.size()), utf8) << charset;
    }
}

TEST(Transfer, TheErrorFileNeverReplacesAFileItDidNotWriteNorBecomesATable) {
    const std::string earlier = "     1 Insert Error with Key: \"1\"\r\n";
    const std::string ascii_rows = "1,\"a\"\r\n2,\"b\"\r\n";
    struct Case {
        const char* what;
        std::string ascii_table;  // the ASCII table read from the current directory; empty: none
        std::string file_before;  // T.TXT in the current directory; empty: none
        std::string written;      // the error file's name
    };
    for (const Case& c : {
             Case{"no file of that name", "", "", "T.TXT"},
             Case{"a file of the user", "", "keep me\n", "T.errors.TXT"},
             Case{"an earlier run's error file", "", earlier, "T.TXT"},
             Case{"the ASCII table being read", "T.TXT", ascii_rows, "T.errors.TXT"},
             // T.TXT beside t.sch would be listed as a table on the next run.
             Case{"the table in small letters", "t.txt", "", "T.errors.TXT"},
         }) {
        // For an ASCII table the source folder is the current directory itself, so the error file
        // would land beside the table and could take its name.
        Migration m(!c.ascii_table.empty());
        if (!c.ascii_table.empty()) {
            const std::string stem = c.ascii_table.substr(0, 2);
            // The description file takes its ending in the same case as the table's name, so t.txt
            // goes with t.sch.
            testkit::WriteFile(m.src / (stem + (stem == "t." ? "sch" : "SCH")),
                               "[T]\r\nFiletype=VARYING\r\nDelimiter=\"\r\nSeparator=,\r\n"
                               "CharSet=ascii\r\nField1=ID,Float,20,04,00\r\n"
                               "Field2=NAME,Char,10,00,20\r\n");
            // When the case has a T.TXT of its own to put there, that file is the table, and it is
            // written below with the same rows.
            if (c.file_before.empty()) testkit::WriteFile(m.src / c.ascii_table, ascii_rows);
        } else {
            m.Table("T.DB", IdName(), Numbered(2));
        }
        if (!c.file_before.empty()) testkit::WriteFile(m.dir / "T.TXT", c.file_before);
        m.ToCreating();
        // Every row fails.
        m.Execute("CREATE TABLE T (ID INTEGER CHECK (ID < 0), NAME VARCHAR(10));");
        TransferCounts counts = m.Transfer(c.ascii_table.empty() ? "T.DB" : c.ascii_table);
        EXPECT_EQ(counts.failed, 2) << c.what;
        EXPECT_EQ(counts.error_file, c.written) << c.what;
        // The Paradox table is logged by its key, ID. The ASCII table has no key, and its rows are
        // told apart by NAME, so "a" and "b" are expected there.
        const std::string keys[2] = {c.ascii_table.empty() ? "1" : "a",
                                     c.ascii_table.empty() ? "2" : "b"};
        // The whole content is compared. An earlier run's file held one line; it must be replaced,
        // not added to.
        EXPECT_EQ(testkit::ReadFile(m.dir / c.written),
                  "     1 Insert Error with Key: \"" + keys[0] +
                      "\"\r\n     2 Insert Error with Key: \"" + keys[1] + "\"\r\n")
            << c.what;
        // With another name written, T.TXT must be as it was: the user's text, the table's rows,
        // or still absent. Absent reads as "", which equals the empty file_before of the
        // small-letter case.
        if (c.written != "T.TXT") {
            const bool kept = std::filesystem::exists(m.dir / "T.TXT");
            EXPECT_EQ(kept ? testkit::ReadFile(m.dir / "T.TXT") : "", c.file_before) << c.what;
        }
        EXPECT_EQ(m.Report().back(),
                  "Look for records with errors in file " + (m.dir / c.written).string())
            << c.what;
    }
}

TEST(Transfer, AMissingMemoFileEmptiesNothingUnlessTheFieldsMayBeNull) {
    enum Mode { kMissing, kMissingAsNull };
    for (Mode mode : {kMissing, kMissingAsNull}) {
        const bool as_null = mode == kMissingAsNull;
        Migration m;
        PxTableSpec spec;
        spec.fields = {{"ID", px::kLong}, {"NOTE", px::kMemo, 10}};
        spec.key_fields = 1;
        m.Table("T.DB", spec,
                {{PxCell::Int(1), PxCell::Text(std::string(300, 'a'))},
                 {PxCell::Int(2), PxCell::Text(std::string(300, 'b'))}});
        m.ToCreating();
        m.Execute();
        // A whole copy first, so the destination has rows that a later refusal could lose.
        ASSERT_EQ(m.Transfer("T.DB").inserted, 2);
        std::filesystem::remove(m.src / "T.MB");
        m.host.errors.clear();
        m.host.questions.clear();
        // This answers only the question about the memo file. The ones after it get the default
        // yes, so after a yes here the table is emptied and filled again.
        m.host.answers = {as_null};
        TransferCounts again = m.Transfer("T.DB");
        ASSERT_FALSE(m.host.questions.empty());
        EXPECT_EQ(
            m.host.questions[0],
            "The memo file T.MB is missing. Copy the records with these fields empty (NULL)?");
        if (!as_null) {
            EXPECT_EQ(again.inserted, 0);
            ASSERT_EQ(m.host.errors.size(), 1u);
            EXPECT_NE(m.host.errors[0].find("T.MB"), std::string::npos) << m.host.errors[0];
            // Counting NOTE skips NULL, so 2 and 2 means that both rows still have their memos.
            // This holds because the memo question comes before the emptying.
            EXPECT_EQ(m.Select("select count(*), count(NOTE) from T")[0],
                      (std::vector<std::string>{"2", "2"}))
                << "the destination keeps its rows";
        } else {
            EXPECT_EQ(again.inserted, 2);
            // The rows count as inserted although their memos are gone. The loss is counted
            // separately and also set as a warning, so a full row count does not hide it.
            EXPECT_EQ(again.lost_memo_values, 2);
            EXPECT_EQ(m.Select("select count(*), count(NOTE) from T")[0],
                      (std::vector<std::string>{"2", "0"}));
            EXPECT_TRUE(m.w().Warnings.AnyDataLoss());
            EXPECT_NE(std::find(m.Report().begin(), m.Report().end(), "Warnings:"),
                      m.Report().end());
        }
    }
}

// Records 1 and 3 of each table hold a value the reader cannot decode; record 2 is whole.
TEST(Transfer, ADamagedValueCostsItsRowOrArrivesAsNull) {
    struct Case {
        const char* table;
        // Writes the case's table in its own format. The three tables have the same shape of
        // damage, so one set of checks serves text, dBase and Paradox sources.
        std::function<void(const std::filesystem::path&)> write;
        const char* column;  // the destination column of the damaged values
        const char* reason;
    };
    const Case cases[] = {
        {"T.TXT",
         [](const std::filesystem::path& src) {
             testkit::WriteFile(src / "T.SCH",
                                "[T]\nFILETYPE=VARYING\nSEPARATOR=,\nField1=ID,LONGINT,5,0,0\n"
                                "Field2=NAME,CHAR,10,0,0\nField3=BORN,DATE,10,0,0\n");
             testkit::WriteFile(src / "T.TXT",
                                "1,one,13/45/1990\n2,two,01/02/1990\n3,three,NotAYear\n");
         },
         "BORN", "\"13/45/1990\" is not a date"},
        {"T.DBF",
         [](const std::filesystem::path& src) {
             testkit::DbfWriter w(
                 {0x03, 0x26, 0, {{"ID", 'N', 4}, {"NAME", 'C', 10}, {"QTY", 'N', 8, 2}}});
             // The number is set right in its 8 places, which puts three blanks before the five
             // characters. The expected reason quotes the field as stored, blanks included.
             w.Add({"1", "one", "1.2.3"});
             w.Add({"2", "two", "12.50"});
             w.Add({"3", "three", "0;"});
             w.Write(src / "T.DBF");
         },
         "QTY", "\"   1.2.3\" is not a number"},
        {"T.DB",
         [](const std::filesystem::path& src) {
             PxTableSpec spec;
             spec.fields = {{"ID", px::kLong}, {"NAME", px::kAlpha, 10}, {"NOTE", px::kMemo, 20}};
             spec.key_fields = 1;
             testkit::WriteParadoxTable(
                 src / "T.DB", spec,
                 {{PxCell::Int(1), PxCell::Text("one"), PxCell::Text(std::string(300, 'a'))},
                  {PxCell::Int(2), PxCell::Text("two"), PxCell::Text("fits")},
                  {PxCell::Int(3), PxCell::Text("three"), PxCell::Text(std::string(300, 'c'))}});
             // A blob file cut short: the long memos point past its end.
             std::filesystem::resize_file(src / "T.MB", 100);
         },
         "NOTE", "points to no readable blob"},
    };
    for (const Case& c : cases) {
        for (bool as_null : {false, true}) {
            SCOPED_TRACE(std::string(c.table) + (as_null ? " as NULL" : " failing"));
            Migration m;
            c.write(m.src);
            m.ToCreating();
            m.Execute();
            m.host.questions.clear();
            // The answers are used in the order of the questions, so the third is the one about
            // damaged values. It comes during the copy, when record 1 is met, and record 3 follows
            // the same answer without a fourth question.
            m.host.answers = {true, true, as_null};  // copy, empty, the damaged values
            TransferCounts counts = m.Transfer(c.table);
            ASSERT_TRUE(m.host.errors.empty()) << m.host.errors.front();
            ASSERT_EQ(m.host.questions.size(), 3u) << "the damaged values are asked about once";
            EXPECT_NE(m.host.questions[2].find(c.reason), std::string::npos) << m.host.questions[2];
            EXPECT_TRUE(m.host.questions[2].ends_with(
                "Copy such records with the damaged values empty (NULL)?"));
            const std::string file = testkit::ReadFile(m.dir / "T.TXT");
            // The window count stands in each row and counts the values of the column that are not
            // NULL, so one query gives the rows and the number of values that survived.
            const auto rows = m.Select(std::string("select ID, count(") + c.column +
                                       ") over () from T order by ID");
            if (!as_null) {
                // Answering no turns each damaged record into a failed row: only record 2 arrives,
                // and the other two are logged.
                EXPECT_EQ(counts.inserted, 1);
                EXPECT_EQ(counts.failed, 2);
                EXPECT_EQ(counts.emptied_values, 0);
                ASSERT_EQ(rows.size(), 1u);
                EXPECT_EQ(rows[0][0], "2");
                EXPECT_TRUE(file.starts_with("     1 Insert Error with Key: ")) << file;
                EXPECT_NE(std::find_if(m.Report().begin(), m.Report().end(),
                                       [&](const std::string& line) {
                                           return line.starts_with("Rec N 1: ") &&
                                                  line.find(c.reason) != std::string::npos;
                                       }),
                          m.Report().end());
                continue;
            }
            // Answering yes keeps all three records. The two emptied values have their own count,
            // so no row is reported as failed.
            EXPECT_EQ(counts.inserted, 3);
            EXPECT_EQ(counts.failed, 0);
            EXPECT_EQ(counts.emptied_values, 2);
            ASSERT_EQ(rows.size(), 3u);
            EXPECT_EQ(rows[0][1], "1") << "only record 2 keeps its value";
            // The error file is written though no row failed. It lists each emptied value with its
            // field, so the user can find the NULLs that were not NULL in the source.
            EXPECT_TRUE(file.starts_with("     1 Value Emptied with Key: ")) << file;
            EXPECT_NE(file.find(std::string("field ") + c.column), std::string::npos) << file;
            EXPECT_NE(file.find("\r\n     3 Value Emptied with Key: "), std::string::npos) << file;
            EXPECT_NE(std::find(m.Report().begin(), m.Report().end(),
                                "3 records read: 3 inserted, 0 failed, 2 damaged values copied "
                                "as NULL"),
                      m.Report().end());
            EXPECT_TRUE(m.w().Warnings.AnyDataLoss());
        }
    }
}

// A disk that fills up mid-copy, as the server reports it; `failures` executions fail, the
// ones after them pass again (the disk freed).
void FailExecutionsAfter(int executions, int failures = std::numeric_limits<int>::max()) {
    // The counter is shared because the function is stored elsewhere and may be copied, and atomic
    // because copying in jobs can execute statements at the same time.
    auto count = std::make_shared<std::atomic<int>>(0);
    dest::SetExecuteFault([count, executions, failures] {
        const int n = ++*count;
        // With 30 and 1, the 31st execution fails and the 32nd passes. The difference is compared
        // instead of a sum, because adding the default of the largest int to executions would
        // overflow.
        if (n > executions && n - executions <= failures) {
            throw dest::DatabaseError(
                "I/O error during \"write\" operation for file \"/data/dest.fdb\"\n"
                "-Error while trying to write to file\n-No space left on device",
                {isc_io_error, isc_io_write_err}, "58030");
        }
    });
}

struct NoFault {
    // The failing hook is set for the whole process. Clearing it on destruction also covers a test
    // that leaves early through an ASSERT, which would otherwise break the tests after it.
    ~NoFault() { dest::SetExecuteFault(nullptr); }
};

// The copy's sends before the failing one, row by row and in batches.
struct FaultCase {
    const char* what;
    // The two ways of sending must lose the same rows, so a case gives how many rows go in one
    // send and, to match it, how many sends succeed.
    int batch_rows;
    int executions;
};

TEST(Transfer, ADatabaseErrorStopsTheCopyAtOnce) {
    for (const FaultCase& f : {
             // The look for the table, its columns checked, the emptying, the column list,
             // then rows 1 to 24.
             FaultCase{"row by row", 1, 4 + 24},
             // The look, the columns, the emptying, the column list, rows 1 to 9 and 10 to 19.
             FaultCase{"in batches", 10, 4 + 2},
         }) {
        SCOPED_TRACE(f.what);
        Migration m;
        m.Table("T.DB", IdName(), Numbered(40));
        m.ToCreating();
        m.Execute();
        m.w().transfer.batch_rows = f.batch_rows;
        // The run's claim of the database is taken before the statements counted.
        const auto claim = m.w().transfer.HoldRun();
        NoFault no_fault;
        FailExecutionsAfter(f.executions);
        TransferCounts c = m.Transfer("T.DB");
        // Cleared before the checks, because Select executes statements too and would fail as
        // well.
        dest::SetExecuteFault(nullptr);
        EXPECT_TRUE(c.fatal);
        EXPECT_EQ(c.failed, 0) << "no flood of failed rows";
        // The commit comes as record 20 is reached and before it is sent, so it covers 19. Row by
        // row, records 20 to 24 were sent after it and are rolled back when record 25 fails. In
        // batches, the send after 10 to 19 fails. Both ways end at 19.
        EXPECT_EQ(c.inserted, 19) << "the rows committed at row 20";
        EXPECT_TRUE(c.error_file.empty());
        ASSERT_EQ(m.host.errors.size(), 1u);
        EXPECT_NE(m.host.errors[0].find("No space left on device"), std::string::npos);
        EXPECT_EQ(m.Select("select count(*) from T")[0][0], "19");
    }
}

TEST(Transfer, AFastLoadEndedByADatabaseErrorStillPutsTheDatabaseBack) {
    Migration m;
    const PxTableSpec spec = IdName();
    m.Table("T.DB", spec, Numbered(40));
    testkit::WriteParadoxIndex(m.src / "T.X02", spec, {{2}, false, "", 0});
    m.ToCreating();
    m.Execute();
    m.w().transfer.chkFastLoad.Checked = true;
    m.w().transfer.batch_rows = 1;  // row by row: the 31st send is a row's
    const auto claim = m.w().transfer.HoldRun();  // taken before the statements counted
    NoFault no_fault;
    // Only one execution fails. The statements that put forced writes and the indexes back come
    // after it and must reach the server.
    FailExecutionsAfter(30, 1);  // past the emptying and the load's own statements
    TransferCounts c = m.Transfer("T.DB");
    dest::SetExecuteFault(nullptr);
    EXPECT_TRUE(c.fatal);
    // A fast load commits so rarely that 40 rows have no commit between them, so the rows sent
    // before the error are all rolled back.
    EXPECT_EQ(c.inserted, 0) << "no commit came before the error";
    ASSERT_EQ(m.host.errors.size(), 1u);
    EXPECT_NE(m.host.errors[0].find("No space left on device"), std::string::npos);
    EXPECT_EQ(m.Select("select mon$forced_writes from mon$database")[0][0], "1");
    EXPECT_EQ(m.Select("select count(*), sum(coalesce(rdb$index_inactive, 0)) from rdb$indices "
                       "where rdb$relation_name = 'T'"),
              (std::vector<std::vector<std::string>>{{"2", "0"}}));
}

TEST(Transfer, RowErrorsAndDatabaseErrorsAreToldApart) {
    struct Case {
        std::vector<std::int64_t> codes;
        std::string sqlstate;
        bool fatal;
    };
    // Either sign is enough for a fatal error: a connection or disk code without an SQLSTATE, or
    // the state 08003 without any code. Errors that concern one row's values are not fatal, and
    // the copy goes on with the next row.
    for (const Case& c : {
             Case{{isc_unique_key_violation}, "23000", false},
             Case{{isc_convert_error}, "22018", false},
             Case{{isc_arith_except, isc_string_truncation}, "22001", false},
             Case{{isc_transliteration_failed}, "22018", false},
             Case{{isc_io_error, isc_io_write_err}, "", true},
             Case{{isc_network_error, isc_net_write_err}, "08006", true},
             Case{{isc_att_shutdown}, "", true},
             Case{{isc_shutdown}, "", true},
             Case{{}, "08003", true},
         }) {
        EXPECT_EQ(dest::DatabaseError("x", c.codes, c.sqlstate).Fatal(), c.fatal)
            << (c.codes.empty() ? 0 : c.codes[0]) << " " << c.sqlstate;
    }
}

TEST(Transfer, TheReasonOfAFailedRowIsTheServersPreciseLine) {
    struct Case {
        std::string message, reason;
    };
    // The general lines of the server are passed over, such as "Dynamic SQL Error" and the
    // arithmetic one, for the first that says what happened. Its leading dash is dropped. Details
    // after it, like the expected length, are left out, and a message of one plain line is
    // returned as it is.
    for (const Case& c : {
             Case{"violation of PRIMARY or UNIQUE KEY constraint \"INTEG_2\" on table \"T\"\n"
                  "-Problematic key value is (\"ID\" = 3)",
                  "violation of PRIMARY or UNIQUE KEY constraint \"INTEG_2\" on table \"T\""},
             Case{"Dynamic SQL Error\n-SQL error code = -303\n-arithmetic exception, numeric "
                  "overflow, or string truncation\n-Cannot transliterate character between "
                  "character sets",
                  "Cannot transliterate character between character sets"},
             Case{"arithmetic exception, numeric overflow, or string truncation\n-string right "
                  "truncation\n-expected length 5, actual 9",
                  "string right truncation"},
             Case{"Parameter position 2 is out of range", "Parameter position 2 is out of range"},
         }) {
        EXPECT_EQ(dest::ReasonLine(c.message), c.reason);
    }
}

TEST(Transfer, CopyAllTakesEveryUsedTableAndStopsOnADatabaseError) {
    Migration m;
    for (const char* name : {"A.DB", "B.DB", "C.DB"})
        m.Table(name, IdName(), Numbered(25));
    m.ToCreating();
    m.Execute();
    NoFault no_fault;
    // Each table's last progress and the run's, as (table done, table total, run done, run total).
    std::map<std::string, std::vector<std::int64_t>> last_progress;
    CopyAllCallbacks progress;
    progress.progress = [&](const std::string& table, const ProgressFigures& t,
                            const ProgressFigures& run) {
        // Each call overwrites the one before, so what remains is the state at the end of each
        // table. The run's part grows by 25 a table, 25, 50 and 75, against a total known from the
        // start.
        last_progress[table] = {t.done, t.total, run.done, run.total};
    };
    CopyAllResult all =
        CopyAllTables(m.w().transfer, m.w().Tables, m.w().Fields, m.w().Warnings, progress);
    EXPECT_EQ(
        last_progress,
        (std::map<std::string, std::vector<std::int64_t>>{
            {"A.DB", {25, 25, 25, 75}}, {"B.DB", {25, 25, 50, 75}}, {"C.DB", {25, 25, 75, 75}}}));
    ASSERT_EQ(all.tables.size(), 3u);
    EXPECT_EQ(all.inserted, 75);
    EXPECT_EQ(all.tables[1].destination, "B");
    EXPECT_TRUE(m.host.questions.empty()) << "no questions while copying all";

    // Cancelled at the first commit: the rows before it stay.
    CopyAllCallbacks cancel_at_once;
    // The copy asks this at a commit, the first as record 10 is reached, so records 1 to 9 stay.
    // No result is made for B and C, which leaves one entry in the list.
    cancel_at_once.cancel = [] { return true; };
    all = CopyAllTables(m.w().transfer, m.w().Tables, m.w().Fields, m.w().Warnings, cancel_at_once);
    ASSERT_EQ(all.tables.size(), 1u);
    EXPECT_TRUE(all.cancelled);
    EXPECT_EQ(all.tables[0].counts.inserted, 9);

    // The disk fills up during B: C is not tried.
    for (const FaultCase& f : {
             // A's look for the table, columns checked, emptying, column list and 25 rows; B's
             // look, columns, emptying, column list and rows 1 to 10.
             FaultCase{"row by row", 1, 4 + 25 + 4 + 10},
             // A's look, columns, emptying, column list and rows 1 to 9, 10 to 19 and 20 to
             // 25; B's look, columns, emptying, column list and rows 1 to 9.
             FaultCase{"in batches", 10, 4 + 3 + 4 + 1},
         }) {
        SCOPED_TRACE(f.what);
        m.w().transfer.batch_rows = f.batch_rows;
        // Row by row, 43 sends pass and the 44th is record 11 of B. In batches, 12 pass and the
        // 13th is B's records 10 to 19. In both, B has committed its first 9 records.
        FailExecutionsAfter(f.executions);
        all = CopyAllTables(m.w().transfer, m.w().Tables, m.w().Fields, m.w().Warnings);
        dest::SetExecuteFault(nullptr);
        // B has a result because it was begun, C has none. The run's total keeps what was
        // committed in both: 25 of A and 9 of B.
        ASSERT_EQ(all.tables.size(), 2u);
        EXPECT_TRUE(all.stopped);
        EXPECT_NE(all.stop_message.find("No space left on device"), std::string::npos);
        EXPECT_EQ(all.tables[1].counts.inserted, 9);
        EXPECT_EQ(all.inserted, 25 + 9);
    }
}

// What a run tells, without its times: each table's counts, report and warnings, and the
// failed rows in the order the callbacks gave them.
struct Told {
    std::vector<std::string> events;
    CopyAllCallbacks callbacks;
    Told() {
        // The callbacks hold a pointer to this object, so it must stay where it is while a run
        // uses them; a copy would still write into the first one's list.
        callbacks.table_started = [this](const TableCopyResult& r) {
            events.push_back("start " + r.source);
        };
        callbacks.row_failed = [this](const TableCopyResult& r, std::int64_t row,
                                      const std::string& key, const std::string&) {
            events.push_back("row " + r.source + " " + std::to_string(row) + " " + key);
        };
        callbacks.table_done = [this](const TableCopyResult& r) {
            // Everything a table's result tells is put into one line without the seconds, which
            // differ from run to run and would make two equal runs look different.
            std::string done =
                "done " + r.source + " > " + r.destination + " " + std::to_string(r.counts.read) +
                " " + std::to_string(r.counts.inserted) + " " + std::to_string(r.counts.failed) +
                " [" + r.counts.error_file + "] " + r.error;
            for (const Warning& w : r.warnings)
                done += " warning: " + w.text;
            events.push_back(done);
            for (const std::string& line : r.report)
                events.push_back("  " + line);
        };
    }
};

TEST(Transfer, JobsCopyWhatOneAtATimeCopiesAndTellItInTheSameOrder) {
    Migration m;
    // Tables of different lengths, so that the jobs finish out of list order; B has a
    // refused row and C a missing memo file copied empty.
    m.Table("A.DB", IdName(), Numbered(95));
    Rows b = Numbered(30);
    // Record 21 repeats the key of record 4. The other 29 arrive, and the key in the error file
    // and the events is "4".
    b[20][0] = PxCell::Int(4);
    m.Table("B.DB", IdName(), b);
    PxTableSpec memo;
    memo.fields = {{"ID", px::kLong}, {"NOTE", px::kMemo, 10}};
    memo.key_fields = 1;
    m.Table("C.DB", memo, {{PxCell::Int(1), PxCell::Text(std::string(300, 'c'))}});
    std::filesystem::remove(m.src / "C.MB");
    m.Table("D.DB", IdName(), Numbered(3));
    m.ToCreating();
    m.Execute();
    TransferPage& page = m.w().transfer;
    // A run of all tables asks nothing about the missing memo file, so the choice is set
    // beforehand. C's one record then arrives with an empty NOTE and a warning.
    page.missing_memos = MissingMemos::Null;
    const std::filesystem::path errors = m.dir / "errors";
    std::filesystem::create_directories(errors);
    // The error files go to a folder of their own, so B.TXT can be removed and read between the
    // runs.
    page.ErrorDirectory = [errors] { return errors; };

    Told serial;
    const CopyAllResult one =
        CopyAllTablesInJobs(page, m.w().Tables, m.w().Fields, m.w().Warnings, 1, serial.callbacks);
    const std::string serial_errors = testkit::ReadFile(errors / "B.TXT");
    const std::vector<Warning> serial_warnings = m.w().Warnings.All();
    for (int jobs : {2, 3, 8}) {
        // Without removing it, an earlier run's file could pass for one this run failed to write.
        std::filesystem::remove(errors / "B.TXT");
        Told parallel;
        const CopyAllResult many = CopyAllTablesInJobs(page, m.w().Tables, m.w().Fields,
                                                       m.w().Warnings, jobs, parallel.callbacks);
        // The jobs may finish in another order, as D is much shorter than A. The events must still
        // come in list order, with each table's failed rows between its start and its end. Eight
        // jobs for four tables must change nothing either.
        EXPECT_EQ(parallel.events, serial.events) << jobs << " jobs";
        EXPECT_EQ(many.read, one.read);
        EXPECT_EQ(many.inserted, one.inserted);
        EXPECT_EQ(many.failed, 1);
        EXPECT_FALSE(many.stopped || many.cancelled);
        EXPECT_EQ(testkit::ReadFile(errors / "B.TXT"), serial_errors);
        // The number stays the same after each run: a repeated copy does not pile up the warnings
        // of the one before.
        ASSERT_EQ(m.w().Warnings.All().size(), serial_warnings.size());
        EXPECT_EQ(m.Select("select (select count(*) from A), (select count(*) from B), "
                           "(select count(*) from C), (select count(*) from D) from rdb$database"),
                  (std::vector<std::vector<std::string>>{{"95", "29", "1", "3"}}));
    }
    EXPECT_EQ(serial.events[0], "start A.DB");
    EXPECT_NE(std::find(serial.events.begin(), serial.events.end(), "row B.DB 21 \"4\""),
              serial.events.end());

    // Every statement fails as on a full disk: the tables under way stop, no other starts.
    NoFault no_fault;
    // With 0, the very first statement already fails, so the tables under way stop before they
    // insert anything.
    FailExecutionsAfter(0);
    const CopyAllResult failed =
        CopyAllTablesInJobs(page, m.w().Tables, m.w().Fields, m.w().Warnings, 2);
    dest::SetExecuteFault(nullptr);
    EXPECT_TRUE(failed.stopped);
    EXPECT_NE(failed.stop_message.find("No space left on device"), std::string::npos);
    // How many tables had started when the error came depends on timing, so the count is a range:
    // at least one and at most the two that the jobs had taken. The first result is still A.DB,
    // the first of the list.
    ASSERT_GE(failed.tables.size(), 1u);
    EXPECT_LE(failed.tables.size(), 2u) << "no table starts after the database failed";
    EXPECT_EQ(failed.tables[0].source, "A.DB");
}

TEST(Transfer, NoSourceTableChosen) {
    Migration m;
    m.Table("T.DB", IdName(), Numbered(1));
    m.ToCreating();
    m.Execute();
    m.w().Fire("btnTransferQuery");
    EXPECT_EQ(m.host.messages.back(), "Select Source Table Name to copy records!");
    // Now a table is chosen, so the same button gets as far as the question about copying, and the
    // queued answer is no.
    m.w().transfer.lbxSTableNames.ItemIndex = 0;
    m.host.answers = {false};
    m.w().Fire("btnTransferQuery");
    EXPECT_EQ(m.Select("select count(*) from T")[0][0], "0")
        << "No to the copy question changes nothing";
}

// A script executed and never followed by a copy still leaves its trigger when the window
// closes: the numbering starts after what the table holds.
TEST(Transfer, TheTriggersComeWhenTheWindowClosesWithoutACopy) {
    Migration m;
    PxTableSpec spec = IdName();
    // Makes ID a field that numbers itself. Its trigger is held back until the data is in, which
    // is why one statement is waiting after the script.
    spec.fields[0].code = px::kAutoInc;
    m.Table("M.DB", spec, Numbered(3));
    m.ToCreating();
    m.Execute();
    ASSERT_EQ(m.w().creating.AfterData.size(), 1u);
    // The row is added after the script and outside any copy. The number must be taken from the
    // table when the trigger is made: starting from the source's 3 records or from 1 would later
    // collide with this 7.
    m.Exec("INSERT INTO M (ID, NAME) VALUES (7, 'by hand')");
    m.host.messages.clear();
    EXPECT_TRUE(m.w().CloseQuery());
    // The list is emptied once its statements have run, so nothing is left to be made a second
    // time.
    EXPECT_TRUE(m.w().creating.AfterData.empty());
    ASSERT_FALSE(m.host.messages.empty());
    EXPECT_EQ(m.host.messages.front(),
              "Added after the data:\nTrigger BI_M_ID of M created: a new row without ID gets 8");
    m.Exec("INSERT INTO M (NAME) VALUES ('new')");
    // The row was inserted without an ID, so the 8 comes from the trigger, one above the largest
    // ID in the table.
    EXPECT_EQ(m.Select("SELECT ID FROM M WHERE NAME = 'new'")[0][0], "8");
}

TEST(Transfer, EachCopySetsItsGeneratorsAndARuleWaitsForBothOfItsTables) {
    Migration m;
    PxTableSpec master = IdName();
    master.fields[0].code = px::kAutoInc;
    m.Table("M.DB", master, Numbered(3));
    PxTableSpec detail;
    detail.key_fields = 1;
    detail.fields = {{"ID", px::kLong}, {"M_ID", px::kLong}};
    m.Table("D.DB", detail, {{PxCell::Int(1), PxCell::Int(3)}});
    // Describes a rule of D: its second field must be found in the first field of M.DB. The wizard
    // turns it into the foreign key FK_D_M.
    testkit::WriteParadoxValidity(m.src / "D.VAL", detail, {}, {{"ByM", {2}, "M.DB", {1}, false}});
    m.ToCreating();
    EXPECT_TRUE(m.w().creating.chkCreateGenerators.Checked);
    m.Execute();
    ASSERT_EQ(m.w().creating.AfterData.size(), 2u) << "the master's trigger and the foreign key";

    // The detail goes in first on purpose. Its M_ID is 3 while M is still empty, so a foreign key
    // that was already there would refuse the row.
    EXPECT_EQ(m.Transfer("D.DB").inserted, 1);
    EXPECT_EQ(m.w().creating.AfterData.size(), 2u) << "the master is not copied yet";
    EXPECT_EQ(m.Transfer("M.DB").inserted, 3);
    // Copying M completes both: its trigger, which needed M's data, and the foreign key, which
    // needed the rows of both tables.
    EXPECT_TRUE(m.w().creating.AfterData.empty());
    const auto& report = m.Report();
    EXPECT_NE(std::find(report.begin(), report.end(),
                        "Generator GEN_M_ID is at 3: a new row without ID gets 4"),
              report.end());
    EXPECT_NE(std::find(report.begin(), report.end(), "Foreign key FK_D_M of D added"),
              report.end());
    EXPECT_NE(std::find(report.begin(), report.end(),
                        "Trigger BI_M_ID of M created: a new row without ID gets 4"),
              report.end());
    // The report only says that the key was added, so the catalogue is asked whether it is really
    // there and of the right kind.
    EXPECT_EQ(m.Select("SELECT RDB$CONSTRAINT_TYPE FROM RDB$RELATION_CONSTRAINTS WHERE "
                       "RDB$CONSTRAINT_NAME = 'FK_D_M'"),
              (std::vector<std::vector<std::string>>{{"FOREIGN KEY"}}));
}

}  // namespace
}  // namespace dorvask::testing
