// One run at a time: the claim of a database, as the server and the embedded engine keep it.

#include "dest/run_claim.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "dest/catalog.h"
#include "dest/database.h"
#include "dest/operations.h"
#include "dest/query.h"
#include "dest/transaction.h"
#include "dest_test_env.h"

namespace dorvask::dest::testing {
namespace {

// Checks that a database admits one RunClaim at a time, that a claim lasts as long as the object
// holding it, and that its table stays out of the destination's table list. Each fixture test
// starts from a new database's settings and an unopened Database that carries them, from which the
// claims are made. The wording of a claim's start time is tested apart, without a database.
class RunClaimTest : public DestTest {
  protected:
    void SetUp() override {
        DestTest::SetUp();
        // A skip in the base SetUp returns only from that function, so without this check a
        // database would still be asked for.
        if (IsSkipped()) return;
        settings_ = NewDatabase("claim.fdb");
        SetDestinationParams(like_, settings_);
    }
    DestinationSettings settings_;
    Database like_;  // names the database; never opened itself
};

TEST_P(RunClaimTest, ASecondClaimIsRefusedWhileTheFirstLivesAndTakenOnceItEnds) {
    auto first = std::make_unique<RunClaim>(like_);
    try {
        RunClaim second(like_);
        FAIL() << "a second claim of a claimed database";
    } catch (const RunClaimedError& e) {
        const std::string text = e.what();
        EXPECT_NE(text.find("another migration into this database is running (since "),
                  std::string::npos)
            << text;
        EXPECT_EQ(text.find("unknown"), std::string::npos) << "the holder is named\n" << text;
    }
    first.reset();
    EXPECT_NO_THROW(RunClaim again(like_)) << "the claim ended with its holder";
}

TEST_P(RunClaimTest, TheClaimTableIsNoDestinationTable) {
    { RunClaim claim(like_); }
    Database db;
    SetDestinationParams(db, settings_);
    db.Open();
    Transaction tr(db);
    Query q(db, tr);
    tr.Start();
    q.SetText("CREATE TABLE T (N INTEGER)");
    q.Execute();
    tr.Commit();
    tr.Start();
    std::vector<std::string> names;
    ListDestinationTables(q, names);
    EXPECT_EQ(names, std::vector<std::string>{"T"});
    q.SetText("SELECT COUNT(*) FROM DORVASK$RUN");
    q.Execute();
    // The claim's block closed before this database was opened, yet both rows are still counted:
    // ending a claim does not empty its table.
    EXPECT_EQ(q.FieldAsInteger(0), 2) << "the lock row and the holder's row";
}

// Seconds are dropped, so 04:12:55 becomes 04:12, and text that is empty or no timestamp gives an
// empty string.
TEST(RunClaimSince, SaysTheTimeAndTheDateOfAnotherDay) {
    EXPECT_EQ(SinceText("2026-12-18 04:12:55", "2026-12-18"), "04:12");
    EXPECT_EQ(SinceText("2026-12-17 23:59:00", "2026-12-18"), "2026-12-17 23:59");
    EXPECT_EQ(SinceText("", "2026-12-18"), "");
    EXPECT_EQ(SinceText("yesterday", "2026-12-18"), "");
}

DORVASK_DEST_INSTANTIATE(RunClaimTest);

}  // namespace
}  // namespace dorvask::dest::testing
