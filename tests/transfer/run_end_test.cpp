// The end message of "Transfer All": one line when every record arrived, otherwise what is
// missing, each thing on its own line.

#include <gtest/gtest.h>

#include "transfer/run_end.h"
#include "transfer/transfer_all.h"

namespace dorvask::testing {
namespace {

// Builds the result of a table whose records were all read, so the gap between records and
// inserted is the only sign of loss. Errors, refused rows and cancelling keep their defaults until
// a case sets them.
TableCopyResult Table(const char* name, std::int64_t records, std::int64_t inserted) {
    TableCopyResult r;
    r.source = name;
    r.counts.records = records;
    r.counts.read = records;
    r.counts.inserted = inserted;
    return r;
}

TEST(RunEnd, SaysWhatDidNotArrive) {
    struct Case {
        const char* what;
        std::vector<TableCopyResult> tables;
        bool cancelled, stopped;
        std::string fast_load_error;
        std::string text;
    };
    // The figures add up: 8 rows inserted and 2 refused make the 10 read. With an error file
    // named, the message points there instead of giving a reason.
    TableCopyResult refused = Table("B.DB", 10, 8);
    refused.counts.failed = 2;
    refused.counts.error_file = "/tmp/B.TXT";
    // An error alone is not enough to choose the wording. With not_created set, B.DB "was not
    // copied"; without it, as in broken below, it "was not finished after 4 records".
    TableCopyResult gone = Table("B.DB", 10, 0);
    gone.error = "Table unknown B";
    gone.not_created = true;
    TableCopyResult broken = Table("B.DB", 10, 4);
    broken.error = "connection lost";
    TableCopyResult cancelled = Table("B.DB", 400000, 59999);
    cancelled.counts.cancelled = true;
    // All 10 records arrive, yet the message still needs lines for the two warnings marked true.
    // The one marked false must not show. The second text already starts with the table's name,
    // and the expected line carries that name once, not twice.
    TableCopyResult lossy = Table("B.DB", 10, 10);
    lossy.warnings = {{"B.DB", "2 memo values were lost", true},
                      {"B.DB", "B.DB: the text looks like 1251", true},
                      {"B.DB", "harmless", false}};
    const std::string head = "Copied 1,005 of 1,010 records of 3 tables";
    for (const Case& c : {
             Case{"all of it",
                  {Table("A.DB", 1000, 1000), Table("B.DB", 10, 10), Table("C.DB", 0, 0)},
                  false,
                  false,
                  "",
                  "1,010 records from 1,010 were inserted into 3 tables"},
             Case{"refused rows",
                  {Table("A.DB", 1000, 1000), refused},
                  false,
                  false,
                  "",
                  "Copied 1,008 of 1,010 records of 3 tables\nB.DB: 2 rows refused, listed in "
                  "/tmp/B.TXT\nNot reached: C.DB"},
             Case{"no destination table",
                  {gone},
                  false,
                  false,
                  "",
                  "Copied 0 of 1,010 records of 3 tables\nB.DB was not copied: Table unknown B\n"
                  "Not reached: A.DB, C.DB"},
             Case{"stopped",
                  {broken},
                  false,
                  true,
                  "",
                  "Copied 4 of 1,010 records of 3 tables; the run stopped: connection lost\nB.DB "
                  "was not finished after 4 records: connection lost\nNot reached: A.DB, C.DB"},
             Case{"cancelled",
                  {cancelled},
                  true,
                  false,
                  "",
                  "Copied 59,999 of 1,010 records of 3 tables; cancelled\nB.DB was cancelled "
                  "after 59,999 records of 400,000\nNot reached: A.DB, C.DB"},
             Case{"values lost",
                  {Table("A.DB", 995, 995), lossy},
                  false,
                  false,
                  "index error",
                  head + "\nNot reached: C.DB\nFast load: index error\nB.DB: 2 memo values were "
                         "lost\nB.DB: the text looks like 1251"},
             Case{"values changed, records whole",
                  {Table("A.DB", 1000, 1000), lossy, Table("C.DB", 0, 0)},
                  false,
                  false,
                  "",
                  "1,010 records from 1,010 were inserted into 3 tables\nB.DB: 2 memo values were "
                  "lost\nB.DB: the text looks like 1251"},
         }) {
        // The results go in through AddTableResult, so the totals in the text come from the same
        // adding up a run uses: 995 and 10 inserted give the 1,005 of "values lost". The loop
        // variable is a copy because the case is const and the result is moved from.
        CopyAllResult result;
        for (TableCopyResult r : c.tables)
            AddTableResult(result, std::move(r));
        result.cancelled = c.cancelled;
        result.stopped = c.stopped;
        if (c.stopped) result.stop_message = "connection lost";
        // The names are those of the whole run. One without a result is listed as not reached, so
        // a run that ended after B.DB alone names both A.DB and C.DB.
        const RunEnd end = EndOfRun(result, 1010, {"A.DB", "B.DB", "C.DB"}, c.fast_load_error);
        EXPECT_EQ(end.text, c.text) << c.what;
        // Complete must mean exactly that the message is a single line. A run whose records all
        // arrived but whose values changed has extra lines, so it does not count as complete.
        EXPECT_EQ(end.complete, c.text.find('\n') == std::string::npos) << c.what;
    }
    EXPECT_EQ(Grouped(0), "0");
    EXPECT_EQ(Grouped(999), "999");
    EXPECT_EQ(Grouped(1000), "1,000");
    // The sign stays outside the grouping: seven digits split into 1, 234 and 567 with the minus
    // in front.
    EXPECT_EQ(Grouped(-1234567), "-1,234,567");
}

TEST(RunEnd, TheSummaryKeepsItsColumnsAlignedWhateverTheNames) {
    CopyAllResult run;
    TableCopyResult a = Table("A.DB", 5, 5);
    a.destination = "A";
    a.seconds = 0.5;
    TableCopyResult b = Table("B.DB", 123456, 123000);
    // The name has 31 characters and sets the width of the first column; the header, the short
    // name A and the Total line are padded to it.
    b.destination = "A_TABLE_NAME_OF_THIRTY_ONE_CHAR";
    b.counts.failed = 456;
    b.error = "cancelled";
    run.tables = {a, b};
    // The totals are set by hand to agree with the two tables: 5 + 123456 read, 5 + 123000
    // inserted. The time is not set for the run, so the 0.50 expected in the last line is the sum
    // over the tables.
    run.read = 123461;
    run.inserted = 123005;
    run.failed = 456;
    const std::vector<std::string> lines = SummaryLines(run);
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0], "Table                             Read Inserted Failed Seconds");
    EXPECT_EQ(lines[1], "A                                    5        5      0    0.50");
    EXPECT_EQ(lines[2], "A_TABLE_NAME_OF_THIRTY_ONE_CHAR 123456   123000    456    0.00");
    EXPECT_EQ(lines[3], "  not copied completely: cancelled");
    EXPECT_EQ(lines[4], "Total                           123461   123005    456    0.50");
    // Short names keep it narrow: the whole line is read at the window's start size.
    run.tables = {a};
    run.read = run.inserted = 5;
    run.failed = 0;
    // With nothing wider than the headings, each column shrinks to its heading and one space
    // separates them.
    EXPECT_EQ(SummaryLines(run)[0], "Table Read Inserted Failed Seconds");
}

}  // namespace
}  // namespace dorvask::testing
