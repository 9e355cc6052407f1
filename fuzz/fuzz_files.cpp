/*
 * Carries one fuzz input from raw bytes to a fully read table. SplitParts cuts the input into file
 * contents, WriteParts puts them in a folder, and ReadWholeTable opens the table there and walks
 * its definitions and records. SourceError is caught and its message checked; a broken expectation
 * goes through Require, which aborts. JoinParts builds input in the same layout.
 */
#include "fuzz/fuzz_files.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "source/desktop_engine.h"
#include "source/engine.h"
#include "source/source_text.h"

namespace dorvask::fuzz {

namespace fs = std::filesystem;

std::vector<std::string> SplitParts(const std::uint8_t* data, std::size_t size, std::size_t parts) {
    std::vector<std::string> out(parts);
    std::size_t at = 0;
    // Since at never passes size, size - at below cannot wrap; fewer than four bytes left over are
    // ignored.
    for (std::size_t i = 0; i < parts && at + 4 <= size; ++i) {
        std::size_t length = static_cast<std::size_t>(data[at]) |
                             static_cast<std::size_t>(data[at + 1]) << 8 |
                             static_cast<std::size_t>(data[at + 2]) << 16 |
                             static_cast<std::size_t>(data[at + 3]) << 24;
        at += 4;
        // With size 10 and at 4, a stated length of 100 becomes 6; at then reaches 10 and the loop
        // ends.
        length = std::min(length, size - at);
        out[i].assign(reinterpret_cast<const char*>(data + at), length);
        at += length;
    }
    return out;
}

std::string JoinParts(const std::vector<std::string>& parts) {
    std::string out;
    for (const std::string& part : parts) {
        std::uint32_t n = static_cast<std::uint32_t>(part.size());
        // Lowest byte first, as SplitParts reads it: a length of 258 is written as 2, 1, 0, 0.
        for (int shift = 0; shift < 32; shift += 8)
            out += static_cast<char>((n >> shift) & 0xFF);
        out += part;
    }
    return out;
}

fs::path WriteParts(const std::vector<std::string>& names, const std::vector<std::string>& parts) {
    // The process id keeps fuzzers running at the same time out of each other's folder.
    static const fs::path dir =
        fs::temp_directory_path() / ("dorvask-fuzz-" + std::to_string(::getpid()));
    // A companion file left from the previous input would otherwise be read with this table.
    fs::remove_all(dir);
    fs::create_directories(dir);
    for (std::size_t i = 0; i < names.size() && i < parts.size(); ++i) {
        // An empty part leaves its file absent, not zero bytes long, so inputs can reach the
        // missing-file paths.
        if (parts[i].empty()) continue;
        std::ofstream out(dir / names[i], std::ios::binary);
        out.write(parts[i].data(), static_cast<std::streamsize>(parts[i].size()));
    }
    return dir;
}

namespace {

// Stops the run with a report the fuzzer keeps, for a fault that raises nothing.
void Require(bool ok, const char* what, const std::string& text) {
    if (ok) return;
    std::fprintf(stderr, "%s: %s\n", what, source::EscapeControl(text).c_str());
    std::abort();
}

// A reader's error names the file it could not read.
void CheckError(const source::SourceError& e, const fs::path& folder) {
    // Only the folder is looked for, since the unreadable file may be a companion and not the
    // table itself.
    Require(std::string_view(e.what()).find(folder.string()) != std::string_view::npos,
            "error that names no file", e.what());
}

// Names from files are data: a control character in one would break the lines they are
// written on.
void CheckName(const std::string& name) {
    Require(!source::HasControl(name), "name with a control character", name);
}

// One try covers all four reads, so a failing GetValue skips the rest for this field only.
void ReadValue(const source::SourceTable& table, int field, const fs::path& folder) {
    try {
        source::Value v = table.GetValue(field);
        (void)source::FormatValue(v);
        (void)table.IsNull(field);
        (void)table.AsDateTime(field);
        (void)table.Binary(field);
    } catch (const source::SourceError& e) {
        // One unreadable value; the record's other values are still read.
        CheckError(e, folder);
    }
}

}  // namespace

void ReadWholeTable(const fs::path& table_file) {
    const fs::path folder = table_file.parent_path();
    std::unique_ptr<source::SourceTable> table;
    try {
        table = source::OpenTableFile(table_file, {});
    } catch (const source::SourceError& e) {
        CheckError(e, folder);
        // No table exists to read after a failed open.
        return;
    }
    try {
        for (const source::FieldDef& f : table->Fields())
            CheckName(f.Name);
        for (const source::IndexDef& i : table->Indexes()) {
            CheckName(i.Name);
            CheckName(i.Fields);
        }
        (void)table->RecordCount();
        (void)table->CodePage();
        (void)table->MissingMemo();
        // Values of a missing memo file read as NULL, so that the rest of each record is read.
        table->SetMissingMemosNull(true);
        // An error from First or Next lands in the outer catch and ends the walk, unlike one from
        // a single value.
        for (table->First(); !table->Eof(); table->Next()) {
            for (int field = 0; field < table->FieldCount(); ++field)
                ReadValue(*table, field, folder);
        }
        (void)table->Warnings();
        (void)table->LostMemoValues();
    } catch (const source::SourceError& e) {
        CheckError(e, folder);
    }
}

}  // namespace dorvask::fuzz
