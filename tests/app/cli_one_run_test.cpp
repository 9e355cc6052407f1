// One migration at a time per database: a second run into a database that a live run holds
// stops before it changes anything, and a killed run's claim does not outlive it.

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <thread>

#include "descfile/description.h"
#include "migrate_support.h"

namespace dorvask {
namespace {

using namespace clitest;
namespace fs = std::filesystem;

constexpr int kRows = 5000;

bool Await(const std::function<bool()>& ready) {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < limit) {
        if (ready()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

std::string Host() {
    char name[256] = {};
    gethostname(name, sizeof name - 1);
    return name;
}

// Rows committed so far; 0 while the table is not there yet.
std::int64_t RowsSoFar(const std::string& database) {
    try {
        return RowCount(database, "T", TestServerPassword());
    } catch (const std::exception&) {
        return 0;
    }
}

class OneRunAtATime : public ::testing::Test {
  protected:
    void SetUp() override {
        if (TestServer().empty()) {
            GTEST_SKIP() << "DORVASK_TEST_SERVER is not set; start the test server with "
                            "scripts/fbserver.sh start and eval \"$(scripts/fbserver.sh env)\"";
        }
        run_.Table(kRows);
        testkit::WriteFile(run_.dir / "password", TestServerPassword() + "\n");
        fs::create_directories(other_);
    }
    // dorvask-cli migrate of the source into the server database, in `cwd`.
    std::vector<std::string> Args(std::vector<std::string> extra) const {
        std::vector<std::string> args = {
            kCli,         "migrate", "--source",        run_.src.string(),
            "--database", database_, "--password-file", (run_.dir / "password").string()};
        args.insert(args.end(), extra.begin(), extra.end());
        return args;
    }

    MigrateRun run_;
    fs::path other_ = run_.dir / "other";  // a second working folder with its own files
    std::string database_ = TestServer() + ":" + (run_.dir / "d.fdb").string();
};

TEST_F(OneRunAtATime, ASecondRunIntoAServerDatabaseStopsBeforeChangingAnything) {
    struct Case {
        const char* what;
        std::vector<std::string> first, second;
        bool same_folder;  // the second run shares the first one's description file
    };
    for (const Case& c : {
             Case{"two folders, two jobs", {"--jobs", "2", "--commit-every", "1"}, {}, false},
             Case{"--bulk, one description file",
                  {"--bulk", "--commit-every", "1"},
                  {"--bulk"},
                  true},
         }) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> first = Args(c.first);
        first.emplace_back("--create");
        testkit::RunningProgram running(run_.dir.path(), first);
        // Held still while it copies, so that the second run surely meets it.
        ASSERT_TRUE(Await([&] {
            return RowsSoFar(database_) > 0 &&
                   (!c.same_folder || ReadFastLoad(run_.dir / "migrate.ini").has_value());
        })) << running.Err();
        running.Signal(SIGSTOP);
        const std::int64_t rows_before = RowsSoFar(database_);
        testkit::ProgramResult second =
            testkit::RunIn(c.same_folder ? run_.dir.path() : other_, Args(c.second));
        EXPECT_EQ(second.status, 2) << second.out << second.err;
        EXPECT_NE(second.err.find("another migration into this database is running (since "),
                  std::string::npos)
            << second.err;
        EXPECT_NE(second.err.find(", from " + Host() + ")"), std::string::npos) << second.err;
        EXPECT_EQ(RowsSoFar(database_), rows_before) << "nothing emptied or filled";
        if (c.same_folder) {
            EXPECT_TRUE(ReadFastLoad(run_.dir / "migrate.ini"))
                << "the first run's fast load is its own to put back";
        }
        running.Signal(SIGCONT);
        testkit::ProgramResult done = running.Wait();
        EXPECT_EQ(done.status, 0) << done.out << done.err;
        EXPECT_EQ(RowsSoFar(database_), kRows) << "no row twice";
        EXPECT_FALSE(ReadFastLoad(run_.dir / "migrate.ini"));
        // The next run finds the database free again.
        testkit::ProgramResult after = testkit::RunIn(other_, Args({}));
        EXPECT_EQ(after.status, 0) << after.out << after.err;
        EXPECT_EQ(RowsSoFar(database_), kRows);
        std::error_code ec;
        fs::remove(run_.dir / "d.fdb", ec);
        fs::remove(run_.dir / "migrate.ini", ec);
    }
}

TEST_F(OneRunAtATime, AKilledRunsClaimEndsWithIt) {
    {
        std::vector<std::string> first = Args({"--create"});
        testkit::RunningProgram running(run_.dir.path(), first);
        ASSERT_TRUE(Await([&] { return RowsSoFar(database_) > 0; })) << running.Err();
        running.Signal(SIGKILL);
        running.Wait();
    }
    testkit::ProgramResult next = testkit::RunIn(run_.dir.path(), Args({}));
    EXPECT_EQ(next.status, 0) << next.out << next.err;
    EXPECT_EQ(RowsSoFar(database_), kRows);
}

TEST(OneRunAtATimeEmbedded, ASecondRunIntoAnOpenEmbeddedDatabaseStops) {
    MigrateRun run;
    run.Table(kRows);
    const fs::path other = run.dir / "other";
    fs::create_directories(other);
    const std::string database = (run.dir / "d.fdb").string();
    testkit::RunningProgram running(run.dir.path(), {kCli, "migrate", "--source", run.src.string(),
                                                     "--database", database, "--create"});
    // The destinations are recorded just before the first row goes in.
    ASSERT_TRUE(Await([&] {
        InitTexts init;
        ReadInit(run.dir / "migrate.ini", init);
        return !init.Destinations.empty();
    })) << running.Err();
    running.Signal(SIGSTOP);
    testkit::ProgramResult second = testkit::RunIn(
        other, {kCli, "migrate", "--source", run.src.string(), "--database", database});
    EXPECT_EQ(second.status, 2) << second.out << second.err;
    EXPECT_NE(second.err.find("is open in another program"), std::string::npos) << second.err;
    running.Signal(SIGCONT);
    testkit::ProgramResult done = running.Wait();
    EXPECT_EQ(done.status, 0) << done.out << done.err;
    EXPECT_EQ(RowCount(database, "T"), kRows) << "no row twice";
}

}  // namespace
}  // namespace dorvask
