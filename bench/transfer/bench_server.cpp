/*
 * Compares the loaders against a Firebird server, first directly on loopback and then through a
 * relay process that adds delay. RunServer starts the server, puts its password in the
 * environment, writes the source tables and calls Copies for both routes. The routes differ in the
 * connection string and the number of rows, while the database file is the same and is recreated
 * before each load. The password must be set before the first load, because the loader, gfix and
 * the migration are not handed it as an argument.
 */
#include "bench_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <thread>

#include "bench_runs.h"

namespace dorvask::bench {

namespace {

// The port the relay listens on, beside the private server's.
constexpr int kRelayPort = 3058;

// Starts the private server when it does not run and takes its address and password into
// the environment every client of the benchmark reads (ISC_PASSWORD, DORVASK_PASSWORD).
std::string StartServer(const fs::path& work) {
    const std::string script = std::string(DORVASK_SOURCE_DIR) + "/scripts/fbserver.sh";
    if (Run({"bash", script, "start"}, work / "fbserver.txt").status != 0) {
        std::fprintf(stderr, "bench_transfer: %s start failed\n", script.c_str());
        std::exit(1);
    }
    Child env = Run({"bash", script, "env"}, work / "fbserver-env.txt");
    std::istringstream lines(env.output);
    std::string line, server, password;
    while (std::getline(lines, line)) {
        const auto value = [&](const std::string& name) {
            // The equals sign belongs to the prefix: without it, a search for DORVASK_TEST_SERVER
            // would also match the line of DORVASK_TEST_SERVER_PASSWORD. Other lines give an empty
            // string and leave the variables as they were.
            const std::string prefix = "export " + name + "=";
            return line.rfind(prefix, 0) == 0 ? line.substr(prefix.size()) : std::string();
        };
        if (auto v = value("DORVASK_TEST_SERVER"); !v.empty()) server = v;
        if (auto v = value("DORVASK_TEST_SERVER_PASSWORD"); !v.empty()) password = v;
    }
    if (server.empty() || password.empty()) {
        std::fprintf(stderr, "bench_transfer: the private server did not say where it is\n");
        std::exit(1);
    }
    // Set in this process, which the bare loader runs in, and inherited by the programs started
    // later. The 1 replaces a value that was already there.
    setenv("ISC_PASSWORD", password.c_str(), 1);
    setenv("DORVASK_PASSWORD", password.c_str(), 1);
    return server;
}

// Probes a loopback port by connecting and closing at once; no data is sent.
bool Accepts(int port) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool ok = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    close(fd);
    return ok;
}

// The relay in front of the server's port, stopped when this goes.
class Relay {
  public:
    // Returns once the relay takes connections, so that the first client does not arrive before it
    // listens. The wait has at most 100 pauses of 20 ms, about two seconds.
    Relay(int server_port, int delay_us) {
        pid_ = fork();
        if (pid_ == 0) {
            // The argument list is variadic, so its end must be a null of pointer type, hence the
            // cast. The temporary strings last until the call ends, which is long enough for exec.
            execl(DELAY_RELAY, DELAY_RELAY, std::to_string(kRelayPort).c_str(),
                  std::to_string(server_port).c_str(), std::to_string(delay_us).c_str(),
                  static_cast<char*>(nullptr));
            _exit(127);
        }
        for (int i = 0; i < 100 && !Accepts(kRelayPort); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ~Relay() {
        kill(pid_, SIGTERM);
        // Collects the ended child, so that no zombie is left and the relay is gone when the
        // destructor returns.
        waitpid(pid_, nullptr, 0);
    }
    // A copy would signal and wait for the same process a second time.
    Relay(const Relay&) = delete;
    Relay& operator=(const Relay&) = delete;

  private:
    pid_t pid_ = -1;
};

// The copies of `source` into the destination at both commit policies.
void Copies(const Destination& d, const fs::path& source) {
    // The bare loader goes first in each group because its rate is the base of the migration rows
    // that follow.
    const double bare10 = BareRow(d, source, "bare loader, commit every 10", 10);
    const Measure alone10 =
        MigrateRow(d, source, "migrate --batch 1, commit every 10", bare10, {"--batch", "1"});
    const Measure blocks10 = MigrateRow(d, source, "migrate, commit every 10", bare10, {});
    // Not a new run: it sets two rates already measured against each other, to show what sending
    // rows in blocks gains. The 0 leaves the memory column empty.
    Row("migrate, commit every 10 (vs --batch 1)", blocks10.rows_per_s, alone10.rows_per_s, 0);
    const double bare_bulk = BareRow(d, source, "bare loader, commit every 10,000", 10000);
    const Measure alone =
        MigrateRow(d, source, "migrate --bulk --batch 1", bare_bulk, {"--bulk", "--batch", "1"});
    const Measure blocks =
        MigrateRow(d, source, "migrate --bulk (commit every 10,000)", bare_bulk, {"--bulk"});
    Row("migrate --bulk (vs --bulk --batch 1)", blocks.rows_per_s, alone.rows_per_s, 0);
}

}  // namespace

void RunServer(const fs::path& work, std::int64_t rows, std::int64_t relay_rows, int relay_us) {
    const std::string server = StartServer(work);  // "127.0.0.1/3057"
    const std::string host = server.substr(0, server.find('/'));
    const int port = std::atoi(server.substr(server.find('/') + 1).c_str());
    const fs::path shape = work / "shape", data = work / "data", relay_data = work / "data-relay";
    const fs::path file = work / "dest.fdb";
    // The empty table is the source from which FreshDatabase creates the destination's structure,
    // so no rows are loaded before the timing.
    WriteTable(shape, 0);
    WriteTable(data, rows);
    WriteTable(relay_data, relay_rows);

    Header("/bare");
    std::printf("-- server on loopback (%s), forced writes off, %lld rows\n", server.c_str(),
                static_cast<long long>(rows));
    // The path after the colon is opened by the server, while the same path is removed locally
    // before each run; this works because both are on one machine.
    Copies({work, shape, server + ":" + file.string(), file, false}, data);

    std::printf("-- through the relay, %d us each way, forced writes off, %lld rows\n", relay_us,
                static_cast<long long>(relay_rows));
    // Created after the direct copies and kept until the function returns, so the relay is up for
    // all the copies below and stopped afterwards.
    Relay relay(port, relay_us);
    // The same host with the relay's port instead of the server's. Creating the database and
    // running gfix pass through the relay too, but outside the timed part.
    Copies(
        {work, shape, host + "/" + std::to_string(kRelayPort) + ":" + file.string(), file, false},
        relay_data);
}

}  // namespace dorvask::bench
