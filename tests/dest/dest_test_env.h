#pragma once
// Where the destination tests reach Firebird: the embedded engine always, and the private
// loopback server that scripts/fbserver.sh starts when DORVASK_TEST_SERVER names it.

#include <gtest/gtest.h>

#include <string>

#include "dest/settings.h"
#include "testkit/fixtures.h"

namespace dorvask::dest::testing {

enum class Access { kEmbedded, kServer };

std::string AccessName(const ::testing::TestParamInfo<Access>& info);

// The server ("127.0.0.1/3057") and its SYSDBA password, empty when no server is set up.
std::string TestServer();
std::string TestServerPassword();

// Runs a shell command; its standard output, and its exit status in `status` when given.
std::string RunCommand(const std::string& command, int* status = nullptr);

// Output of isql-fb run on a database with the given input, stderr included.
std::string RunIsql(const std::string& database, const std::string& password,
                    const std::string& input);

// A test with a fresh temporary folder, run once embedded and once through the server.
class DestTest : public ::testing::TestWithParam<Access> {
  protected:
    void SetUp() override;

    bool OnServer() const { return GetParam() == Access::kServer; }
    // The name the client uses for a file in the temporary folder.
    std::string DatabaseName(const std::string& file) const;
    std::string Password() const;
    DestinationSettings Settings(const std::string& file, const std::string& charset = "") const;
    // Creates a database with that default character set and closes the connection.
    DestinationSettings NewDatabase(const std::string& file, const std::string& charset = "");

    testkit::TempDir dir_{"dorvask-dest"};
};

}  // namespace dorvask::dest::testing

#define DORVASK_DEST_INSTANTIATE(Suite)                                                     \
    INSTANTIATE_TEST_SUITE_P(Access, Suite,                                                 \
                             ::testing::Values(::dorvask::dest::testing::Access::kEmbedded, \
                                               ::dorvask::dest::testing::Access::kServer),  \
                             ::dorvask::dest::testing::AccessName)
