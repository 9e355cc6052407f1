#include "source/tables_page.h"

#include <algorithm>
#include <set>

#include "model/identifiers.h"
#include "model/text.h"
#include "source/codepage_check.h"
#include "source/codepage_choice.h"

namespace dorvask {

void SourceTableNameList::Add(std::string name) {
    // After the equal names already there, as a sorted list with duplicates inserts them.
    auto at = std::upper_bound(names_.begin(), names_.end(), name,
                               [](const std::string& a, const std::string& b) {
                                   return text::CompareIgnoringCase(a, b) < 0;
                               });
    names_.insert(at, std::move(name));
}

TablesPage::TablesPage(const source::SourceEngine& engine, SourceTableNameList& source_table_names,
                       TTableDataList& tables, ComboBox& table_chooser)
    : engine_(engine),
      source_table_names_(source_table_names),
      tables_(tables),
      table_chooser_(table_chooser) {
    sgrTables = Grid(5, 2);
    sgrTables.Name = "sgrTables";
    sgrTables.EditableCells = true;
    sgrTables.SelectableCols = {kNewName, kUse, kCodePage};
    sgrTables.Col = kNewName;
    sgrTables.SetHeaders({"\xE2\x84\x96", "Table Name", "New Name", "Use", "Code page"});  // "№"
    btnCorrectTableData = MakeButton("btnCorrectTableData", "AutoCorrect");
    cbxUpperCase = MakeCheckBox("cbxUpperCase", "Upper Case for names", true);
    // No step reads it: disabled, so it promises nothing.
    chkDefaultCharSet =
        MakeCheckBox("chkDefaultCharSet", "Set Default Character Set", false, false);
    chkServerDomains = MakeCheckBox("chkServerDomains", "Get Existing Domains", false);
    btnCreateINIfile = MakeButton("btnCreateINIfile", "Create", "Create new INI file", true, false);
    lblHint = MakeLabel("lblTablesHint", "Double click to select/unselect table for migration");
    lblCodePageAdvice = MakeLabel("lblCodePageAdvice", "");
    lblCodePageAdvice.Visible = false;
    imgChecked = MakePicture("imgChecked");
}

std::string TablesPage::DeriveName(std::string_view name) {
    return text::Cut(Transliterate(StripExtension(text::UpperLatin(name))), kSqlNameCapacity);
}

void TablesPage::ReadTableNames(const source::SourceId& source) {
    source_table_names_.Clear();
    for (std::string& name : engine_.TableNames(source))
        source_table_names_.Add(std::move(name));
}

void TablesPage::BuildTableList() {
    tables_.Clear();
    for (const std::string& name : source_table_names_.Names()) {
        TTableData t;
        t.SourceName = name;
        auto recorded = RecordedNames.find(name);
        t.NewName = recorded != RecordedNames.end() ? recorded->second : DeriveName(name);
        t.Use = true;
        tables_.Add(t);
    }
}

void TablesPage::CorrectTableNames() {
    table_chooser_.Items.clear();
    table_chooser_.ItemIndex = -1;
    // Two used tables of one name would share a destination table: the second CREATE fails
    // and its copy empties the first one's rows. A name met before gets the next number, and
    // so does a name an earlier run recorded for another source table, whose records it holds.
    UniqueNames used_names;
    for (const auto& [source, destination] : RecordedNames)
        used_names.Reserve(destination);
    std::set<std::string> kept;  // recorded names already back with their own table
    for (std::int32_t p = 0; p < tables_.Count(); ++p) {
        TTableData& t = tables_[p];
        table_chooser_.Items.push_back(text::Cp1251ToUtf8(t.NewName.str()));
        if (!t.Use) continue;
        const std::string name = ValidIdentifier(DeriveName(t.NewName.str()), "T", p + 1);
        auto recorded = RecordedNames.find(t.SourceName.str());
        const bool own = recorded != RecordedNames.end() &&
                         text::UpperLatin(recorded->second) == text::UpperLatin(name) &&
                         kept.insert(text::UpperLatin(name)).second;
        t.NewName = own ? name : used_names.Take(name);
    }
}

void TablesPage::FillTablesGrid() {
    sgrTables.SetRowCount(tables_.Count() + 1);
    for (std::int32_t p = 0; p < tables_.Count(); ++p) {
        const TTableData& t = tables_[p];
        int row = p + 1;
        sgrTables.SetCell(kNumber, row, std::to_string(row));
        sgrTables.SetCell(kTableName, row, text::Cp1251ToUtf8(t.SourceName.str()));
        sgrTables.SetCell(kNewName, row, text::Cp1251ToUtf8(t.NewName.str()));
        sgrTables.SetCell(kUse, row, t.Use ? "+" : "");
        auto choice = CodePages.find(text::UpperLatin(t.SourceName.str()));
        sgrTables.SetCell(kCodePage, row, choice == CodePages.end() ? "" : choice->second);
    }
}

void TablesPage::StoreChoices() {
    if (sgrTables.RowCount() != tables_.Count() + 1) return;
    for (std::int32_t p = 0; p < tables_.Count(); ++p) {
        TTableData& t = tables_[p];
        t.NewName = text::Utf8ToCp1251(sgrTables.Cell(kNewName, p + 1));
        t.Use = !sgrTables.Cell(kUse, p + 1).empty();
    }
}

void TablesPage::StoreTablesGrid() {
    StoreChoices();
    for (std::int32_t p = 0; p < tables_.Count(); ++p) {
        const TTableData& t = tables_[p];
        const std::string key = text::UpperLatin(t.SourceName.str());
        std::string choice = text::TrimBlanks(sgrTables.Cell(kCodePage, p + 1));
        if (choice.empty() && !CodePages.count(key)) continue;
        try {
            source::CodePageOfChoice(choice);
        } catch (const source::SourceError& e) {
            throw source::SourceError(text::Cp1251ToUtf8(t.SourceName.str()) + ": " + e.what());
        }
        CodePages[key] = choice;
    }
}

void TablesPage::sgrTablesDblClick() {
    int row = sgrTables.Row;
    if (sgrTables.Col != kUse || row < 1 || row >= sgrTables.RowCount()) return;
    std::string& cell = sgrTables.Cell(kUse, row);
    cell = cell.empty() ? "+" : "";
}

bool TablesPage::sgrTablesSelectCell(int col, int) const {
    return col == kNewName || col == kUse || col == kCodePage;
}

CellPicture TablesPage::CellPictureAt(int col, int row) const {
    if (row < 1 || row >= sgrTables.RowCount() || row > tables_.Count()) return CellPicture::None;
    const bool empty = sgrTables.Cell(col, row).empty();
    if (col == kUse && !empty) return CellPicture::Checked;
    if (col == kCodePage && empty && CodePageDoubts.count(tables_[row - 1].SourceName.str()))
        return CellPicture::Warning;
    return CellPicture::None;
}

void TablesPage::CheckCodePages(const source::SourceId& source,
                                const std::function<void()>& between) {
    CodePageDoubts.clear();
    // A code page chosen for the whole source is read without a check.
    if (!source.codepages.codepage.empty()) return;
    for (const TTableData& t : tables_) {
        const std::string& name = t.SourceName.str();
        if (CodePages.count(text::UpperLatin(name))) continue;
        try {
            const std::unique_ptr<source::SourceTable> table = engine_.OpenTable(source, name);
            if (auto doubt = source::CodePageDoubtOf(*table)) CodePageDoubts[name] = *doubt;
        } catch (const std::exception&) {
            // Reading its fields tells what is wrong with it.
        }
        if (between) between();
    }
}

void TablesPage::ShowCodePageAdvice() {
    std::string advice;
    for (std::int32_t p = 0; p < tables_.Count() && p + 1 < sgrTables.RowCount(); ++p) {
        const std::string& name = tables_[p].SourceName.str();
        auto doubt = CodePageDoubts.find(name);
        if (doubt == CodePageDoubts.end() || !sgrTables.Cell(kCodePage, p + 1).empty()) continue;
        advice += (advice.empty() ? "" : "\n") +
                  source::CodePageWarningForWindow(text::Cp1251ToUtf8(name), doubt->second.claimed,
                                                   doubt->second.likely);
    }
    lblCodePageAdvice.Caption = advice;
    lblCodePageAdvice.Visible = !advice.empty();
}

void TablesPage::btnCorrectTableDataClick() {
    StoreTablesGrid();
    CorrectTableNames();
    FillTablesGrid();
    ShowCodePageAdvice();
}

}  // namespace dorvask
