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
    const IniSnapshot ini(description_file);
    for (const DescribedTable& t : ReadTableList(description_file)) {
        if (!ini.ReadString(t.section, "Field0", "").empty()) used.insert(t.name);
    }
    return used;
}

bool Named(const std::string& wanted, const std::string& utf8_name) {
    return text::EqualIgnoringLatinCase(wanted, utf8_name) ||
           text::EqualIgnoringLatinCase(wanted, std::filesystem::path(utf8_name).stem().string());
}

// A file written before destinations were recorded: its used tables are those with fields,
// and their destinations the names the wizard derives among them; without any, every table
// of the source.
std::vector<PlannedTable> DerivedPlan(const source::SourceEngine& engine,
                                      const source::SourceId& source,
                                      const std::filesystem::path& description_file) {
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
    for (const TTableData& t : tables) {
        if (t.Use) plan.push_back({t.SourceName.str(), text::Cp1251ToUtf8(t.NewName.str())});
    }
    return plan;
}

}  // namespace

std::vector<PlannedTable> PlanVerification(const source::SourceEngine& engine,
                                           const source::SourceId& source,
                                           const std::filesystem::path& description_file,
                                           const std::vector<std::string>& wanted) {
    InitTexts recorded;
    ReadInit(description_file, recorded);
    std::vector<PlannedTable> plan;
    // Destinations recorded for another source name none of this one's tables.
    const bool own_records = recorded.DestinationsSource.empty() ||
                             recorded.DestinationsSource == source::SourceKey(source);
    for (const RecordedDestination& d : recorded.Destinations) {
        if (d.used && own_records) plan.push_back({d.source, text::Cp1251ToUtf8(d.destination)});
    }
    if (plan.empty()) plan = DerivedPlan(engine, source, description_file);

    std::vector<PlannedTable> chosen;
    std::vector<bool> found(wanted.size(), false);
    for (PlannedTable& t : plan) {
        const std::string name = text::Cp1251ToUtf8(t.source_name);
        bool take = wanted.empty();
        for (std::size_t i = 0; i < wanted.size(); ++i) {
            if (Named(wanted[i], name)) take = found[i] = true;
        }
        if (take) chosen.push_back(std::move(t));
    }
    for (std::size_t i = 0; i < wanted.size(); ++i) {
        if (!found[i]) throw std::runtime_error("no used table " + wanted[i] + " to verify");
    }
    return chosen;
}

}  // namespace dorvask::verify
