#include "descfile/description.h"

#include <algorithm>
#include <vector>

#include "descfile/ini_file.h"
#include "model/text.h"
#include "model/types.h"

namespace dorvask {

namespace {

constexpr const char* kInit = "Init";
constexpr const char* kTables = "Tables";
constexpr const char* kDomains = "Domains";

std::string Quoted(std::string_view s) {
    return "\"" + std::string(s) + "\"";
}

}  // namespace

std::string FieldEntry(const TFieldData& f) {
    return Quoted(f.SourceName) + "," + std::string(FieldTypeName(f.FieldType)) + "," +
           std::to_string(f.Size) + "," + std::to_string(f.Scale) + "," +
           (f.Required ? "true" : "false");
}

std::string IndexEntry(const TIndexData& index) {
    return Quoted(index.Name);
}

std::string DomainEntry(const TDomainData& d) {
    return Quoted(d.Name) + "," + Quoted(TypeName(d.TypeCode)) + "," + std::to_string(d.Size) +
           "," + std::to_string(d.Scale);
}

void ReadInit(const std::filesystem::path& file, InitTexts& texts) {
    IniFile ini(file);
    auto read = [&](const char* key, const std::string& fallback) {
        std::optional<std::string> value = ini.Read(kInit, key);
        return value ? text::Cp1251ToUtf8(*value) : fallback;
    };
    texts.Alias = read("Alias", "");
    texts.Directory = read("Directory", texts.Directory);
    texts.Database = read("Database", texts.Database);
    texts.CharSet = read("CharSet", "");
}

void WriteDescriptionKeys(const KeyWriter& write, const InitTexts& texts,
                          const TTableDataList& tables, const TFieldDataList& fields,
                          const TIndexDataList& indexes) {
    write(kInit, "Alias", text::Utf8ToCp1251(texts.Alias));
    write(kInit, "Directory", text::Utf8ToCp1251(texts.Directory));
    write(kInit, "Database", text::Utf8ToCp1251(texts.Database));
    write(kInit, "CharSet", text::Utf8ToCp1251(texts.CharSet));
    // Each table's fields and indexes in list order, gathered in one pass over each list.
    const auto count = static_cast<std::size_t>(std::max(tables.Count(), 0));
    std::vector<std::vector<std::string>> field_entries(count), index_entries(count);
    for (const TFieldData& f : fields) {
        if (f.TableIndex >= 0 && static_cast<std::size_t>(f.TableIndex) < count)
            field_entries[static_cast<std::size_t>(f.TableIndex)].push_back(FieldEntry(f));
    }
    for (const TIndexData& x : indexes) {
        if (x.TableIndex >= 0 && static_cast<std::size_t>(x.TableIndex) < count)
            index_entries[static_cast<std::size_t>(x.TableIndex)].push_back(IndexEntry(x));
    }
    auto write_list = [&](const std::string& section, const char* key,
                          const std::vector<std::string>& entries) {
        std::size_t k = 0;
        for (; k < entries.size(); ++k)
            write(section, key + std::to_string(k), entries[k]);
        write(section, key + std::to_string(k), "");
    };
    for (std::size_t i = 0; i < count; ++i) {
        const std::string section = tables[static_cast<std::int32_t>(i)].SourceName.str();
        write(kTables, "Name" + std::to_string(i), section);
        write_list(section, "Field", field_entries[i]);
        write_list(section, "Index", index_entries[i]);
    }
}

void WriteDomainKeys(const KeyWriter& write, const TDomainDataList& domains) {
    std::int32_t k = 0;
    for (; k < domains.Count(); ++k)
        write(kDomains, "Domain" + std::to_string(k), DomainEntry(domains[k]));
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

void WriteDescription(const std::filesystem::path& file, const InitTexts& texts,
                      const TTableDataList& tables, const TFieldDataList& fields,
                      const TIndexDataList& indexes) {
    SaveKeys(file, [&](const KeyWriter& write) {
        WriteDescriptionKeys(write, texts, tables, fields, indexes);
    });
}

void WriteDomains(const std::filesystem::path& file, const TDomainDataList& domains) {
    SaveKeys(file, [&](const KeyWriter& write) { WriteDomainKeys(write, domains); });
}

void ReadDomains(const std::filesystem::path& file, ValueScanner& scanner,
                 TDomainDataList& domains) {
    domains.Clear();
    IniFile ini(file);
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
        domains.Add(d);
    }
}

}  // namespace dorvask
