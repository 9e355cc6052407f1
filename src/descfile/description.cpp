#include "descfile/description.h"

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

void WriteDescription(const std::filesystem::path& file, const InitTexts& texts,
                      const TTableDataList& tables, const TFieldDataList& fields,
                      const TIndexDataList& indexes) {
    IniFile ini(file);
    ini.WriteString(kInit, "Alias", text::Utf8ToCp1251(texts.Alias));
    ini.WriteString(kInit, "Directory", text::Utf8ToCp1251(texts.Directory));
    ini.WriteString(kInit, "Database", text::Utf8ToCp1251(texts.Database));
    ini.WriteString(kInit, "CharSet", text::Utf8ToCp1251(texts.CharSet));
    for (std::int32_t i = 0; i < tables.Count(); ++i) {
        const std::string section = tables[i].SourceName.str();
        ini.WriteString(kTables, "Name" + std::to_string(i), section);
        int k = 0;
        for (const TFieldData& f : fields) {
            if (f.TableIndex == i)
                ini.WriteString(section, "Field" + std::to_string(k++), FieldEntry(f));
        }
        ini.WriteString(section, "Field" + std::to_string(k), "");
        k = 0;
        for (const TIndexData& x : indexes) {
            if (x.TableIndex == i)
                ini.WriteString(section, "Index" + std::to_string(k++), IndexEntry(x));
        }
        ini.WriteString(section, "Index" + std::to_string(k), "");
    }
}

void WriteDomains(const std::filesystem::path& file, const TDomainDataList& domains) {
    IniFile ini(file);
    std::int32_t k = 0;
    for (; k < domains.Count(); ++k) {
        ini.WriteString(kDomains, "Domain" + std::to_string(k), DomainEntry(domains[k]));
    }
    ini.WriteString(kDomains, "Domain" + std::to_string(k), "");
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
