// bench_transfer [--rows N] [--fw-rows N] [--bulk-only] [--rounds R]: the record copy against a
// bare loader
// and the engine's own INSERT INTO ... SELECT. Writes a
// Paradox table of N mixed-type records (text, integer, number, money, BCD, date, timestamp,
// logical, memo) with the test writer, then times, each into a fresh embedded database whose
// table the migration itself created:
//   - dorvask-cli migrate with its commit every 10 rows, as it sends by default (every row
//     alone) and in blocks of rows as a server takes them (--batch 250), and with --bulk
//     (against a bare loader in one transaction with forced writes off, as --bulk loads, and
//     against the engine's own INSERT INTO ... SELECT of the same rows, the limit of any
//     loader; beside it --bulk --batch 1, the copy sending a row at a time; and the whole
//     program: profile, structure, copy, index build and flush);
//   - a bare loader on the Firebird client API with the same commit policies;
// with forced writes off (N rows) and on (--fw-rows rows, default N); --bulk-only runs the
// --bulk lines alone, forced writes off. --bulk and the engine's own copy go R times in turn
// (default 3) and the fastest of each is compared; each round's figures are printed too. Prints
// rows/s, the ratios and the migration's peak resident memory, and the cost of reading the values
// once before the structure is decided (the profile) as a share of the copy's time.
//
// bench_transfer --server [--rows N] [--relay-rows N] [--relay-us U]: the same copies into
// the private Firebird server on loopback (scripts/fbserver.sh, started when it does not
// run), then through delay_relay, which holds every packet U microseconds each way (default
// 200, a LAN), with --relay-rows rows (default N / 10). See bench_server.cpp.
//
// bench_transfer --jobs-tables T [--rows N] [--fw-rows N]: a separate run of whole
// migrations of T such tables of N rows each, with --jobs 1 and --jobs 2, forced writes off
// and on; prints the run's rows/s over its wall time, the two-job/one-job ratio and the
// machine's load average before each run (other work on the machine skews the ratio).

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bare_loader.h"
#include "bench_runs.h"
#include "bench_server.h"
#include "source/desktop_engine.h"
#include "source/value_profile.h"
#include "testkit/fixtures.h"

namespace {

using namespace dorvask::bench;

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
            FreshDatabase(work, shape, db.string(), db, forced);
            const std::string load = LoadAverage();
            std::vector<std::string> argv = Migrate(work, source, db.string());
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

// The values read once before the structure is decided (what migrate does on leaving the
// Tables page): its rows/s and its time as a share of the copy's own.
void ProfileRow(const fs::path& source, double copy_rows_per_s) {
    const dorvask::source::DesktopEngine engine;
    const dorvask::source::SourceId id{dorvask::source::SourceId::Kind::Directory, source.string()};
    dorvask::TTableDataList tables;
    tables.Add({"BENCH.DB", "BENCH", true});
    dorvask::TFieldDataList fields;
    const std::vector<dorvask::source::TableProfile> profiles =
        dorvask::source::ProfileUsedTables(engine, id, tables, fields);
    if (profiles.empty() || !profiles[0].error.empty()) {
        std::fprintf(stderr, "profile failed: %s\n",
                     profiles.empty() ? "no table" : profiles[0].error.c_str());
        std::exit(1);
    }
    const dorvask::source::TableProfile& profile = profiles[0];
    const double rate = static_cast<double>(profile.records) / profile.seconds;
    std::printf("%-44s %12.0f %7.2f   (%.1f%% of the copy's time)\n",
                "profile: values read before the structure", rate, rate / copy_rows_per_s,
                100.0 * copy_rows_per_s / rate);
    std::fflush(stdout);
}

// --bulk against its yardsticks, in one run and on the same rows: the engine's own INSERT INTO
// ... SELECT of them (the limit of any loader), the bare loader in one transaction and the
// copy sending a row at a time (--batch 1); the whole program beside the copy. The copy and
// the engine's copy go `rounds` times in turn and each gives its fastest: on a shared machine
// another tenant's burst slows one run of either, and a ratio of two single runs then says
// more of the burst than of the copy.
void BulkAgainstEngine(const Destination& d, const fs::path& source, double bare_off, int rounds) {
    MigrateRow(d, source, "migrate --bulk --batch 1 (a row at a time)", bare_off,
               {"--bulk", "--batch", "1"});
    Measure best;
    double engine_rate = 0;
    for (int round = 1; round <= rounds; ++round) {
        FreshDatabase(d.work, d.shape, d.database, d.file, d.forced_writes);
        const std::string load = LoadAverage();
        const Measure m = TimedMigrate(d.work, source, d.database, {"--bulk"});
        // The engine copying the rows just loaded into the same empty table, as --bulk loads
        // them: one statement, forced writes off.
        const BareResult engine = CopyInEngine(d.database, "BENCH", "BENCH2");
        const double rate = static_cast<double>(engine.rows) / engine.seconds;
        std::printf(
            "  round %d (load %s): --bulk %.0f, whole program %.0f, INSERT ... SELECT %.0f "
            "rows/s\n",
            round, load.c_str(), m.rows_per_s, m.whole_rows_per_s, rate);
        std::fflush(stdout);
        best.rows_per_s = std::max(best.rows_per_s, m.rows_per_s);
        best.whole_rows_per_s = std::max(best.whole_rows_per_s, m.whole_rows_per_s);
        best.peak_rss_kib = std::max(best.peak_rss_kib, m.peak_rss_kib);
        engine_rate = std::max(engine_rate, rate);
    }
    Row("migrate --bulk (vs one transaction)", best.rows_per_s, bare_off, best.peak_rss_kib);
    Row("migrate --bulk, whole program", best.whole_rows_per_s, bare_off, 0);
    ProfileRow(source, best.rows_per_s);
    Row("engine INSERT INTO ... SELECT", engine_rate, 0, 0);
    Row("migrate --bulk (vs INSERT ... SELECT)", best.rows_per_s, engine_rate, 0);
    Row("migrate --bulk, whole program (vs INSERT ... SELECT)", best.whole_rows_per_s, engine_rate,
        0);
}

// Into fresh embedded databases, forced writes off and on; with --bulk-only the fast load's
// runs alone, forced writes off.
void RunEmbedded(const fs::path& work, std::int64_t rows, std::int64_t fw_rows, bool bulk_only,
                 int rounds) {
    const fs::path shape = work / "shape", data = work / "data", data_fw = work / "data-fw";
    const fs::path db = work / "dest.fdb";
    WriteTable(shape, 0);
    WriteTable(shape, 0, "BENCH2.DB");  // the same table again, for INSERT INTO ... SELECT
    WriteTable(data, rows);
    if (fw_rows != rows && !bulk_only) WriteTable(data_fw, fw_rows);
    const bool bulk = HasOption("--bulk"), batch = HasOption("--batch");
    const std::string name = db.string();

    Header("/bare");
    for (bool forced : {false, true}) {
        if (forced && bulk_only) break;
        const std::int64_t n = forced ? fw_rows : rows;
        const fs::path& source = forced && fw_rows != rows ? data_fw : data;
        const Destination d{work, shape, name, db, forced};
        const std::string fw = forced ? "forced writes on" : "forced writes off";
        std::printf("-- %s, %lld rows\n", fw.c_str(), static_cast<long long>(n));

        if (!bulk_only) {
            const double bare10 = BareRow(d, source, "bare loader, commit every 10", 10);
            if (batch)
                MigrateRow(d, source, "migrate --batch 250, commit every 10", bare10,
                           {"--batch", "250"});
            const Measure copy = MigrateRow(d, source, "migrate, commit every 10", bare10, {});
            if (!forced) ProfileRow(source, copy.rows_per_s);
        }
        const double bare1 = BareRow(d, source, "bare loader, one transaction", 0);
        if (!bulk) continue;
        // --bulk loads with forced writes off whatever the database had: its measure is a
        // bare loader in one transaction with forced writes off.
        const double bare_off = forced ? BareRow({work, shape, name, db, false}, source,
                                                 "bare loader, one transaction, fw off", 0)
                                       : bare1;
        if (batch && !bulk_only) {
            MigrateRow(d, source, "migrate --bulk --batch 250", bare_off,
                       {"--bulk", "--batch", "250"});
        }
        if (forced) {
            const Measure b =
                MigrateRow(d, source, "migrate --bulk (vs one transaction)", bare_off, {"--bulk"});
            Row("migrate --bulk, whole program", b.whole_rows_per_s, bare_off, 0);
            continue;
        }
        BulkAgainstEngine(d, source, bare_off, rounds);
    }
}

}  // namespace

int main(int argc, char** argv) {
    std::int64_t rows = 1000000, fw_rows = -1, relay_rows = -1;
    int jobs_tables = 0, relay_us = 200, rounds = 3;
    bool server = false, bulk_only = false;
    const char* usage =
        "usage: bench_transfer [--rows N] [--fw-rows N] [--jobs-tables T] [--bulk-only]\n"
        "                      [--rounds R]\n"
        "       bench_transfer --server [--rows N] [--relay-rows N] [--relay-us U]\n";
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        if (option == "--help" || option == "-h") {
            std::fputs(usage, stdout);
            return 0;
        }
        if (option == "--server") {
            server = true;
            continue;
        }
        if (option == "--bulk-only") {
            bulk_only = true;
            continue;
        }
        if (i + 1 >= argc) {
            std::fprintf(stderr, "bench_transfer: %s needs a value\n", option.c_str());
            return 2;
        }
        const char* value = argv[++i];
        if (option == "--rows") {
            rows = std::atoll(value);
        } else if (option == "--fw-rows") {
            fw_rows = std::atoll(value);
        } else if (option == "--jobs-tables") {
            jobs_tables = std::atoi(value);
        } else if (option == "--relay-rows") {
            relay_rows = std::atoll(value);
        } else if (option == "--relay-us") {
            relay_us = std::atoi(value);
        } else if (option == "--rounds") {
            rounds = std::max(1, std::atoi(value));
        } else {
            std::fputs(usage, stderr);
            return 2;
        }
    }
    if (fw_rows < 0) fw_rows = rows;
    if (relay_rows < 0) relay_rows = std::max<std::int64_t>(1, rows / 10);
    setenv("ISC_USER", "SYSDBA", 1);
    dorvask::testkit::TempDir work("dorvask-bench-transfer");
    if (jobs_tables > 0) {
        RunJobs(work.path(), jobs_tables, rows, fw_rows);
    } else if (server) {
        RunServer(work.path(), rows, relay_rows, relay_us);
    } else {
        RunEmbedded(work.path(), rows, fw_rows, bulk_only, rounds);
    }
    return 0;
}
