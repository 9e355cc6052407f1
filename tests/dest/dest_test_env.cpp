#include "dest_test_env.h"

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>

#include "dest/database.h"
#include "dest/operations.h"

namespace dorvask::dest::testing {

namespace {

std::string Env(const char* name) {
    const char* value = std::getenv(name);
    return value == nullptr ? std::string() : std::string(value);
}

}  // namespace

std::string AccessName(const ::testing::TestParamInfo<Access>& info) {
    return info.param == Access::kEmbedded ? "Embedded" : "Server";
}

std::string TestServer() {
    return Env("DORVASK_TEST_SERVER");
}
std::string TestServerPassword() {
    return Env("DORVASK_TEST_SERVER_PASSWORD");
}

std::string RunCommand(const std::string& command, int* status) {
    std::string output;
    int raw = -1;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buf[4096];
        std::size_t n;
        while ((n = fread(buf, 1, sizeof buf, pipe)) > 0)
            output.append(buf, n);
        raw = pclose(pipe);
    }
    if (status != nullptr) *status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return output;
}

std::string RunIsql(const std::string& database, const std::string& password,
                    const std::string& input) {
    testkit::TempDir dir("dorvask-isql");
    testkit::WriteFile(dir / "in.sql", input);
    std::string command = "ISC_USER=SYSDBA ISC_PASSWORD='" + password + "' isql-fb -q -i '" +
                          (dir / "in.sql").string() + "' '" + database + "' 2>&1";
    return RunCommand(command);
}

void DestTest::SetUp() {
    if (OnServer() && TestServer().empty()) {
        GTEST_SKIP() << "DORVASK_TEST_SERVER is not set; start the test server with "
                        "scripts/fbserver.sh start and eval \"$(scripts/fbserver.sh env)\"";
    }
}

std::string DestTest::DatabaseName(const std::string& file) const {
    std::string path = (dir_ / file).string();
    return OnServer() ? TestServer() + ":" + path : path;
}

std::string DestTest::Password() const {
    // The embedded engine trusts the local user and ignores the password.
    return OnServer() ? TestServerPassword() : "embedded";
}

DestinationSettings DestTest::Settings(const std::string& file, const std::string& charset) const {
    DestinationSettings s;
    s.database = DatabaseName(file);
    s.password = Password();
    s.charset = charset;
    return s;
}

DestinationSettings DestTest::NewDatabase(const std::string& file, const std::string& charset) {
    DestinationSettings s = Settings(file, charset);
    Database db;
    CreateResult created = CreateDestination(db, s);
    EXPECT_TRUE(created.created) << created.message;
    db.Close();
    return s;
}

}  // namespace dorvask::dest::testing
