#include "fuzz/fuzz_files.h"

#include <unistd.h>

#include <fstream>

#include "source/desktop_engine.h"
#include "source/engine.h"

namespace dorvask::fuzz {

namespace fs = std::filesystem;

std::vector<std::string> SplitParts(const std::uint8_t* data, std::size_t size, std::size_t parts) {
    std::vector<std::string> out(parts);
    std::size_t at = 0;
    for (std::size_t i = 0; i < parts && at + 4 <= size; ++i) {
        std::size_t length = static_cast<std::size_t>(data[at]) |
                             static_cast<std::size_t>(data[at + 1]) << 8 |
                             static_cast<std::size_t>(data[at + 2]) << 16 |
                             static_cast<std::size_t>(data[at + 3]) << 24;
        at += 4;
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
        for (int shift = 0; shift < 32; shift += 8)
            out += static_cast<char>((n >> shift) & 0xFF);
        out += part;
    }
    return out;
}

fs::path WriteParts(const std::vector<std::string>& names, const std::vector<std::string>& parts) {
    static const fs::path dir =
        fs::temp_directory_path() / ("dorvask-fuzz-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    for (std::size_t i = 0; i < names.size() && i < parts.size(); ++i) {
        if (parts[i].empty()) continue;
        std::ofstream out(dir / names[i], std::ios::binary);
        out.write(parts[i].data(), static_cast<std::streamsize>(parts[i].size()));
    }
    return dir;
}

namespace {

void ReadValue(const source::SourceTable& table, int field) {
    try {
        source::Value v = table.GetValue(field);
        (void)source::FormatValue(v);
        (void)table.IsNull(field);
        (void)table.AsDateTime(field);
        (void)table.Binary(field);
    } catch (const source::SourceError&) {
        // One unreadable value; the record's other values are still read.
    }
}

}  // namespace

void ReadWholeTable(const fs::path& table_file) {
    std::unique_ptr<source::SourceTable> table;
    try {
        table = source::OpenTableFile(table_file, {});
    } catch (const source::SourceError&) {
        return;
    }
    try {
        for (const source::FieldDef& f : table->Fields())
            (void)f.Name.size();
        for (const source::IndexDef& i : table->Indexes())
            (void)i.Fields.size();
        (void)table->RecordCount();
        (void)table->CodePage();
        (void)table->MissingMemo();
        // Values of a missing memo file read as NULL, so that the rest of each record is read.
        table->SetMissingMemosNull(true);
        for (table->First(); !table->Eof(); table->Next()) {
            for (int field = 0; field < table->FieldCount(); ++field)
                ReadValue(*table, field);
        }
        (void)table->Warnings();
        (void)table->LostMemoValues();
    } catch (const source::SourceError&) {
    }
}

}  // namespace dorvask::fuzz
