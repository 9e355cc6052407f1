// Reading a Paradox table of 1,000,000 records with 10 mixed fields: every value of every
// record through GetValue. Reports records per second (items_per_second) and the peak
// resident memory before and after reading, which must not grow with the table.

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include "source/paradox/paradox_table.h"
#include "source/paradox/px_format.h"
#include "testkit/fixtures.h"
#include "testkit/paradox_writer.h"

namespace {

namespace fs = std::filesystem;
using namespace dorvask;
using testkit::PxCell;

constexpr int kRecords = 1000000;

long PeakRssKib() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// The table is written once per run, in a temporary folder removed at exit.
const fs::path& Table() {
    static testkit::TempDir dir("paradox-bench");
    static fs::path table = [] {
        using namespace source::paradox;
        testkit::PxTableSpec spec;
        spec.key_fields = 1;
        spec.block_kib = 4;
        spec.fields = {{"Id", kAutoInc},    {"Name", kAlpha, 24}, {"Code", kShort},
                       {"Quantity", kLong}, {"Price", kMoney},    {"Ratio", kNumber},
                       {"Day", kDate},      {"At", kTime},        {"Paid", kLogical},
                       {"Amount", kBcd, 2}};
        fs::path file = dir / "BENCH.DB";
        testkit::ParadoxWriter writer(file, spec);
        for (int i = 0; i < kRecords; ++i) {
            writer.Add({PxCell::Int(i + 1), PxCell::Text("Customer " + std::to_string(i)),
                        PxCell::Int(i % 30000), PxCell::Int(i * 7), PxCell::Real(i * 0.25),
                        PxCell::Real(i / 3.0), PxCell::Date(1990 + i % 30, 1 + i % 12, 1 + i % 28),
                        PxCell::Time(i % 24, i % 60, i % 60), PxCell::Bool(i % 2 == 0),
                        i % 10 == 0 ? PxCell::Null() : PxCell::Decimal(std::to_string(i) + ".50")});
        }
        writer.Finish();
        return file;
    }();
    return table;
}

void BM_ParadoxRead(benchmark::State& state) {
    const fs::path& table = Table();
    long before = PeakRssKib();
    std::int64_t records = 0;
    for (auto _ : state) {
        auto t = source::OpenParadoxTable(table, {});
        for (t->First(); !t->Eof(); t->Next()) {
            for (int i = 0; i < t->FieldCount(); ++i)
                benchmark::DoNotOptimize(t->GetValue(i));
            ++records;
        }
    }
    state.SetItemsProcessed(records);
    state.counters["peak_rss_kib_before"] = static_cast<double>(before);
    state.counters["peak_rss_kib_after"] = static_cast<double>(PeakRssKib());
}
BENCHMARK(BM_ParadoxRead)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
