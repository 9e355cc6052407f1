#include "verify/verify_plan.h"

#include <set>
#include <stdexcept>

#include "descfile/ini_file.h"
#include "model/text.h"
#include "source/tables_page.h"

namespace dorvask::verify {

namespace {

// The upper-cased names of the tables the description file's migration used.
std::set<std::string> UsedTables(const std::filesystem::path& description_file) {
    std::set<std::string> used;
    IniFile ini(description_file);
    for (int i = 0;; ++i) {
        std::optional<std::string> name = ini.Read("Tables", "Name" + std::to_string(i));
        if (!name || name->empty()) break;
        if (!ini.ReadString(*name, "Field0", "").empty()) used.insert(text::UpperLatin(*name));
    }
    return used;
}

bool Named(const std::string& wanted, const std::string& utf8_name) {
    return text::EqualIgnoringLatinCase(wanted, utf8_name) ||
           text::EqualIgnoringLatinCase(wanted, std::filesystem::path(utf8_name).stem().string());
}

}  // namespace

std::vector<PlannedTable> PlanVerification(const source::SourceEngine& engine,
                                           const source::SourceId& source,
                                           const std::filesystem::path& description_file,
                                           const std::vector<std::string>& wanted) {
    SourceTableNameList names;
    TTableDataList tables;
    ComboBox chooser;
    TablesPage page(engine, names, tables, chooser);
    page.ReadTableNames(source);
    page.BuildTableList();
    const std::set<std::string> used = UsedTables(description_file);
    if (!used.empty()) {
        for (TTableData& t : tables)
            t.Use = used.count(text::UpperLatin(t.SourceName.str())) > 0;
    }
    page.CorrectTableNames();

    std::vector<PlannedTable> plan;
    std::vector<bool> found(wanted.size(), false);
    for (const TTableData& t : tables) {
        if (!t.Use) continue;
        const std::string name = text::Cp1251ToUtf8(t.SourceName.str());
        bool take = wanted.empty();
        for (std::size_t i = 0; i < wanted.size(); ++i) {
            if (Named(wanted[i], name)) take = found[i] = true;
        }
        if (take) plan.push_back({t.SourceName.str(), text::Cp1251ToUtf8(t.NewName.str())});
    }
    for (std::size_t i = 0; i < wanted.size(); ++i) {
        if (!found[i]) throw std::runtime_error("no used table " + wanted[i] + " to verify");
    }
    return plan;
}

}  // namespace dorvask::verify
