#include "source/desktop_engine.h"

#include <algorithm>
#include <map>

#include "model/error_lines.h"
#include "model/records.h"
#include "model/text.h"
#include "source/ascii/ascii_table.h"
#include "source/dbase/dbase_table.h"
#include "source/paradox/paradox_table.h"
#include "source/source_text.h"

namespace dorvask::source {

namespace fs = std::filesystem;

namespace {

enum class Format { None, Paradox, Dbase, Ascii };

std::string UpperExtension(const fs::path& p) {
    return text::UpperLatin(p.extension().string());
}

// File names on disk are normally UTF-8; names from old archives may be raw single-byte
// text, which is taken as cp1251. Control characters a name may hold are replaced: the name
// goes into lists, messages and the description file.
std::string NameForModel(const std::string& file_name) {
    return CleanName(text::IsValidUtf8(file_name) ? text::Utf8ToCp1251(file_name) : file_name);
}

struct Entry {
    std::string file_name;
    Format format;
};

std::vector<Entry> ListDirectory(const fs::path& dir) {
    std::error_code ec;
    fs::directory_iterator it(dir, ec);
    if (ec) {
        throw SourceError("Cannot read the directory " + dir.string() + ": " + ec.message());
    }
    std::vector<std::string> files;  // every name there, whatever stands under it
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec)
            throw SourceError("Cannot read the directory " + dir.string() + ": " + ec.message());
        // A directory that can be listed but not entered lists names of files none of which
        // can be opened: it cannot be read.
        std::error_code e2;
        const fs::file_status status = fs::status(it->path(), e2);
        if (e2 == std::errc::permission_denied)
            throw FileAccessError("Cannot read the directory " + dir.string() + ": " +
                                  e2.message());
        // A table's name on a FIFO, a directory or a link to nothing (an unmounted share) is
        // listed all the same: opening it says what stands there, where passing it over
        // would lose the table in silence.
        std::error_code e3;
        const bool link = fs::is_symlink(it->symlink_status(e3));
        if ((!e2 && fs::exists(status)) || link) files.push_back(it->path().filename().string());
    }
    // A .TXT file is an ASCII table only when a schema of the same name stands beside it.
    std::map<std::string, bool> schemas;
    for (const std::string& f : files) {
        fs::path p(f);
        if (UpperExtension(p) == ".SCH") schemas[text::UpperLatin(p.stem().string())] = true;
    }
    std::vector<Entry> out;
    for (const std::string& f : files) {
        fs::path p(f);
        std::string ext = UpperExtension(p);
        Format format = Format::None;
        if (ext == ".DB")
            format = Format::Paradox;
        else if (ext == ".DBF")
            format = Format::Dbase;
        else if (ext == ".TXT" && schemas.count(text::UpperLatin(p.stem().string())) &&
                 ReadErrorFileContent(dir / f) != ErrorFileContent::ErrorLines)
            format = Format::Ascii;  // an error file of an earlier copy is no table
        if (format != Format::None) out.push_back({f, format});
    }
    return out;
}

}  // namespace

fs::path DesktopEngine::Directory(const SourceId& source) const {
    if (source.kind == SourceId::Kind::Alias) return aliases_.Resolve(source.name);
    if (source.name.empty()) throw SourceError("The source directory is empty");
    return fs::path(source.name);
}

fs::path DesktopEngine::Folder(const SourceId& source) const {
    try {
        return Directory(source);
    } catch (const std::exception&) {
        return {};  // an alias the aliases file does not know holds no files
    }
}

std::vector<std::string> DesktopEngine::TableNames(const SourceId& source) const {
    std::vector<std::string> names;
    for (const Entry& e : ListDirectory(Directory(source)))
        names.push_back(NameForModel(e.file_name));
    std::sort(names.begin(), names.end());
    return names;
}

std::unique_ptr<SourceTable> DesktopEngine::OpenTable(const SourceId& source,
                                                      std::string_view table_name) const {
    fs::path dir = Directory(source);
    // A table is a file of the source folder, named alone: a name from elsewhere (a
    // description file) never reaches a file outside it.
    if (table_name.empty() || table_name == "." || table_name == ".." ||
        table_name.find('/') != std::string_view::npos ||
        table_name.find('\0') != std::string_view::npos) {
        throw SourceError("Table " + text::Cp1251ToUtf8(table_name) +
                          " is not the name of a file in " + dir.string());
    }
    // The source's own code pages win over the engine's.
    OpenOptions options = options_;
    if (!source.codepages.codepage.empty()) {
        options.codepage = source.codepages.codepage;
        options.table_codepages.clear();
    }
    for (const auto& [table, page] : source.codepages.table_codepages)
        options.table_codepages[table] = page;
    // A name as the directory holds it opens without listing the directory, which a source
    // of many tables would otherwise pay once per table.
    {
        const std::string file_name = text::Cp1251ToUtf8(table_name);
        const std::string ext = UpperExtension(fs::path(file_name));
        std::error_code ec;
        if ((ext == ".DB" || ext == ".DBF") && NameForModel(file_name) == table_name &&
            fs::is_regular_file(dir / file_name, ec))
            return OpenTableFile(dir / file_name, options);
    }
    for (const Entry& e : ListDirectory(dir)) {
        if (NameForModel(e.file_name) == table_name)
            return OpenTableFile(dir / e.file_name, options);
    }
    // A name in another letter case still finds its file.
    for (const Entry& e : ListDirectory(dir)) {
        if (text::EqualIgnoringLatinCase(NameForModel(e.file_name), table_name))
            return OpenTableFile(dir / e.file_name, options);
    }
    // The structure model keeps a limited number of bytes of a name: a longer file name comes
    // back cut, and finds its file when no other begins the same way.
    if (table_name.size() == kSourceTableNameCapacity) {
        std::string found;
        int matches = 0;
        for (const Entry& e : ListDirectory(dir)) {
            std::string name = NameForModel(e.file_name);
            if (name.size() > table_name.size() &&
                name.compare(0, table_name.size(), table_name) == 0) {
                found = e.file_name;
                ++matches;
            }
        }
        if (matches == 1) return OpenTableFile(dir / found, options);
    }
    throw SourceError("Table " + text::Cp1251ToUtf8(table_name) + " does not exist in " +
                      dir.string());
}

std::unique_ptr<SourceTable> OpenTableFile(const fs::path& file, const OpenOptions& options) {
    std::string file_name = file.filename().string();
    std::string name = NameForModel(file_name);
    // A code page given for this table wins over the one given for all of them.
    OpenOptions own = options;
    auto it = options.table_codepages.find(text::UpperLatin(name));
    if (it != options.table_codepages.end()) own.codepage = it->second;
    std::string ext = UpperExtension(file);
    std::unique_ptr<SourceTable> table;
    if (ext == ".DB")
        table = OpenParadoxTable(file, own);
    else if (ext == ".DBF")
        table = OpenDbaseTable(file, own);
    else if (ext == ".TXT")
        table = OpenAsciiTable(file, own);
    else
        throw SourceError("Unknown table format: " + file.string());
    if (HasControl(file_name)) {
        table->AddWarning({"the file name \"" + file_name +
                               "\" holds control characters; the table is named " +
                               text::Cp1251ToUtf8(name),
                           false});
    }
    return table;
}

}  // namespace dorvask::source
