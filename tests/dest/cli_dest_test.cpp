// dorvask-cli check and create, run as a person runs them.

#include <gtest/gtest.h>

#include <string>

#include "dest_test_env.h"

namespace dorvask::dest::testing {
namespace {

struct CliRun {
    int status = -1;
    std::string out;  // stdout
    std::string err;  // stderr
};

// Runs the program with the password in the environment (or none when empty).
CliRun Cli(const std::string& args, const std::string& password) {
    testkit::TempDir dir("dorvask-cli-run");
    std::string command = "DORVASK_PASSWORD='" + password + "' ";
    if (password.empty()) command = "env -u DORVASK_PASSWORD DORVASK_DEFAULT_PASSWORD=unused ";
    command += std::string(DORVASK_BINARY_DIR "/src/app/dorvask-cli ") + args + " 2>'" +
               (dir / "err").string() + "'";
    CliRun run;
    run.out = RunCommand(command, &run.status);
    run.err = testkit::ReadFile(dir / "err");
    return run;
}

class CliDestTest : public DestTest {};

TEST_P(CliDestTest, CreateThenCheck) {
    const std::string db = DatabaseName("cli.fdb");
    const std::string opts = "--database '" + db + "' --charset WIN1251 --page-size 8192";

    CliRun created = Cli("create " + opts, Password());
    EXPECT_EQ(created.status, 0) << created.out;
    EXPECT_EQ(created.out, "Database " + db + " is created\n");

    CliRun checked = Cli("check " + opts + " --dialect 3", Password());
    EXPECT_EQ(checked.status, 0) << checked.out;
    EXPECT_EQ(checked.out, "OK!\n");

    CliRun again = Cli("create " + opts, Password());
    EXPECT_EQ(again.status, 2) << again.out;
    if (!OnServer()) {
        EXPECT_EQ(again.out, "File " + db + " already exists\n");
    }

    if (OnServer()) {
        CliRun denied = Cli("check " + opts, "wrong-password");
        EXPECT_EQ(denied.status, 2);
        EXPECT_EQ(denied.out.rfind("Connect Error: ", 0), 0u) << denied.out;
        EXPECT_NE(denied.out.find("password"), std::string::npos) << denied.out;
    }
}

TEST_P(CliDestTest, MissingDatabaseIsAConnectError) {
    CliRun run = Cli("check --database '" + DatabaseName("none.fdb") + "'", Password());
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out.rfind("Connect Error: ", 0), 0u) << run.out;
    EXPECT_NE(run.out.find("none.fdb"), std::string::npos) << run.out;
}

TEST(CliDest, PasswordOnTheCommandLineIsRefused) {
    testkit::TempDir dir("dorvask-cli");
    const std::string db = (dir / "x.fdb").string();
    for (std::string arg : {"--password secret", "--password=secret"}) {
        CliRun run = Cli("create --database '" + db + "' " + arg, "");
        EXPECT_EQ(run.status, 2) << arg;
        EXPECT_NE(run.err.find("never taken on the command line"), std::string::npos) << run.err;
        EXPECT_EQ(run.err.find("secret"), std::string::npos) << "the password is echoed";
    }
    EXPECT_FALSE(std::filesystem::exists(db));
    CliRun no_db = Cli("check", "x");
    EXPECT_EQ(no_db.status, 2);
    EXPECT_NE(no_db.err.find("--database is required"), std::string::npos) << no_db.err;
}

TEST_P(CliDestTest, PasswordFileGivesTheFirstLine) {
    const std::string db = NewDatabase("pwfile.fdb").database;
    const std::string file = (dir_ / "pw").string();
    const std::string check = "check --database '" + db + "' --password-file '" + file + "'";

    CliRun missing = Cli(check, "");
    EXPECT_EQ(missing.status, 2);
    EXPECT_NE(missing.err.find("cannot read the password file"), std::string::npos) << missing.err;

    testkit::WriteFile(dir_ / "pw", Password() + "\r\nsecond line\n");
    CliRun ok = Cli(check, "wrong-password-in-the-environment");
    EXPECT_EQ(ok.status, 0) << ok.out;
    EXPECT_EQ(ok.out, "OK!\n");
    if (OnServer()) {
        testkit::WriteFile(dir_ / "pw", "wrong\n" + Password() + "\n");
        EXPECT_EQ(Cli(check, Password()).status, 2);
    }
}

DORVASK_DEST_INSTANTIATE(CliDestTest);

}  // namespace
}  // namespace dorvask::dest::testing
