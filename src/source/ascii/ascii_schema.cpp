#include "source/ascii/ascii_schema.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <map>
#include <utility>

#include "model/text.h"
#include "model/types.h"
#include "source/dbase/file_access.h"
#include "source/engine.h"

namespace dorvask::source {

namespace {

constexpr std::size_t kMaxSchemaBytes = 1 << 20;
constexpr int kMaxWidth = 1 << 16;
constexpr int kMaxOffset = 1 << 20;

// Type names of the text driver, with the names other exporters wrote for the same types.
constexpr std::array<std::pair<std::string_view, std::uint8_t>, 25> kTypes = {{
    {"CHAR", ftString},       {"CHARACTER", ftString},  {"ALPHA", ftString},
    {"STRING", ftString},     {"VARCHAR", ftString},    {"FLOAT", ftFloat},
    {"DOUBLE", ftFloat},      {"REAL", ftFloat},        {"NUMBER", ftSmallint},
    {"SHORT", ftSmallint},    {"SMALLINT", ftSmallint}, {"LONG", ftInteger},
    {"LONGINT", ftInteger},   {"INTEGER", ftInteger},   {"INT", ftInteger},
    {"BOOL", ftBoolean},      {"BOOLEAN", ftBoolean},   {"LOGICAL", ftBoolean},
    {"DATE", ftDate},         {"TIME", ftTime},         {"TIMESTAMP", ftDateTime},
    {"DATETIME", ftDateTime}, {"MONEY", ftCurrency},    {"CURRENCY", ftCurrency},
    {"BCD", ftBCD},
}};

class SchemaReader {
  public:
    explicit SchemaReader(std::filesystem::path path) : path_(std::move(path)) {}

    [[noreturn]] void Fail(int line, const std::string& what) const {
        throw SourceError(path_.string() +
                          (line > 0 ? ", line " + std::to_string(line) : std::string()) + ": " +
                          what);
    }

    int Number(int line, const std::string& text, const char* what, int max) const {
        std::string t = text::TrimBlanks(text);
        int v = -1;
        auto r = std::from_chars(t.data(), t.data() + t.size(), v);
        if (t.empty() || r.ec != std::errc() || r.ptr != t.data() + t.size() || v < 0 || v > max) {
            Fail(line, "the " + std::string(what) + " \"" + t + "\" is not a number from 0 to " +
                           std::to_string(max));
        }
        return v;
    }

    AsciiField Field(int line, const std::string& value) const {
        // The name may hold commas; the four items after it never do.
        std::vector<std::string> parts;
        for (std::size_t start = 0;;) {
            std::size_t comma = value.find(',', start);
            parts.push_back(value.substr(
                start, comma == std::string::npos ? std::string::npos : comma - start));
            if (comma == std::string::npos) break;
            start = comma + 1;
        }
        if (parts.size() < 5) Fail(line, "a field needs name, type, width, decimals and offset");
        std::vector<std::string> items(parts.end() - 4, parts.end());
        std::string name = parts[0];
        for (std::size_t i = 1; i + 4 < parts.size(); ++i)
            name += "," + parts[i];
        AsciiField f;
        f.raw_name = text::TrimBlanks(name);
        if (f.raw_name.empty()) Fail(line, "a field has no name");
        f.type_name = text::UpperLatin(text::TrimBlanks(items[0]));
        auto type = std::find_if(kTypes.begin(), kTypes.end(),
                                 [&](const auto& t) { return t.first == f.type_name; });
        if (type == kTypes.end())
            Fail(line, "field " + f.raw_name + " has the unknown type " + f.type_name);
        f.type = type->second;
        f.width = Number(line, items[1], "width", kMaxWidth);
        f.decimals = Number(line, items[2], "decimal count", 255);
        f.offset = Number(line, items[3], "offset", kMaxOffset);
        if (f.width == 0) Fail(line, "field " + f.raw_name + " has width 0");
        return f;
    }

    char Character(int line, const std::string& raw, bool allow_none) const {
        std::string t = text::TrimBlanks(raw);
        std::string upper = text::UpperLatin(t);
        if (t.empty()) {
            // A blank value is the blank itself (a space or tab separator), or nothing.
            if (!raw.empty()) return raw[0];
            if (allow_none) return '\0';
            Fail(line, "the separator is empty");
        }
        if (upper == "TAB") return '\t';
        if (upper == "NONE" && allow_none) return '\0';
        if (t.size() != 1) Fail(line, "\"" + t + "\" is not one character");
        return t[0];
    }

    AsciiSchema Read() const {
        BinaryFile file(path_);
        if (file.Size() > kMaxSchemaBytes) Fail(0, "a schema file is never this large");
        std::string content = file.Read(0, static_cast<std::size_t>(file.Size()), "the schema");
        if (content.starts_with("\xEF\xBB\xBF")) content.erase(0, 3);  // byte order mark
        AsciiSchema schema;  // FIXED unless the schema says otherwise, as the driver had it
        std::map<int, AsciiField> fields;
        int line_no = 0;
        std::size_t pos = 0;
        while (pos < content.size()) {
            std::size_t eol = content.find('\n', pos);
            std::string line =
                content.substr(pos, eol == std::string::npos ? std::string::npos : eol - pos);
            pos = eol == std::string::npos ? content.size() : eol + 1;
            ++line_no;
            if (!line.empty() && line.back() == '\r') line.pop_back();
            std::string trimmed = text::TrimBlanks(line);
            if (trimmed.empty() || trimmed[0] == '[' || trimmed[0] == ';' ||
                trimmed.starts_with("//"))
                continue;
            std::size_t eq = line.find('=');
            if (eq == std::string::npos) Fail(line_no, "\"" + trimmed + "\" is no KEY=value line");
            std::string key = text::UpperLatin(text::TrimBlanks(line.substr(0, eq)));
            std::string value = line.substr(eq + 1);
            // A remark after the value, as in the driver's own samples.
            if (std::size_t remark = value.find("//");
                remark != std::string::npos && remark > 0 &&
                (value[remark - 1] == ' ' || value[remark - 1] == '\t')) {
                value.resize(remark);
                while (!value.empty() && (value.back() == ' ' || value.back() == '\t'))
                    value.pop_back();
            } else if (key != "SEPARATOR" && key != "DELIMITER") {
                value = text::TrimBlanks(value);
            }
            if (key == "FILETYPE") {
                std::string type = text::UpperLatin(text::TrimBlanks(value));
                if (type != "FIXED" && type != "VARYING" && type != "DELIMITED") {
                    Fail(line_no, "the file type " + type + " is neither FIXED nor VARYING");
                }
                schema.fixed = type == "FIXED";
            } else if (key == "CHARSET") {
                schema.charset = text::TrimBlanks(value);
            } else if (key == "DELIMITER") {
                schema.delimiter = Character(line_no, value, true);
            } else if (key == "SEPARATOR") {
                schema.separator = Character(line_no, value, false);
            } else if (key.starts_with("FIELD") && key.size() > 5) {
                int n = Number(line_no, key.substr(5), "field number", 100000);
                if (!fields.emplace(n, Field(line_no, value)).second) {
                    Fail(line_no, "field " + std::to_string(n) + " is given twice");
                }
            }
        }
        if (fields.empty()) Fail(0, "it describes no fields");
        for (auto& [n, f] : fields)
            schema.fields.push_back(std::move(f));
        if (!schema.fixed && schema.delimiter == schema.separator) {
            Fail(0, "the delimiter and the separator are the same character");
        }
        return schema;
    }

  private:
    std::filesystem::path path_;
};

}  // namespace

AsciiSchema ReadAsciiSchema(const std::filesystem::path& schema_file) {
    return SchemaReader(schema_file).Read();
}

}  // namespace dorvask::source
