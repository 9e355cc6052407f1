#include "verify/verify_plan.h"

#include <set>
#include <stdexcept>

#include "descfile/description.h"
#include "descfile/ini_file.h"
#include "model/text.h"
#include "source/tables_page.h"

namespace dorvask::verify {

namespace {

// The names of the tables the description file's migration used.
std::set<std::string> UsedTables(const std::filesystem::path& description_file) {
    std::set<std::string> used;
    IniFile ini(description_file);
    for (const DescribedTable& t : ReadTableList(description_file)) {
        if (!ini.ReadString(t.section, "Field0", "").empty()) used.insert(t.name);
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
        // A name is matched as written; only one the source no longer has so (its file was
        // renamed in letter case since) is matched regardless of case.
        std::set<std::string> present, used_renamed;
        for (const TTableData& t : tables)
            present.insert(t.SourceName.str());
        for (const std::string& name : used) {
            if (!present.count(name)) used_renamed.insert(text::UpperLatin(name));
        }
        for (TTableData& t : tables) {
            t.Use = used.count(t.SourceName.str()) > 0 ||
                    used_renamed.count(text::UpperLatin(t.SourceName.str())) > 0;
        }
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
