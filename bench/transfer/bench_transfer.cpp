// bench_transfer [--rows N] [--fw-rows N]: the record copy against a bare loader. Writes a
// Paradox table of N mixed-type records (text, integer, number, money, BCD, date, timestamp,
// logical, memo) with the test writer, then times, each into a fresh embedded database whose
// table the migration itself created:
//   - dorvask-cli migrate with its commit every 10 rows, and with --bulk (against a bare
//     loader in one transaction with forced writes off, as --bulk loads);
//   - a bare loader on the Firebird client API with the same commit policies;
// with forced writes off (N rows) and on (--fw-rows rows, default N). Prints rows/s, the
// copy/bare ratios and the migration's peak resident memory.
//
// bench_transfer --jobs-tables T [--rows N] [--fw-rows N]: a separate run of whole
// migrations of T such tables of N rows each, with --jobs 1 and --jobs 2, forced writes off
// and on; prints the run's rows/s over its wall time, the two-job/one-job ratio and the
// machine's load average before each run (other work on the machine skews the ratio).

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bare_loader.h"
#include "source/paradox/px_format.h"
#include "testkit/fixtures.h"
#include "testkit/paradox_writer.h"

namespace {

namespace fs = std::filesystem;
namespace px = dorvask::source::paradox;
using dorvask::testkit::PxCell;

void WriteTable(const fs::path& dir, std::int64_t rows, const std::string& file = "BENCH.DB") {
    fs::create_directories(dir);
    dorvask::testkit::PxTableSpec spec;
    spec.key_fields = 1;
    spec.block_kib = 4;
    spec.table_name = file;
    for (char& c : spec.table_name)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    spec.fields = {{"Id", px::kLong},      {"Name", px::kAlpha, 24},  {"Qty", px::kShort},
                   {"Ratio", px::kNumber}, {"Price", px::kMoney},     {"Amount", px::kBcd, 2},
                   {"Born", px::kDate},    {"Stamp", px::kTimestamp}, {"Paid", px::kLogical},
                   {"Note", px::kMemo, 40}};
    dorvask::testkit::ParadoxWriter writer(dir / file, spec);
    for (std::int64_t i = 0; i < rows; ++i) {
        const int n = static_cast<int>(i);
        writer.Add({PxCell::Int(n + 1), PxCell::Text("Customer " + std::to_string(n)),
                    PxCell::Int(n % 30000), PxCell::Real(n / 3.0), PxCell::Real(n * 0.25),
                    PxCell::Decimal(std::to_string(n % 100000) + ".50"),
                    PxCell::Date(1990 + n % 30, 1 + n % 12, 1 + n % 28),
                    PxCell::Stamp(2000 + n % 20, 1 + n % 12, 1 + n % 28, n % 24, n % 60, n % 60),
                    PxCell::Bool(n % 2 == 0),
                    n % 10 == 9 ? PxCell::Null() : PxCell::Text("note " + std::to_string(n))});
    }
    writer.Finish();
}

struct Child {
    int status = -1;
    long peak_rss_kib = 0;
    double seconds = 0;  // from its start to its exit
    std::string output;
};

// Runs a program with its standard output in a file; its exit status and peak memory.
Child Run(const std::vector<std::string>& argv, const fs::path& out) {
    Child c;
    std::fflush(stdout);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = fork();
    if (pid == 0) {
        std::freopen(out.c_str(), "w", stdout);
        std::freopen("/dev/null", "w", stderr);
        std::vector<char*> args;
        for (const std::string& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    c.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    c.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    c.peak_rss_kib = usage.ru_maxrss;
    std::ifstream in(out);
    std::stringstream s;
    s << in.rdbuf();
    c.output = s.str();
    return c;
}

std::vector<std::string> Migrate(const fs::path& work, const fs::path& source,
                                 const fs::path& database) {
    return {DORVASK_CLI,  "migrate",
            "--source",   source.string(),
            "--database", database.string(),
            "--ini",      (work / "migrate.ini").string(),
            "--sql",      (work / "migrate.sql").string()};
}

// A fresh database holding the migration's own (empty) table, forced writes as asked.
void FreshDatabase(const fs::path& work, const fs::path& shape, const fs::path& database,
                   bool forced_writes) {
    fs::remove(database);
    std::vector<std::string> argv = Migrate(work, shape, database);
    argv.push_back("--create");
    if (Child c = Run(argv, work / "create.txt"); c.status != 0) {
        std::fprintf(stderr, "could not create %s (status %d):\n%s\n", database.c_str(), c.status,
                     c.output.c_str());
        std::exit(1);
    }
    std::vector<std::string> gfix = {
        "gfix", "-user", "SYSDBA", "-write", forced_writes ? "sync" : "async", database.string()};
    if (Run(gfix, work / "gfix.txt").status != 0) {
        std::fprintf(stderr, "gfix failed on %s\n", database.c_str());
        std::exit(1);
    }
}

struct Measure {
    double rows_per_s = 0;
    long peak_rss_kib = 0;
    // Over the whole program, its structure steps and closing steps included (for --bulk:
    // building the indexes, forced writes back on, the final flush).
    double whole_rows_per_s = 0;
};

// The copy's own seconds, from its table line in the summary.
Measure TimedMigrate(const fs::path& work, const fs::path& source, const fs::path& database,
                     const std::vector<std::string>& extra) {
    std::vector<std::string> argv = Migrate(work, source, database);
    argv.insert(argv.end(), extra.begin(), extra.end());
    Child c = Run(argv, work / "migrate.txt");
    std::istringstream lines(c.output);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.rfind("BENCH.DB", 0) != 0) continue;
        std::istringstream fields(line.substr(8));
        long long read = 0, inserted = 0, failed = 0;
        double seconds = 0, rate = 0;
        fields >> read >> inserted >> failed >> seconds >> rate;
        if (c.status != 0 || failed != 0) break;
        return {static_cast<double>(inserted) / seconds, c.peak_rss_kib,
                static_cast<double>(inserted) / c.seconds};
    }
    std::fprintf(stderr, "migrate failed (status %d):\n%s\n", c.status, c.output.c_str());
    std::exit(1);
}

bool HasBulk() {
    Child c =
        Run({DORVASK_CLI, "migrate", "--help"}, fs::temp_directory_path() / "dorvask-help.txt");
    return c.output.find("--bulk") != std::string::npos;
}

void Row(const char* what, double rate, double bare, long rss) {
    std::printf("%-44s %12.0f", what, rate);
    if (bare > 0) {
        std::printf(" %7.2f", rate / bare);
    } else {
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
    return one.empty() ? "?" : one;
}

// Whole migrations of `tables` tables with one job and with two: the run's wall time, since
// with two jobs the tables' own seconds overlap.
void RunJobs(const fs::path& work, int tables, std::int64_t rows, std::int64_t fw_rows) {
    const fs::path shape = work / "shape", data = work / "data", data_fw = work / "data-fw";
    const fs::path db = work / "dest.fdb";
    for (int t = 1; t <= tables; ++t) {
        const std::string file = "BENCH" + std::to_string(t) + ".DB";
        WriteTable(shape, 0, file);
        WriteTable(data, rows, file);
        if (fw_rows != rows) WriteTable(data_fw, fw_rows, file);
    }
    std::printf("%-44s %12s %7s %9s\n", "run", "rows/s", "/1 job", "load");
    for (bool forced : {false, true}) {
        const std::int64_t n = forced ? fw_rows : rows;
        const fs::path& source = forced && fw_rows != rows ? data_fw : data;
        std::printf("-- forced writes %s, %d tables of %lld rows\n", forced ? "on" : "off", tables,
                    static_cast<long long>(n));
        double one_job = 0;
        for (int jobs : {1, 2}) {
            FreshDatabase(work, shape, db, forced);
            const std::string load = LoadAverage();
            std::vector<std::string> argv = Migrate(work, source, db);
            argv.insert(argv.end(), {"--jobs", std::to_string(jobs)});
            const auto start = std::chrono::steady_clock::now();
            Child c = Run(argv, work / "migrate.txt");
            const double seconds =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            if (c.status != 0) {
                std::fprintf(stderr, "migrate --jobs %d failed (status %d):\n%s\n", jobs, c.status,
                             c.output.c_str());
                std::exit(1);
            }
            const double rate = static_cast<double>(n) * tables / seconds;
            if (jobs == 1) one_job = rate;
            const std::string what = "migrate --jobs " + std::to_string(jobs) + ", whole run";
            std::printf("%-44s %12.0f %7.2f %9s\n", what.c_str(), rate, rate / one_job,
                        load.c_str());
            std::fflush(stdout);
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    std::int64_t rows = 1000000, fw_rows = -1;
    int jobs_tables = 0;
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string option = argv[i];
        if (option == "--rows") {
            rows = std::atoll(argv[i + 1]);
        } else if (option == "--fw-rows") {
            fw_rows = std::atoll(argv[i + 1]);
        } else if (option == "--jobs-tables") {
            jobs_tables = std::atoi(argv[i + 1]);
        } else {
            std::fprintf(stderr,
                         "usage: bench_transfer [--rows N] [--fw-rows N] [--jobs-tables T]\n");
            return 2;
        }
    }
    if (fw_rows < 0) fw_rows = rows;
    setenv("ISC_USER", "SYSDBA", 1);
    dorvask::testkit::TempDir work("dorvask-bench-transfer");
    if (jobs_tables > 0) {
        RunJobs(work.path(), jobs_tables, rows, fw_rows);
        return 0;
    }
    const fs::path shape = work / "shape", data = work / "data", data_fw = work / "data-fw";
    const fs::path db = work / "dest.fdb";
    WriteTable(shape, 0);
    WriteTable(data, rows);
    if (fw_rows != rows) WriteTable(data_fw, fw_rows);
    const bool bulk = HasBulk();

    std::printf("%-44s %12s %7s %9s\n", "run", "rows/s", "/bare", "peak MiB");
    for (bool forced : {false, true}) {
        const std::int64_t n = forced ? fw_rows : rows;
        const fs::path& source = forced && fw_rows != rows ? data_fw : data;
        const std::string fw = forced ? "forced writes on" : "forced writes off";
        std::printf("-- %s, %lld rows\n", fw.c_str(), static_cast<long long>(n));

        FreshDatabase(work.path(), shape, db, forced);
        dorvask::bench::BareResult bare10 =
            dorvask::bench::LoadBare(source / "BENCH.DB", db.string(), "BENCH", 10);
        const double bare10_rate = static_cast<double>(bare10.rows) / bare10.seconds;
        Row("bare loader, commit every 10", bare10_rate, 0, 0);

        FreshDatabase(work.path(), shape, db, forced);
        Measure copy = TimedMigrate(work.path(), source, db, {});
        Row("migrate, commit every 10", copy.rows_per_s, bare10_rate, copy.peak_rss_kib);

        FreshDatabase(work.path(), shape, db, forced);
        dorvask::bench::BareResult bare1 =
            dorvask::bench::LoadBare(source / "BENCH.DB", db.string(), "BENCH", 0);
        const double bare1_rate = static_cast<double>(bare1.rows) / bare1.seconds;
        Row("bare loader, one transaction", bare1_rate, 0, 0);
        if (bulk) {
            // --bulk loads with forced writes off whatever the database had: its measure is
            // a bare loader in one transaction with forced writes off.
            double bare_off_rate = bare1_rate;
            if (forced) {
                FreshDatabase(work.path(), shape, db, false);
                dorvask::bench::BareResult bare_off =
                    dorvask::bench::LoadBare(source / "BENCH.DB", db.string(), "BENCH", 0);
                bare_off_rate = static_cast<double>(bare_off.rows) / bare_off.seconds;
                Row("bare loader, one transaction, fw off", bare_off_rate, 0, 0);
            }
            FreshDatabase(work.path(), shape, db, forced);
            Measure b = TimedMigrate(work.path(), source, db, {"--bulk"});
            Row("migrate --bulk (vs one transaction)", b.rows_per_s, bare_off_rate, b.peak_rss_kib);
            Row("migrate --bulk, whole program", b.whole_rows_per_s, bare_off_rate, 0);
        }
    }
    return 0;
}
