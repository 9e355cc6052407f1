#pragma once
// The error file of a copy: one line per failed row, in the directory the caller names (the
// current directory when it names none), named after the destination table. It never replaces a
// file the run reads or any file that is not an error file of an earlier run; such a name is passed
// over for "TABLE.errors.TXT" (and numbered ones after it), and the name actually written is the
// one reported.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

namespace dorvask {

// The error file's plain name: the table name with path separators and ".." made harmless,
// followed by ".TXT", so it always lands in the current directory.
std::string ErrorFileName(const std::string& table);

// True when the file holds nothing but lines an error file is made of (or nothing at all).
bool LooksLikeErrorFile(const std::filesystem::path& file);

// The name to write the table's error file under, in `dir` (the current directory when
// empty): the plain name unless that file exists and is not an earlier error file or lies in
// `source_dir` (the directory the run reads); then the first free or earlier-error-file name
// of TABLE.errors.TXT, TABLE.errors2.TXT, ... With a `dir` the name includes it. A name for
// which `in_use` says true (a file another copy of this run writes) is passed over, and so is,
// in the source directory, a name that a listing would take for a table: one that differs
// from a file there in letter case alone, or one beside a schema of its name.
std::string ChooseErrorFileName(const std::string& table, const std::filesystem::path& source_dir,
                                const std::filesystem::path& dir = {},
                                const std::function<bool(const std::string&)>& in_use = {});

class ErrorFile {
  public:
    ErrorFile(std::string table, std::filesystem::path source_dir, std::filesystem::path dir = {})
        : table_(std::move(table)), source_dir_(std::move(source_dir)), dir_(std::move(dir)) {}
    ~ErrorFile() { Close(); }
    ErrorFile(const ErrorFile&) = delete;
    ErrorFile& operator=(const ErrorFile&) = delete;

    // Writes the line of a failed row, creating the file at the first one. Raises
    // std::runtime_error naming the file when it cannot be created or written.
    void Write(std::int64_t row, const std::string& key_text);
    // Writes the line of a damaged value that arrived as NULL in an inserted row: `detail`
    // names the field, the stored bytes and what is wrong with them (cp1251).
    void WriteEmptied(std::int64_t row, const std::string& key_text, const std::string& detail);
    void WriteChanged(std::int64_t row, const std::string& key_text, const std::string& detail);
    void Close();
    // The name written to; empty while nothing was written.
    const std::string& Name() const { return name_; }
    // The name the file has or will get.
    std::string PlannedName() const;

  private:
    void WriteLine(const std::string& line);

    std::string table_;
    std::filesystem::path source_dir_;
    std::filesystem::path dir_;
    std::string name_;
    std::ofstream out_;
};

// The line of a failed row: the row number right-aligned in 6 characters, then the key text.
std::string ErrorLine(std::int64_t row, const std::string& key_text);
// The line of a damaged value copied as NULL: the row number as above, the key text and the
// value's detail.
std::string EmptiedLine(std::int64_t row, const std::string& key_text, const std::string& detail);
std::string ChangedLine(std::int64_t row, const std::string& key_text, const std::string& detail);

}  // namespace dorvask
