// bench_structure [TABLESxFIELDS ...]: times the wizard's steps on generated Paradox sources
// of empty tables (the first holds one record), into a new embedded database: the structure
// read, derivation and naming, the Creating lists and script, the script's execution, the
// way to the first copied row, and the description file written at the close. Default
// sizes: 25x50 100x50 200x50 1000x4.

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "shell/wizard.h"
#include "source/desktop_engine.h"
#include "source/paradox/px_format.h"
#include "testkit/fixtures.h"
#include "testkit/paradox_writer.h"
#include "testkit/scripted_host.h"

namespace {

namespace fs = std::filesystem;
namespace px = dorvask::source::paradox;
using dorvask::testkit::PxCell;
using Clock = std::chrono::steady_clock;

// Marks the moment the derivation starts: the first busy call after the structure read.
struct TimedHost : dorvask::testkit::ScriptedHost {
    Clock::time_point first_busy{};
    void SetBusy(bool busy) override {
        if (busy && first_busy == Clock::time_point{}) first_busy = Clock::now();
        ScriptedHost::SetBusy(busy);
    }
};

// Field kinds that cycle through a table, each with the value of the one record.
struct Kind {
    std::uint8_t code;
    int size;
    PxCell value;
};

const std::vector<Kind>& Kinds() {
    static const std::vector<Kind> kinds = {
        {px::kLong, 0, PxCell::Int(7)},
        {px::kAlpha, 20, PxCell::Text("text")},
        {px::kShort, 0, PxCell::Int(3)},
        {px::kNumber, 0, PxCell::Real(1.5)},
        {px::kMoney, 0, PxCell::Real(2.25)},
        {px::kDate, 0, PxCell::Date(2001, 2, 3)},
        {px::kAlpha, 40, PxCell::Text("more text")},
        {px::kLogical, 0, PxCell::Bool(true)},
        {px::kBcd, 2, PxCell::Decimal("12.50")},
        {px::kTimestamp, 0, PxCell::Stamp(2001, 2, 3, 4, 5, 6)},
    };
    return kinds;
}

// Tables T0001.DB ..., each with a one-field primary key; field names repeat across tables
// only where their type does, as in real sources (CODE, NAME ...) and otherwise are the
// table's own.
void WriteSource(const fs::path& dir, int tables, int fields) {
    for (int t = 0; t < tables; ++t) {
        dorvask::testkit::PxTableSpec spec;
        spec.key_fields = 1;
        char name[32];
        std::snprintf(name, sizeof name, "T%04d.DB", t + 1);
        spec.table_name = name;
        std::vector<PxCell> record;
        for (int f = 0; f < fields; ++f) {
            const Kind& k = Kinds()[static_cast<std::size_t>(f) % Kinds().size()];
            std::string field = f < 3 ? "Common" + std::to_string(f)
                                      : "F" + std::to_string(t + 1) + "_" + std::to_string(f);
            spec.fields.push_back({field, k.code, k.size});
            record.push_back(k.value);
        }
        std::vector<std::vector<PxCell>> records;
        if (t == 0) records.push_back(record);
        dorvask::testkit::WriteParadoxTable(dir / name, spec, records);
    }
}

double Since(Clock::time_point& start) {
    Clock::time_point now = Clock::now();
    double s = std::chrono::duration<double>(now - start).count();
    start = now;
    return s;
}

bool Run(int tables, int fields) {
    dorvask::testkit::TempDir dir("dorvask-bench-structure");
    const fs::path source = dir / "source";
    fs::create_directories(source);
    WriteSource(source, tables, fields);

    TimedHost host;
    dorvask::source::DesktopEngine engine{dorvask::source::OpenOptions{}};
    const std::string home = dir.path().string() + "/";
    dorvask::Wizard w(host, engine, {home, home});
    w.Choose("rbtnDirectory");
    w.databases.dedtDatabaseName.Text = source.string();
    w.databases.fedtDestDatabase.Text = (dir / "dest.fdb").string();
    w.databases.lbxDCharSet.Text = "WIN1251";
    w.Fire("btnCreateIBDatabase");
    host.messages.clear();

    auto fire = [&](const char* control) {
        w.Fire(control);
        if (!host.errors.empty()) {
            std::fprintf(stderr, "%s: %s\n", control, host.errors.front().c_str());
            return false;
        }
        return true;
    };
    Clock::time_point begin = Clock::now(), at = begin;
    if (!fire("btnNext")) return false;  // the table list
    if (!fire("btnNext")) return false;  // fields and indexes read, domains derived
    const double read = std::chrono::duration<double>(host.first_busy - at).count();
    at = host.first_busy;
    if (!fire("btnNext")) return false;  // domain names stored, field names corrected
    const double derive = Since(at);
    if (!fire("btnNext")) return false;  // domains saved, the Creating lists
    host.files = {(dir / "migrate.sql").string()};
    if (!fire("btnGenerateAll") || !fire("btnSaveScript")) return false;
    const double generate = Since(at);
    const std::size_t statements = w.creating.chkListSQL.Items.size();
    if (!fire("btnExecScript")) return false;
    const double execute = Since(at);
    if (host.messages.size() != 1) {
        std::fprintf(stderr, "script: %zu messages, first: %s\n", host.messages.size(),
                     host.messages.front().c_str());
        return false;
    }
    if (!fire("btnNext")) return false;  // connected, the Transfer lists
    w.transfer.lbxSTableNames.ItemIndex = 0;
    w.transfer.lbxDTableNames.ItemIndex = -1;
    if (!fire("btnTransferQuery")) return false;
    const double first_row = Since(at);
    const double total = std::chrono::duration<double>(at - begin).count();
    if (w.transfer.LastCounts().inserted != 1) {
        std::fprintf(stderr, "the first table's record was not copied\n");
        return false;
    }
    if (!w.CloseQuery()) return false;
    const double describe = Since(at);

    std::printf("%5dx%-3d %7zu %9.3f %9.3f %9.3f %9.3f %9.3f %9.3f %10.3f\n", tables, fields,
                statements, read, derive, generate, execute, first_row, total, describe);
    std::fflush(stdout);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::pair<int, int>> sizes;
    for (int i = 1; i < argc; ++i) {
        int t = 0, f = 0;
        if (std::sscanf(argv[i], "%dx%d", &t, &f) != 2 || t < 1 || f < 1) {
            std::fprintf(stderr, "usage: bench_structure [TABLESxFIELDS ...]\n");
            return 2;
        }
        sizes.emplace_back(t, f);
    }
    if (sizes.empty()) sizes = {{25, 50}, {100, 50}, {200, 50}, {1000, 4}};
    std::printf("%-9s %7s %9s %9s %9s %9s %9s %9s %10s\n", "source", "items", "read s", "derive s",
                "script s", "execute s", "1st row s", "total s", "desc.file s");
    for (auto [t, f] : sizes) {
        if (!Run(t, f)) return 1;
    }
    return 0;
}
