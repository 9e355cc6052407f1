#include "transfer/error_file.h"

#include <cstdio>
#include <map>
#include <mutex>
#include <set>
#include <stdexcept>

#include "model/error_lines.h"
#include "model/text.h"
#include "source/source_text.h"

namespace dorvask {

namespace fs = std::filesystem;

namespace {

bool SameDirectory(const fs::path& a, const fs::path& b) {
    if (b.empty()) return false;
    std::error_code ec;
    return fs::equivalent(a, b, ec);
}

// The files of the source directory by their names in capitals, each with its name as it is.
// A name that differs from one of them in letter case alone, or a .TXT name beside a schema of
// its stem, would be read as a table by the next listing.
class SourceNames {
  public:
    explicit SourceNames(const fs::path& dir) {
        std::error_code ec;
        for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
            names_.emplace(text::UpperLatin(it->path().filename().string()),
                           it->path().filename().string());
    }
    bool TakenForTable(const std::string& file) const {
        const std::string upper = text::UpperLatin(file);
        const auto [first, last] = names_.equal_range(upper);
        for (auto it = first; it != last; ++it)
            if (it->second != file) return true;
        const std::string stem = upper.substr(0, upper.size() - 4);
        return names_.count(stem + ".SCH") > 0;
    }

  private:
    std::multimap<std::string, std::string> names_;
};

}  // namespace

std::string ErrorFileName(const std::string& table) {
    std::string name;
    for (char c : table)
        name += (c == '/' || c == '\\' || c == '\0') ? '_' : c;
    for (std::size_t at = name.find(".."); at != std::string::npos; at = name.find("..")) {
        name.replace(at, 2, "__");
    }
    return name + ".TXT";
}

bool LooksLikeErrorFile(const fs::path& file) {
    return ReadErrorFileContent(file) != ErrorFileContent::Other;
}

std::string ChooseErrorFileName(const std::string& table, const fs::path& source_dir,
                                const fs::path& dir,
                                const std::function<bool(const std::string&)>& in_use) {
    const std::string plain = ErrorFileName(table);
    const std::string stem = plain.substr(0, plain.size() - 4);
    const bool in_source_dir = SameDirectory(dir.empty() ? fs::current_path() : dir, source_dir);
    const SourceNames source_names(in_source_dir ? source_dir : fs::path());
    for (int n = 0;; ++n) {
        const std::string file =
            n == 0 ? plain : stem + ".errors" + (n > 1 ? std::to_string(n) : "") + ".TXT";
        const std::string name = dir.empty() ? file : (dir / file).string();
        if (in_use && in_use(name)) continue;
        if (in_source_dir && source_names.TakenForTable(file)) continue;
        std::error_code ec;
        const fs::file_status status = fs::symlink_status(name, ec);
        if (!fs::exists(status)) return name;
        // A file of the source directory may be read by this very run, whatever it holds.
        if (n == 0 && in_source_dir) continue;
        if (fs::is_regular_file(status) && LooksLikeErrorFile(name)) return name;
    }
}

namespace {

std::string RowNumber(std::int64_t row) {
    char number[32];
    std::snprintf(number, sizeof number, "%6lld", static_cast<long long>(row));
    return number;
}

}  // namespace

std::string ErrorLine(std::int64_t row, const std::string& key_text) {
    return RowNumber(row) + std::string(kInsertErrorMarker) + key_text;
}

std::string EmptiedLine(std::int64_t row, const std::string& key_text, const std::string& detail) {
    return RowNumber(row) + std::string(kEmptiedValueMarker) + key_text + " " + detail;
}

std::string ChangedLine(std::int64_t row, const std::string& key_text, const std::string& detail) {
    return RowNumber(row) + std::string(kChangedValueMarker) + key_text + " " + detail;
}

std::string ErrorFile::PlannedName() const {
    return name_.empty() ? ChooseErrorFileName(table_, source_dir_, dir_) : name_;
}

namespace {

// The error files open in this process: copies running side by side must never both take
// a free name and write into the same file.
std::mutex open_names_mutex;
std::set<std::string> open_names;

}  // namespace

void ErrorFile::Write(std::int64_t row, const std::string& key_text) {
    WriteLine(ErrorLine(row, key_text));
}

void ErrorFile::WriteEmptied(std::int64_t row, const std::string& key_text,
                             const std::string& detail) {
    WriteLine(EmptiedLine(row, key_text, detail));
}

void ErrorFile::WriteChanged(std::int64_t row, const std::string& key_text,
                             const std::string& detail) {
    WriteLine(ChangedLine(row, key_text, detail));
}

void ErrorFile::WriteLine(const std::string& text) {
    if (!out_.is_open()) {
        std::lock_guard<std::mutex> lock(open_names_mutex);
        const std::string name =
            ChooseErrorFileName(table_, source_dir_, dir_, [](const std::string& candidate) {
                return open_names.count(fs::absolute(candidate).string()) > 0;
            });
        out_.open(name, std::ios::binary | std::ios::trunc);
        if (!out_) throw std::runtime_error("Cannot create the error file " + name);
        name_ = name;
        open_names.insert(fs::absolute(name).string());
    }
    // Keys and values hold what the source held: a line break in one must not start a line
    // of its own, which no reader (nor the next listing of the source) could tell apart.
    const std::string line = source::EscapeControl(text) + "\r\n";
    if (!out_.write(line.data(), static_cast<std::streamsize>(line.size())) || !out_.flush())
        throw std::runtime_error("Cannot write to the error file " + name_);
}

void ErrorFile::Close() {
    if (!out_.is_open()) return;
    out_.close();
    std::lock_guard<std::mutex> lock(open_names_mutex);
    open_names.erase(fs::absolute(name_).string());
}

}  // namespace dorvask
