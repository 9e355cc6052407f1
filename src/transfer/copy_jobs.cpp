#include "transfer/copy_jobs.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <limits>
#include <memory>
#include <mutex>
#include <thread>

#include "dest/database.h"
#include "dest/query.h"
#include "dest/transaction.h"

namespace dorvask {

namespace {

using Clock = std::chrono::steady_clock;
constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();

// A job asks and tells nobody: the run's questions were answered before it started (a
// missing memo file the options left open stops that table), and the calling thread says
// the rest.
class QuietHost : public Host {
  public:
    void ShowMessage(const std::string&) override {}
    bool AskYesNo(const std::string&) override { return false; }
    void ShowError(const std::string&) override {}
    void ShowErrorBox(const std::string&, const std::string&) override {}
    void SetBusy(bool) override {}
    void ProcessEvents() override {}
    bool RunFileDialog(FileDialog&, bool) override { return false; }
    void ShowHelp(const std::string&, int) override {}
};

struct RowFailure {
    std::int64_t row;
    std::string key, message;
};

// One used table of the run, in list order. A job fills it; the calling thread reads it
// once `done` is set (under the run's mutex).
struct Slot {
    TableCopyResult result;
    std::vector<RowFailure> failures;
    std::vector<Warning> warnings;  // the job's warnings of this table
    bool done = false;
};

// What the calling thread may read of a job's table while it is copied.
struct JobProgress {
    std::atomic<std::size_t> slot{kNone};
    std::atomic<std::int64_t> rows{0};
    std::atomic<std::int64_t> records{0};
    std::atomic<Clock::rep> start{0};
};

struct Run {
    std::vector<Slot> slots;
    std::vector<TableCopyResult> names;  // each slot's table as named before the run
    std::mutex mutex;
    std::condition_variable changed;
    std::size_t next = 0;  // the next slot to start; under the mutex
    int jobs_running = 0;  // under the mutex
    std::atomic<bool> cancel{false};
    std::atomic<std::size_t> fatal_slot{kNone};  // the first table that lost the database
    std::atomic<std::int64_t> finished_rows{0};  // read by the finished tables
};

class CopyJob {
  public:
    explicit CopyJob(const TransferPage& model)
        : page_(model, table1_, database_, transaction_, query_, warnings_, host_) {}
    void Work(Run& run, JobProgress& progress, const TFieldDataList& fields);

  private:
    SourceTableObject table1_;
    dest::Database database_;
    dest::Transaction transaction_{database_};
    dest::Query query_{database_, transaction_};
    WarningList warnings_;
    QuietHost host_;
    TransferPage page_;
};

void CopyJob::Work(Run& run, JobProgress& progress, const TFieldDataList& fields) {
    std::size_t i = kNone;
    std::vector<RowFailure> failures;
    // A table after the one that lost the database would not have started in a run of one
    // table at a time: it stops at its next commit.
    page_.CancelRequested = [&run, &i] { return run.cancel || run.fatal_slot.load() < i; };
    page_.OnRowFailed = [&failures](std::int64_t row, const std::string& key,
                                    const std::string& message) {
        failures.push_back({row, key, message});
    };
    page_.OnProgress = [this, &progress](std::int64_t rows) {
        progress.records = page_.LastCounts().records;
        progress.rows = rows;
    };
    for (;;) {
        {
            std::lock_guard<std::mutex> lock(run.mutex);
            if (run.next >= run.slots.size() || run.cancel || run.fatal_slot != kNone) break;
            i = run.next++;
        }
        TableCopyResult r = run.names[i];
        progress.rows = 0;
        progress.records = 0;
        progress.start = Clock::now().time_since_epoch().count();
        progress.slot = i;
        try {
            CopyOneTable(page_, fields, r);
        } catch (...) {
            r.error = "the copy failed for an unknown reason";
        }
        if (r.counts.fatal) {
            std::size_t first = run.fatal_slot;
            while (i < first && !run.fatal_slot.compare_exchange_weak(first, i)) {
            }
        } else if (r.counts.cancelled && !run.cancel && run.fatal_slot.load() < i) {
            r.counts.cancelled = false;
            r.error = "stopped after a commit: an earlier table's copy lost the database";
        }
        progress.slot = kNone;
        run.finished_rows += r.counts.read;
        std::vector<Warning> warnings = warnings_.For(r.source);
        {
            std::lock_guard<std::mutex> lock(run.mutex);
            Slot& slot = run.slots[i];
            slot.result = std::move(r);
            slot.failures.swap(failures);
            slot.warnings = std::move(warnings);
            slot.done = true;
        }
        failures.clear();
        run.changed.notify_all();
    }
    database_.Close();
    {
        std::lock_guard<std::mutex> lock(run.mutex);
        --run.jobs_running;
    }
    run.changed.notify_all();
}

// The run's figures and those of the table with the most rows still to copy.
void ReportProgress(const Run& run, const std::vector<JobProgress>& progress,
                    std::int64_t run_records, Clock::time_point run_start,
                    const CopyAllCallbacks& callbacks) {
    std::int64_t done = run.finished_rows;
    const TableCopyResult* shown = nullptr;
    ProgressFigures table;
    for (const JobProgress& p : progress) {
        const std::size_t slot = p.slot;
        if (slot == kNone) continue;
        const ProgressFigures f{p.rows, p.records,
                                SecondsSince(Clock::time_point(Clock::duration(p.start.load())))};
        done += f.done;
        // Ties go to the earlier table, so the line does not flicker between equals.
        const std::int64_t left = f.total - f.done, shown_left = table.total - table.done;
        if (!shown || left > shown_left || (left == shown_left && &run.names[slot] < shown)) {
            shown = &run.names[slot];
            table = f;
        }
    }
    if (shown)
        callbacks.progress(shown->source, table, {done, run_records, SecondsSince(run_start)});
}

}  // namespace

CopyAllResult CopyAllTablesInJobs(TransferPage& page, const TTableDataList& tables,
                                  const TFieldDataList& fields, WarningList& warnings, int jobs,
                                  const CopyAllCallbacks& callbacks) {
    if (jobs <= 1) return CopyAllTables(page, tables, fields, warnings, callbacks);
    Run run;
    for (std::int32_t t = 0; t < tables.Count(); ++t) {
        if (tables[t].Use) run.names.push_back(TableToCopy(page, tables, t));
    }
    run.slots.resize(run.names.size());
    const std::int64_t run_records = callbacks.progress ? UsedRecords(page, tables) : 0;
    const auto job_count = static_cast<std::size_t>(std::min<std::size_t>(
        static_cast<std::size_t>(jobs), std::max<std::size_t>(run.names.size(), 1)));

    // Every job's page is made here, from the model, before any thread reads it.
    std::vector<std::unique_ptr<CopyJob>> copies;
    for (std::size_t j = 0; j < job_count; ++j)
        copies.push_back(std::make_unique<CopyJob>(page));
    std::vector<JobProgress> progress(job_count);
    const auto run_start = Clock::now();
    run.jobs_running = static_cast<int>(job_count);
    // Whatever ends this function, the jobs stop after their next commit and are waited for.
    struct Threads {
        Run& run;
        std::vector<std::thread> all;
        ~Threads() {
            run.cancel = true;
            for (std::thread& t : all) {
                if (t.joinable()) t.join();
            }
        }
    } threads{run, {}};
    for (std::size_t j = 0; j < job_count; ++j) {
        threads.all.emplace_back(
            [&run, &progress, &fields, &copies, j] { copies[j]->Work(run, progress[j], fields); });
    }

    CopyAllResult all;
    auto last_progress = run_start;
    std::unique_lock<std::mutex> lock(run.mutex);
    for (std::size_t emitted = 0; emitted < run.slots.size();) {
        if (run.slots[emitted].done) {
            // Told as a run of one table at a time tells it: start, failed rows, end.
            Slot& slot = run.slots[emitted];
            lock.unlock();
            if (callbacks.table_started) callbacks.table_started(run.names[emitted]);
            if (callbacks.row_failed) {
                for (const RowFailure& f : slot.failures)
                    callbacks.row_failed(slot.result, f.row, f.key, f.message);
            }
            for (const Warning& w : slot.warnings)
                warnings.Add(w);
            slot.result.warnings = warnings.For(slot.result.source);
            AddTableResult(all, std::move(slot.result));
            slot.failures.clear();
            if (callbacks.table_done) callbacks.table_done(all.tables.back());
            ++emitted;
            lock.lock();
            continue;
        }
        // No job is left to copy this table: the run ended before it.
        if (run.jobs_running == 0) break;
        run.changed.wait_for(lock, kProgressInterval);
        lock.unlock();
        if (callbacks.cancel && callbacks.cancel()) run.cancel = true;
        if (callbacks.progress && Clock::now() - last_progress >= kProgressInterval) {
            last_progress = Clock::now();
            ReportProgress(run, progress, run_records, run_start, callbacks);
        }
        lock.lock();
    }
    return all;
}

}  // namespace dorvask
