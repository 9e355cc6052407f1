/*
 * Carries out and reports single benchmark runs. A run first recreates the destination with empty
 * tables, then loads it either by a child dorvask-cli process or by the bare loader inside this
 * process, and prints a line. Run is the base for the child programs: it captures their output in
 * a file, and TimedMigrate finds its figures in that text. Failed setup or migration ends the
 * whole benchmark with status 1, so no line is printed for it. The rate that BareRow returns is
 * meant to be passed on as the base of later rows.
 */
#include "bench_runs.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "bare_loader.h"
#include "testkit/mixed_table.h"

namespace dorvask::bench {

void WriteTable(const fs::path& dir, std::int64_t rows, const std::string& file) {
    dorvask::testkit::WriteMixedTable(dir, rows, file);
}

// Runs a program with its standard output in a file; its exit status and peak memory.
Child Run(const std::vector<std::string>& argv, const fs::path& out) {
    Child c;
    // Empties the buffer before the fork; otherwise the child would inherit the pending text and
    // print it a second time.
    std::fflush(stdout);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = fork();
    if (pid == 0) {
        std::freopen(out.c_str(), "w", stdout);
        std::freopen("/dev/null", "w", stderr);
        std::vector<char*> args;
        for (const std::string& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        // execvp finds the end of the list by this null pointer. The other entries point into
        // argv's strings, which outlive the call.
        args.push_back(nullptr);
        execvp(args[0], args.data());
        // Reached only when the program could not be started; 127 is the shell's status for that.
        // _exit leaves out the exit handlers and buffers copied from the parent.
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    // wait4 gives the resource use of this one child. getrusage for all children would give the
    // largest peak so far, and an earlier, bigger run would hide this one.
    wait4(pid, &status, 0, &usage);
    c.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // A child ended by a signal has no exit status and is given as -1, so callers that test for 0
    // see a failure.
    c.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    c.peak_rss_kib = usage.ru_maxrss;
    std::ifstream in(out);
    std::stringstream s;
    s << in.rdbuf();
    c.output = s.str();
    return c;
}

std::vector<std::string> Migrate(const fs::path& work, const fs::path& source,
                                 const std::string& database) {
    return {DORVASK_CLI,  "migrate",
            "--source",   source.string(),
            "--database", database,
            "--ini",      (work / "migrate.ini").string(),
            "--sql",      (work / "migrate.sql").string()};
}

void FreshDatabase(const fs::path& work, const fs::path& shape, const std::string& database,
                   const fs::path& file, bool forced_writes) {
    // A missing file is no error here, so the first run needs no special case.
    fs::remove(file);
    std::vector<std::string> argv = Migrate(work, shape, database);
    argv.push_back("--create");
    if (Child c = Run(argv, work / "create.txt"); c.status != 0) {
        std::fprintf(stderr, "could not create %s (status %d):\n%s\n", database.c_str(), c.status,
                     c.output.c_str());
        std::exit(1);
    }
    // Runs after the creation because it changes a setting kept in the database file. No password
    // is passed; gfix can take it from ISC_PASSWORD.
    std::vector<std::string> gfix = {
        "gfix", "-user", "SYSDBA", "-write", forced_writes ? "sync" : "async", database};
    if (Run(gfix, work / "gfix.txt").status != 0) {
        std::fprintf(stderr, "gfix failed on %s\n", database.c_str());
        std::exit(1);
    }
}

Measure TimedMigrate(const fs::path& work, const fs::path& source, const std::string& database,
                     const std::vector<std::string>& extra) {
    std::vector<std::string> argv = Migrate(work, source, database);
    argv.insert(argv.end(), extra.begin(), extra.end());
    // The summary as JSON gives the copy's seconds to the millisecond, the table's line to
    // the hundredth: a step of 1% in a ratio at 200,000 rows.
    static const bool json = HasOption("--json");
    if (json) argv.push_back("--json");
    Child c = Run(argv, work / "migrate.txt");
    // A load the engine refused leaves the rows to go one by one: a figure of another path.
    if (const auto at = c.output.find("The rows went one by one"); at != std::string::npos)
        std::fprintf(stderr, "note: %s\n",
                     c.output.substr(at, c.output.find_first_of("\"\n", at) - at).c_str());
    if (json) {
        const auto number = [&](const char* key) {
            const std::size_t at = c.output.find(std::string("\"") + key + "\":");
            // The 3 skips the two quotes and the colon: for "seconds" the number is read 10
            // characters after the match. A missing key gives -1, which fails the checks below.
            return at == std::string::npos
                       ? -1.0
                       : std::strtod(c.output.c_str() + at + std::strlen(key) + 3, nullptr);
        };
        const double inserted = number("inserted"), failed = number("failed"),
                     seconds = number("seconds");
        // Two rates from one run: 200,000 rows copied in 4 s by a program that ran for 5 s give
        // 50,000 rows/s for the copy and 40,000 for the whole.
        if (c.status == 0 && failed == 0 && inserted > 0 && seconds > 0)
            return {inserted / seconds, c.peak_rss_kib, inserted / c.seconds};
        std::fprintf(stderr, "migrate failed (status %d):\n%s\n", c.status, c.output.c_str());
        std::exit(1);
    }
    std::istringstream lines(c.output);
    std::string line;
    while (std::getline(lines, line)) {
        // Finds the table's own line in the plain summary; the 8 below is the length of
        // "BENCH.DB", so the numbers start right after the name.
        if (line.rfind("BENCH.DB", 0) != 0) continue;
        std::istringstream fields(line.substr(8));
        long long read = 0, inserted = 0, failed = 0;
        double seconds = 0, rate = 0;
        fields >> read >> inserted >> failed >> seconds >> rate;
        // Leaves the loop for the failure message below, the same end as when no line for the
        // table is found.
        if (c.status != 0 || failed != 0) break;
        return {static_cast<double>(inserted) / seconds, c.peak_rss_kib,
                static_cast<double>(inserted) / c.seconds};
    }
    std::fprintf(stderr, "migrate failed (status %d):\n%s\n", c.status, c.output.c_str());
    std::exit(1);
}

Measure MigrateRow(const Destination& d, const fs::path& source, const char* what, double base,
                   const std::vector<std::string>& extra) {
    FreshDatabase(d.work, d.shape, d.database, d.file, d.forced_writes);
    Measure m = TimedMigrate(d.work, source, d.database, extra);
    Row(what, m.rows_per_s, base, m.peak_rss_kib);
    return m;
}

double BareRow(const Destination& d, const fs::path& source, const char* what, int commit_every) {
    FreshDatabase(d.work, d.shape, d.database, d.file, d.forced_writes);
    // The file and table names must agree with WriteTable's default file name, from which the
    // migration made the table.
    const BareResult bare = LoadBare(source / "BENCH.DB", d.database, "BENCH", commit_every);
    const double rate = static_cast<double>(bare.rows) / bare.seconds;
    // No ratio, as this rate is itself the base, and no memory, as the loader runs inside the
    // benchmark's own process.
    Row(what, rate, 0, 0);
    return rate;
}

bool HasOption(const std::string& option) {
    Child c =
        Run({DORVASK_CLI, "migrate", "--help"}, fs::temp_directory_path() / "dorvask-help.txt");
    // A plain search of the help's standard output, so an option that merely begins with the given
    // text counts as well.
    return c.output.find(option) != std::string::npos;
}

void Header(const char* ratio) {
    std::printf("%-44s %12s %7s %9s\n", "run", "rows/s", ratio, "peak MiB");
}

void Row(const char* what, double rate, double base, long rss) {
    std::printf("%-44s %12.0f", what, rate);
    if (base > 0) {
        std::printf(" %7.2f", rate / base);
    } else {
        // Blank padding of the same width keeps the memory column in place. With a base of
        // 100,000, a rate of 50,000 would print 0.50 here instead.
        std::printf(" %7s", "");
    }
    if (rss > 0) std::printf(" %9.1f", rss / 1024.0);
    std::printf("\n");
    std::fflush(stdout);
}

std::string LoadAverage() {
    std::ifstream in("/proc/loadavg");
    std::string one;
    in >> one;
    // The first field of the line, the average over one minute, or "?" when it could not be read.
    return one.empty() ? "?" : one;
}

}  // namespace dorvask::bench
