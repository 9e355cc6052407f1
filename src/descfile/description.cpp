#include "descfile/description.h"

#include <algorithm>
#include <optional>
#include <stdexcept>
#include <unordered_set>
#include <vector>

#include "descfile/ini_file.h"
#include "model/text.h"
#include "model/types.h"

namespace dorvask {

namespace {

constexpr const char* kInit = "Init";
constexpr const char* kTables = "Tables";
constexpr const char* kDomains = "Domains";
constexpr const char* kCodePages = "CodePages";
constexpr const char* kSourceCodePage = "Source";
constexpr const char* kDestinations = "Destinations";
constexpr const char* kDestinationsSource = "Source";
constexpr const char* kFastLoad = "FastLoad";
constexpr const char* kRules = "Rules";
constexpr const char* kGenerators = "Generators";
constexpr const char* kUse = "Use";          // in each table's section: the Tables page's mark
constexpr const char* kNewName = "NewName";  // and its name there

// The key beside an Init value that keeps its exact text when cp1251 cannot; older readers
// do not know the key and take the plain value, as they always did.
constexpr const char* kExactSuffix = "Utf8";

const char* Flag(bool set) {
    return set ? "true" : "false";
}

bool IsControl(char c) {
    return static_cast<unsigned char>(c) < 32 || c == 127;
}

// The text shown in a message: control characters as \xNN.
std::string Shown(std::string_view cp1251) {
    std::string out;
    for (char c : cp1251) {
        if (IsControl(c)) {
            static const char kHex[] = "0123456789ABCDEF";
            const auto u = static_cast<unsigned char>(c);
            out += std::string("\\x") + kHex[u >> 4] + kHex[u & 15];
        } else {
            out += c;
        }
    }
    return text::Cp1251ToUtf8(out);
}

// The value a reader gets back for a written value: blanks around it dropped, cut to the
// longest value read, one pair of matching outer quotes removed.
std::string AsReadBack(std::string_view value) {
    auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!value.empty() && blank(value.front()))
        value.remove_prefix(1);
    while (!value.empty() && blank(value.back()))
        value.remove_suffix(1);
    if (value.size() > IniFile::kMaxValue) value = value.substr(0, IniFile::kMaxValue);
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front()) {
        value = value.substr(1, value.size() - 2);
    }
    return std::string(value);
}

bool ReadsBackExactly(std::string_view value) {
    for (char c : value) {
        if (IsControl(c)) return false;
    }
    return AsReadBack(value) == value;
}

// A value the file would not give back as written is refused before anything is written, so
// a name with a line break can never add lines or sections to the file.
void Check(bool ok, const std::string& what, std::string_view value, const char* why) {
    if (!ok) {
        throw std::runtime_error("The description file cannot keep the " + what + " \"" +
                                 Shown(value) + "\": " + why);
    }
}

// A text for the value scanner, between quotes it does not hold.
std::string Quoted(std::string_view s, const char* what = "name") {
    const char quote = s.find('"') == std::string_view::npos ? '"' : '\'';
    Check(s.find(quote) == std::string_view::npos, what, s, "it holds both kinds of quotes");
    for (char c : s)
        Check(!IsControl(c), what, s, "it holds a line break or another control character");
    return quote + std::string(s) + quote;
}

// A name as a value that reads back as it is: between double quotes where blanks around it
// or quotes of its own would otherwise be taken off.
std::string NameValue(const std::string& name, const char* what) {
    for (char c : name)
        Check(!IsControl(c), what, name, "it holds a line break or another control character");
    if (ReadsBackExactly(name)) return name;
    return '"' + name + '"';
}

// "%XX" for every byte that would not come back from the file as it is.
std::string Escaped(std::string_view utf8) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out = "\"";
    for (char c : utf8) {
        const auto u = static_cast<unsigned char>(c);
        if (IsControl(c) || c == '%') {
            out += '%';
            out += kHex[u >> 4];
            out += kHex[u & 15];
        } else {
            out += c;
        }
    }
    return out + "\"";
}

std::string Unescaped(std::string_view escaped) {
    auto hex = [](char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        return -1;
    };
    std::string out;
    for (std::size_t i = 0; i < escaped.size(); ++i) {
        if (escaped[i] == '%' && i + 2 < escaped.size() && hex(escaped[i + 1]) >= 0 &&
            hex(escaped[i + 2]) >= 0) {
            out += static_cast<char>(hex(escaped[i + 1]) * 16 + hex(escaped[i + 2]));
            i += 2;
        } else {
            out += escaped[i];
        }
    }
    return out;
}

// The cp1251 value older readers get for an Init text: characters cp1251 lacks and control
// characters become "?".
std::string PlainValue(std::string_view utf8) {
    std::string out = text::Utf8ToCp1251(utf8);
    for (char& c : out) {
        if (IsControl(c)) c = '?';
    }
    return out;
}

void WriteInitText(const KeyWriter& write, const char* key, const std::string& utf8,
                   bool clear_exact) {
    const std::string plain = PlainValue(utf8);
    const std::string exact_key = std::string(key) + kExactSuffix;
    write(kInit, key, plain);
    if (text::Cp1251ToUtf8(plain) == utf8 && ReadsBackExactly(plain)) {
        // An exact text kept by an earlier save must not outlive the value it stood for.
        if (clear_exact) write(kInit, exact_key, "");
        return;
    }
    const std::string exact = Escaped(utf8);
    Check(exact.size() <= IniFile::kMaxValue, std::string(key) + " text", text::Utf8ToCp1251(utf8),
          "it is longer than the file can keep");
    write(kInit, exact_key, exact);
}

std::string ReadInitText(const IniSnapshot& ini, const char* key, const std::string& fallback) {
    std::optional<std::string> plain = ini.Read(kInit, key);
    if (!plain) return fallback;
    // The exact text counts only while the plain value is still the one written beside it:
    // a save by an older program changes the plain value and leaves the exact one behind.
    const std::string exact = ini.ReadString(kInit, std::string(key) + kExactSuffix, "");
    if (!exact.empty()) {
        std::string utf8 = Unescaped(exact);
        if (text::IsValidUtf8(utf8) && AsReadBack(PlainValue(utf8)) == *plain) return utf8;
    }
    return text::Cp1251ToUtf8(*plain);
}

// The entries "NAME=value" of a list of keys `key` + k, up to the first empty or missing one
// or one without "="; the name may hold "=", the value not.
std::vector<std::pair<std::string, std::string>> ReadPairs(const IniSnapshot& ini,
                                                           const char* section, const char* key) {
    std::vector<std::pair<std::string, std::string>> pairs;
    for (int k = 0;; ++k) {
        std::string entry = ini.ReadString(section, key + std::to_string(k), "");
        std::size_t eq = entry.rfind('=');
        if (entry.empty() || eq == std::string::npos) break;
        pairs.emplace_back(entry.substr(0, eq), entry.substr(eq + 1));
    }
    return pairs;
}

}  // namespace

std::string FieldEntry(const TFieldData& f, const TDomainDataList& domains) {
    // The five values of every reader, then the rest of what the Fields page shows, which
    // readers that stop at five ignore: the new name, the key and check marks, the domain
    // by name and the size and scale the source gave.
    const std::string domain =
        domains.Contains(f.DomainIndex) ? domains[f.DomainIndex].Name.str() : std::string();
    std::string entry = Quoted(f.SourceName.str(), "field name") + "," +
                        std::string(FieldTypeName(f.FieldType)) + "," + std::to_string(f.Size) +
                        "," + std::to_string(f.Scale) + "," + Flag(f.Required);
    try {
        entry += "," + Quoted(f.NewName.str(), "field name") + "," + Flag(f.InPrimaryKey) + "," +
                 Flag(f.Checked) + "," + Quoted(domain, "domain name") + "," +
                 std::to_string(f.SourceSize) + "," + std::to_string(f.SourceScale);
    } catch (const std::runtime_error&) {
        // A name no entry can hold costs its edits, which the page gives anew, not the table.
    }
    return entry;
}

namespace {

// A field entry with the edits taken apart; nothing for an entry of an older file or one
// that does not read as written.
std::optional<FieldEdit> ParseFieldEdit(const std::string& entry) {
    ValueScanner scanner;
    scanner.Options.SymbolTokens = true;
    scanner.Start(entry);
    FieldEdit e;
    auto take = [&scanner](TokenKind kind) {
        scanner.NextToken();
        return scanner.Kind() == kind && !scanner.Error();
    };
    auto number = [&](std::uint16_t& value) {
        if (!take(tkInteger) || scanner.IntegerValue() < 0 || scanner.IntegerValue() > 65535)
            return false;
        value = static_cast<std::uint16_t>(scanner.IntegerValue());
        return true;
    };
    auto flag = [&](bool& value) {
        if (!take(tkIdentifier) || (scanner.Text() != "true" && scanner.Text() != "false"))
            return false;
        value = scanner.Text() == "true";
        return true;
    };
    if (!take(tkString)) return std::nullopt;
    e.source_name = scanner.Text();
    if (!take(tkIdentifier) || (e.field_type = FieldTypeFromName(scanner.Text())) < 0)
        return std::nullopt;
    if (!number(e.size) || !number(e.scale) || !flag(e.required)) return std::nullopt;
    if (!take(tkString)) return std::nullopt;
    e.new_name = text::Cut(scanner.Text(), kSqlNameCapacity);
    if (!flag(e.in_primary_key) || !flag(e.checked) || !take(tkString)) return std::nullopt;
    e.domain = text::Cut(scanner.Text(), kSqlNameCapacity);
    if (!number(e.source_size) || !number(e.source_scale)) return std::nullopt;
    return e;
}

}  // namespace

std::string IndexEntry(const TIndexData& index) {
    return Quoted(index.Name.str(), "index name");
}

std::string DomainEntry(const TDomainData& d) {
    // The four values every reader takes, then what brings the domain back as it was: the
    // source type it stands for and its marks, which readers that stop at four ignore.
    return Quoted(d.Name.str(), "domain name") + "," + Quoted(TypeName(d.TypeCode)) + "," +
           std::to_string(d.Size) + "," + std::to_string(d.Scale) + "," +
           std::string(FieldTypeName(d.FieldType)) + "," + Flag(d.NotNull) + "," + Flag(d.Checked) +
           "," + Flag(d.Existing);
}

bool IsPlainFileName(std::string_view name) {
    if (name.empty() || name == "." || name == "..") return false;
    for (char c : name) {
        if (c == '/' || c == '\\' || IsControl(c)) return false;
    }
    return true;
}

bool IsPlainIdentifier(std::string_view name) {
    if (name.empty() || name.size() > 31) return false;
    for (char c : name) {
        const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        if (!letter && !(c >= '0' && c <= '9') && c != '_' && c != '$') return false;
    }
    return true;
}

namespace {

// The file comes from other people and other machines: an entry that does not fit what this
// program writes there is left out and said, never acted on.
void Ignore(std::vector<std::string>& ignored, const std::filesystem::path& file,
            const std::string& section, const std::string& entry, const std::string& why) {
    ignored.push_back("The description file " + file.string() + ": the entry [" + section + "] " +
                      Shown(entry) + " is ignored: " + why);
}

std::string NotAFileName(std::string_view name) {
    return "\"" + Shown(name) + "\" is not the name of a file in the source folder";
}

}  // namespace

void ReadInit(const std::filesystem::path& file, InitTexts& texts) {
    const IniSnapshot ini(file);
    texts.Ignored.clear();
    texts.Alias = ReadInitText(ini, "Alias", "");
    texts.Directory = ReadInitText(ini, "Directory", texts.Directory);
    texts.Database = ReadInitText(ini, "Database", texts.Database);
    texts.CharSet = ReadInitText(ini, "CharSet", "");
    // The character set goes into the connection and into CREATE DATABASE as it is written.
    if (!texts.CharSet.empty() && !IsPlainIdentifier(texts.CharSet)) {
        Ignore(texts.Ignored, file, kInit, "CharSet=" + text::Utf8ToCp1251(texts.CharSet),
               "a character set is a name of letters, digits and \"_\"");
        texts.CharSet.clear();
    }
    texts.CodePage = text::Cp1251ToUtf8(ini.ReadString(kCodePages, kSourceCodePage, ""));
    texts.DatabaseCodePage = text::Cp1251ToUtf8(ini.ReadString(kCodePages, "Database", ""));
    texts.TableCodePages.clear();
    // "TableN=NAME.DB=choice", the list ending at its first empty or missing entry.
    int k = 0;
    for (const auto& [table, choice] : ReadPairs(ini, kCodePages, "Table")) {
        const std::string key = "Table" + std::to_string(k++);
        if (IsPlainFileName(table)) {
            texts.TableCodePages[table] = text::Cp1251ToUtf8(choice);
        } else {
            Ignore(texts.Ignored, file, kCodePages, key + "=" + table + "=" + choice,
                   NotAFileName(table));
        }
    }
    texts.Destinations.clear();
    for (const bool used : {true, false}) {
        const char* list = used ? "Table" : "Kept";
        k = 0;
        for (const auto& [source, destination] : ReadPairs(ini, kDestinations, list)) {
            const std::string entry = list + std::to_string(k++) + "=" + source + "=" + destination;
            if (!IsPlainFileName(source)) {
                Ignore(texts.Ignored, file, kDestinations, entry, NotAFileName(source));
            } else if (!IsPlainIdentifier(destination)) {
                Ignore(texts.Ignored, file, kDestinations, entry,
                       "\"" + Shown(destination) + "\" is not a table name this program gives");
            } else {
                texts.Destinations.push_back({source, destination, used});
            }
        }
    }
    texts.DestinationsSource.clear();
    if (std::optional<std::string> source = ini.Read(kDestinations, kDestinationsSource)) {
        const std::string utf8 = Unescaped(*source);
        if (text::IsValidUtf8(utf8)) {
            texts.DestinationsSource = utf8;
        } else {
            Ignore(texts.Ignored, file, kDestinations,
                   std::string(kDestinationsSource) + "=" + *source,
                   "it is no source this program records");
        }
    }
    const std::string generators = text::TrimBlanks(ini.ReadString(kRules, kGenerators, ""));
    texts.Generators.reset();
    if (generators == "1" || generators == "0") {
        texts.Generators = generators == "1";
    } else if (!generators.empty()) {
        Ignore(texts.Ignored, file, kRules, std::string(kGenerators) + "=" + generators,
               "it is 1 or 0");
    }
}

std::vector<std::string> WriteDescriptionKeys(const KeyWriter& write, const InitTexts& texts,
                                              const TTableDataList& tables,
                                              const TFieldDataList& fields,
                                              const TIndexDataList& indexes, bool clear_exact,
                                              const TDomainDataList& domains) {
    // Every entry is made before the first key is written. A table whose name or entries the
    // file cannot hold is left out, and said so; it never stops the rest from being kept.
    const auto count = static_cast<std::size_t>(std::max(tables.Count(), 0));
    std::vector<std::string> left_out;
    std::vector<bool> written(count, true);
    std::vector<std::string> name_values(count);
    auto leave_out = [&](std::size_t i, const std::string& why) {
        if (!written[i]) return;
        written[i] = false;
        left_out.push_back(why + "; the table " +
                           Shown(tables[static_cast<std::int32_t>(i)].SourceName.str()) +
                           " is left out");
    };
    for (std::size_t i = 0; i < count; ++i) {
        const std::string& name = tables[static_cast<std::int32_t>(i)].SourceName.str();
        try {
            name_values[i] = NameValue(name, "table name");
        } catch (const std::runtime_error& e) {
            leave_out(i, e.what());
        }
    }
    // Each table's fields and indexes in list order, gathered in one pass over each list.
    std::vector<std::vector<std::string>> field_entries(count), index_entries(count);
    auto gather = [&](std::int32_t table, auto entry,
                      std::vector<std::vector<std::string>>& entries) {
        if (table < 0 || static_cast<std::size_t>(table) >= count) return;
        const auto i = static_cast<std::size_t>(table);
        try {
            entries[i].push_back(entry());
        } catch (const std::runtime_error& e) {
            leave_out(i, e.what());
        }
    };
    for (const TFieldData& f : fields)
        gather(
            f.TableIndex, [&f, &domains] { return FieldEntry(f, domains); }, field_entries);
    for (const TIndexData& x : indexes)
        gather(
            x.TableIndex, [&x] { return IndexEntry(x); }, index_entries);
    // A destination the file cannot record is not recorded, and said so.
    std::vector<std::string> destination_entries;
    std::vector<bool> destination_used;
    for (const RecordedDestination& d : texts.Destinations) {
        try {
            destination_entries.push_back(
                NameValue(d.source + "=" + d.destination, "destination record"));
            destination_used.push_back(d.used);
        } catch (const std::runtime_error& e) {
            left_out.push_back(e.what());
        }
    }
    // The source is kept escaped, as it was given: a directory's name may hold anything.
    std::string destinations_source;
    if (!destination_entries.empty() && !texts.DestinationsSource.empty()) {
        destinations_source = Escaped(texts.DestinationsSource);
        if (destinations_source.size() > IniFile::kMaxValue) {
            left_out.push_back("The source " + texts.DestinationsSource +
                               " is longer than the file can keep: the destinations are "
                               "recorded without it");
            destinations_source.clear();
        }
    }
    WriteInitText(write, "Alias", texts.Alias, clear_exact);
    WriteInitText(write, "Directory", texts.Directory, clear_exact);
    WriteInitText(write, "Database", texts.Database, clear_exact);
    WriteInitText(write, "CharSet", texts.CharSet, clear_exact);
    // Written once a code page was chosen; a cleared choice is kept as an empty value.
    if (!texts.CodePage.empty() || !texts.TableCodePages.empty() ||
        !texts.DatabaseCodePage.empty()) {
        write(kCodePages, kSourceCodePage, text::Utf8ToCp1251(texts.CodePage));
        int k = 0;
        for (const auto& [table, choice] : texts.TableCodePages) {
            write(kCodePages, "Table" + std::to_string(k++),
                  table + "=" + text::Utf8ToCp1251(choice));
        }
        write(kCodePages, "Table" + std::to_string(k), "");
        write(kCodePages, "Database", text::Utf8ToCp1251(texts.DatabaseCodePage));
    }
    if (!destination_entries.empty()) {
        int used = 0, kept = 0;
        for (std::size_t i = 0; i < destination_entries.size(); ++i) {
            const bool in_use = destination_used[i];
            write(kDestinations,
                  (in_use ? "Table" : "Kept") + std::to_string(in_use ? used++ : kept++),
                  destination_entries[i]);
        }
        write(kDestinations, "Table" + std::to_string(used), "");
        write(kDestinations, "Kept" + std::to_string(kept), "");
        write(kDestinations, kDestinationsSource, destinations_source);
    }
    if (texts.Generators) write(kRules, kGenerators, *texts.Generators ? "1" : "0");
    auto write_list = [&](const std::string& section, const char* key,
                          const std::vector<std::string>& entries) {
        std::size_t k = 0;
        for (; k < entries.size(); ++k)
            write(section, key + std::to_string(k), entries[k]);
        write(section, key + std::to_string(k), "");
    };
    std::vector<std::string> names;
    std::vector<std::size_t> positions;
    for (std::size_t i = 0; i < count; ++i) {
        if (!written[i]) continue;
        names.push_back(tables[static_cast<std::int32_t>(i)].SourceName.str());
        positions.push_back(i);
    }
    const std::vector<std::string> sections = TableSections(names);
    for (std::size_t k = 0; k < names.size(); ++k) {
        const std::size_t i = positions[k];
        write(kTables, "Name" + std::to_string(k), name_values[i]);
        // The Tables page's mark, so that a table left out stays out on the next start.
        const TTableData& table = tables[static_cast<std::int32_t>(positions[k])];
        write(sections[k], kUse, Flag(table.Use));
        // Its name too, kept for a table left out as for one in use.
        try {
            write(sections[k], kNewName, NameValue(table.NewName.str(), "table name"));
        } catch (const std::runtime_error&) {
            // A name the file cannot hold is given by the listing again.
        }
        write_list(sections[k], "Field", field_entries[i]);
        write_list(sections[k], "Index", index_entries[i]);
    }
    return left_out;
}

std::string SectionName(std::string_view name) {
    // "/" and two hex digits for a character that would end or change the "[name]" line:
    // no file name holds a "/", so such a section can never be another table's.
    static const char kHex[] = "0123456789ABCDEF";
    std::size_t first = 0, last = name.size();
    while (first < last && (name[first] == ' ' || name[first] == '\t'))
        ++first;
    while (last > first && (name[last - 1] == ' ' || name[last - 1] == '\t'))
        --last;
    std::string section;
    for (std::size_t i = 0; i < name.size(); ++i) {
        const char c = name[i];
        if (i < first || i >= last || IsControl(c) || c == '[' || c == ']') {
            const auto u = static_cast<unsigned char>(c);
            section += '/';
            section += kHex[u >> 4];
            section += kHex[u & 15];
        } else {
            section += c;
        }
    }
    return section;
}

std::vector<std::string> TableSections(const std::vector<std::string>& names) {
    std::vector<std::string> sections;
    std::unordered_set<std::string> taken;
    for (const std::string& name : names) {
        std::string section = SectionName(name);
        for (int n = 2; !taken.insert(FoldIniName(section)).second; ++n)
            section = SectionName(name) + "/" + std::to_string(n);
        sections.push_back(std::move(section));
    }
    return sections;
}

std::vector<DescribedTable> ReadTableList(const std::filesystem::path& file) {
    const IniSnapshot ini(file);
    std::vector<std::string> names;
    for (int i = 0;; ++i) {
        std::string name = ini.ReadString(kTables, "Name" + std::to_string(i), "");
        if (name.empty()) break;
        names.push_back(std::move(name));
    }
    const std::vector<std::string> sections = TableSections(names);
    std::vector<DescribedTable> tables;
    for (std::size_t i = 0; i < names.size(); ++i) {
        DescribedTable& t = tables.emplace_back(DescribedTable{names[i], sections[i]});
        const std::string use = ini.ReadString(sections[i], kUse, "");
        if (use == "true" || use == "false") t.use = use == "true";
        if (std::optional<std::string> name = ini.Read(sections[i], kNewName);
            name && !name->empty())
            t.new_name = text::Cut(*name, kSqlNameCapacity);
    }
    return tables;
}

std::map<std::string, std::vector<FieldEdit>> ReadFieldEdits(const std::filesystem::path& file) {
    std::map<std::string, std::vector<FieldEdit>> edits;
    const IniSnapshot ini(file);
    for (const DescribedTable& t : ReadTableList(file)) {
        std::vector<FieldEdit>& list = edits[t.name];
        for (int k = 0;; ++k) {
            std::optional<FieldEdit> e =
                ParseFieldEdit(ini.ReadString(t.section, "Field" + std::to_string(k), ""));
            if (!e) break;
            list.push_back(std::move(*e));
        }
    }
    return edits;
}

void WriteDomainKeys(const KeyWriter& write, const TDomainDataList& domains) {
    std::vector<std::string> entries;
    for (const TDomainData& d : domains)
        entries.push_back(DomainEntry(d));
    std::size_t k = 0;
    for (; k < entries.size(); ++k)
        write(kDomains, "Domain" + std::to_string(k), entries[k]);
    write(kDomains, "Domain" + std::to_string(k), "");
}

namespace {

// Applies the keys to the file held in memory and writes it once.
template <typename Keys>
void SaveKeys(const std::filesystem::path& file, Keys&& keys) {
    IniDocument ini(file);
    keys([&](std::string_view section, std::string_view key, std::string_view value) {
        ini.WriteString(section, key, value);
    });
    ini.Save();
}

}  // namespace

std::vector<std::string> WriteDescription(const std::filesystem::path& file, const InitTexts& texts,
                                          const TTableDataList& tables,
                                          const TFieldDataList& fields,
                                          const TIndexDataList& indexes,
                                          const TDomainDataList& domains) {
    // Exact texts an earlier save kept are cleared when their values no longer need them.
    const IniSnapshot before(file);
    bool clear_exact = false;
    for (const char* key : {"Alias", "Directory", "Database", "CharSet"}) {
        clear_exact =
            clear_exact || !before.ReadString(kInit, std::string(key) + kExactSuffix, "").empty();
    }
    std::vector<std::string> left_out;
    SaveKeys(file, [&](const KeyWriter& write) {
        left_out =
            WriteDescriptionKeys(write, texts, tables, fields, indexes, clear_exact, domains);
    });
    return left_out;
}

void WriteDomains(const std::filesystem::path& file, const TDomainDataList& domains) {
    SaveKeys(file, [&](const KeyWriter& write) { WriteDomainKeys(write, domains); });
}

void WriteFastLoad(const std::filesystem::path& file, const FastLoadNote& note) {
    for (const std::string& name : note.indexes)
        Check(ReadsBackExactly(name), "index name", name, "it holds a control character");
    Check(ReadsBackExactly(note.database), "database name", note.database,
          "it holds a control character or blanks around it");
    SaveKeys(file, [&](const KeyWriter& write) {
        write(kFastLoad, "Database", note.database);
        write(kFastLoad, "ForcedWritesOff", note.forced_writes_off ? "1" : "0");
        std::size_t k = 0;
        for (; k < note.indexes.size(); ++k)
            write(kFastLoad, "Index" + std::to_string(k), note.indexes[k]);
        write(kFastLoad, "Index" + std::to_string(k), "");
    });
}

std::optional<FastLoadNote> ReadFastLoad(const std::filesystem::path& file) {
    const IniSnapshot ini(file);
    FastLoadNote note;
    note.database = ini.ReadString(kFastLoad, "Database", "");
    if (note.database.empty()) return std::nullopt;
    note.forced_writes_off = ini.ReadString(kFastLoad, "ForcedWritesOff", "0") == "1";
    for (int k = 0;; ++k) {
        std::string index = ini.ReadString(kFastLoad, "Index" + std::to_string(k), "");
        if (index.empty()) break;
        note.indexes.push_back(std::move(index));
    }
    return note;
}

void ReadDomains(const std::filesystem::path& file, ValueScanner& scanner,
                 TDomainDataList& domains) {
    domains.Clear();
    const IniSnapshot ini(file);
    for (int k = 0;; ++k) {
        std::string value = ini.ReadString(kDomains, "Domain" + std::to_string(k), "");
        if (value.empty()) break;
        TDomainData d;
        scanner.Start(value);
        scanner.NextToken();
        d.Name = scanner.Text();
        scanner.NextToken();
        d.TypeCode = TypeCodeFromName(scanner.Text());
        scanner.NextToken();
        d.Size = static_cast<std::uint16_t>(scanner.IntegerValue());
        scanner.NextToken();
        d.Scale = static_cast<std::uint16_t>(scanner.IntegerValue());
        // An entry of four values (an older file) stands for a domain of its own, checked as
        // the Domains page shows every domain.
        d.Checked = true;
        scanner.NextToken();
        if (const int type = FieldTypeFromName(scanner.Text()); type >= 0) {
            d.FieldType = static_cast<std::uint8_t>(type);
            auto next_flag = [&scanner](bool& flag) {
                scanner.NextToken();
                if (scanner.Text() == "true" || scanner.Text() == "false")
                    flag = scanner.Text() == "true";
            };
            next_flag(d.NotNull);
            next_flag(d.Checked);
            next_flag(d.Existing);
        }
        domains.Add(d);
    }
}

}  // namespace dorvask
