// Rows sent many to a round trip are accounted for exactly as rows sent one by one: the same
// rows fail with the same reasons in the same order, every other row arrives once.

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <optional>
#include <set>

#include "migrate_support.h"
#include "source/paradox/px_format.h"
#include "testkit/paradox_writer.h"

namespace dorvask {
namespace {

namespace fs = std::filesystem;
namespace px = source::paradox;
using clitest::kCli;
using testkit::PxCell;

// T.DB of 2,500 rows whose failures fall inside and across batches: keys repeated from an
// earlier batch (5, 17 and 18 in one batch; 1500 in the second file of rows an embedded fast
// load writes), from the row before (41), a NULL key (50), and memos that point past their cut
// memo file (23, 62 and 2301, refused before they are sent). The failing rows with their keys.
constexpr int kRows = 2500;
const std::map<int, std::string> kFailing = {{5, "3"},   {17, "2"},      {18, "2"},
                                             {23, "23"}, {41, "41"},     {50, ""},
                                             {62, "62"}, {1500, "1499"}, {2301, "2301"}};

void WriteTable(const fs::path& dir) {
    testkit::PxTableSpec spec;
    spec.fields = {{"ID", px::kLong}, {"NAME", px::kAlpha, 20}, {"NOTE", px::kMemo, 20}};
    spec.key_fields = 1;
    std::vector<std::vector<PxCell>> rows;
    for (int i = 1; i <= kRows; ++i) {
        PxCell id = PxCell::Int(i);
        if (i == 5) id = PxCell::Int(3);
        if (i == 17 || i == 18) id = PxCell::Int(2);
        if (i == 40) id = PxCell::Int(41);
        if (i == 50) id = PxCell::Null();
        if (i == 1500) id = PxCell::Int(1499);
        PxCell note = i % 6 == 0 ? PxCell::Null() : PxCell::Text("note " + std::to_string(i));
        if (i == 23 || i == 62 || i == 2301) note = PxCell::Text(std::string(300, 'm'));
        rows.push_back({id, PxCell::Text("name " + std::to_string(i)), note});
    }
    testkit::WriteParadoxTable(dir / "T.DB", spec, rows);
    fs::resize_file(dir / "T.MB", 100);  // the long memos point past its end
}

// What a run tells and leaves that must not depend on how its rows were sent.
struct Outcome {
    int status = -1;
    std::vector<std::string> report;  // the summary's row lines and totals
    std::vector<std::string> log;     // the failed rows on standard error
    std::string error_file;
    std::vector<std::string> ids;  // the destination's keys, in order
    bool operator==(const Outcome&) const = default;
};

class BatchAccounting : public ::testing::TestWithParam<bool> {};

TEST_P(BatchAccounting, BatchesFailAndInsertExactlyTheRowsThatRowByRowDoes) {
    const bool on_server = GetParam();
    if (on_server && clitest::TestServer().empty()) {
        GTEST_SKIP() << "DORVASK_TEST_SERVER is not set; start the test server with "
                        "scripts/fbserver.sh start and eval \"$(scripts/fbserver.sh env)\"";
    }
    testkit::TempDir dir("dorvask-batch");
    fs::create_directories(dir / "src");
    WriteTable(dir / "src");
    const std::string password = on_server ? clitest::TestServerPassword() : "";
    testkit::WriteFile(dir / "password", password + "\n");

    struct Case {
        std::vector<std::string> options;
    };
    std::optional<Outcome> row_by_row;
    int run = 0;
    for (const Case& c : {
             Case{{"--batch", "1"}},
             Case{{}},                 // the default of the destination
             Case{{"--batch", "10"}},  // batches of a commit's 10 rows
             Case{{"--batch", "7"}},   // batches across a commit
             Case{{"--commit-every", "25", "--batch", "1"}},
             Case{{"--commit-every", "25", "--batch", "25"}},
             Case{{"--bulk", "--batch", "250"}},  // blocks across commits
             // Embedded: files of rows, each loaded while the next is read; a commit after a
             // file that is not full.
             Case{{"--bulk"}},
             Case{{"--commit-every", "1500"}},
         }) {
        std::string what;
        for (const std::string& o : c.options)
            what += o + " ";
        SCOPED_TRACE(what);
        const fs::path work = dir / ("run" + std::to_string(++run));
        fs::create_directories(work);
        const std::string file = (work / "d.fdb").string();
        const std::string database = on_server ? clitest::TestServer() + ":" + file : file;
        std::vector<std::string> args = {
            kCli,     "migrate",  "--source",        (dir / "src").string(),     "--database",
            database, "--create", "--password-file", (dir / "password").string()};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const testkit::ProgramResult r = testkit::RunIn(work, args);
        EXPECT_EQ((r.out + r.err).find("went one by one"), std::string::npos)
            << "a refused load is no failing row:\n"
            << r.out << r.err;
        Outcome o;
        o.status = r.status;
        for (const std::string& line : clitest::Lines(r.out)) {
            if (line.find("Rec N") != std::string::npos || line.find("1 tables:") == 0)
                o.report.push_back(line);
        }
        for (const std::string& line : clitest::Lines(r.err)) {
            if (line.rfind("dorvask: T.DB row ", 0) == 0) o.log.push_back(line);
        }
        if (fs::exists(work / "T.TXT")) o.error_file = testkit::ReadFile(work / "T.TXT");
        o.ids = clitest::SelectColumn(database, "SELECT ID FROM T ORDER BY ID", password);
        if (!row_by_row) {
            // The rows named are exactly the failing ones, each once, in order.
            ASSERT_EQ(o.status, 1) << r.out << r.err;
            std::string expected_file;
            for (const auto& [row, key] : kFailing) {
                char start[16];
                std::snprintf(start, sizeof start, "%6d", row);
                expected_file += std::string(start) + " Insert Error with Key: \"" + key + "\"\r\n";
            }
            EXPECT_EQ(o.error_file, expected_file);
            EXPECT_EQ(o.log.size(), kFailing.size()) << r.err;
            EXPECT_EQ(o.report.back(), "1 tables: 2500 records read, 2491 inserted, 9 failed");
            EXPECT_EQ(o.ids.size(), 2491u);
            EXPECT_EQ(std::set<std::string>(o.ids.begin(), o.ids.end()).size(), o.ids.size())
                << "no row arrives twice";
            row_by_row = o;
            continue;
        }
        EXPECT_EQ(o.status, row_by_row->status);
        EXPECT_EQ(o.report, row_by_row->report);
        EXPECT_EQ(o.log, row_by_row->log);
        EXPECT_EQ(o.error_file, row_by_row->error_file);
        EXPECT_EQ(o.ids, row_by_row->ids);
    }
}

INSTANTIATE_TEST_SUITE_P(Access, BatchAccounting, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& param) {
                             return param.param ? "Server" : "Embedded";
                         });

}  // namespace
}  // namespace dorvask
