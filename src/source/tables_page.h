#pragma once
// The Tables page: the source's table list, the table records with their destination
// names, and the grid on which the user picks the tables to migrate.

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "controls/controls.h"
#include "model/data_list.h"
#include "source/codepage_check.h"
#include "source/engine.h"

namespace dorvask {

// Source table names (cp1251), kept sorted without regard to case, duplicates accepted.
class SourceTableNameList {
  public:
    void Clear() { names_.clear(); }
    void Add(std::string name);
    bool empty() const { return names_.empty(); }
    std::int32_t Count() const { return static_cast<std::int32_t>(names_.size()); }
    const std::string& operator[](std::size_t i) const { return names_.at(i); }
    const std::vector<std::string>& Names() const { return names_; }

  private:
    std::vector<std::string> names_;
};

class TablesPage {
  public:
    // Columns of sgrTables.
    enum Column { kNumber = 0, kTableName = 1, kNewName = 2, kUse = 3, kCodePage = 4 };

    TablesPage(const source::SourceEngine& engine, SourceTableNameList& source_table_names,
               TTableDataList& tables, ComboBox& table_chooser);

    Grid sgrTables;
    Button btnCorrectTableData;
    CheckBox cbxUpperCase;
    CheckBox chkDefaultCharSet;
    CheckBox chkServerDomains;
    Button btnCreateINIfile;
    Label lblHint;
    Picture imgChecked;

    // The code page chosen for single tables: the table's name as listed (cp1251, Latin
    // letters upper-cased) to the choice as typed (UTF-8; empty: as for the whole source).
    std::map<std::string, std::string> CodePages;
    // The destination each source table went to in an earlier run, as the description file
    // recorded it: the source name exactly as listed (cp1251) to the destination table. A
    // listed table keeps its name; no other table is given a recorded name.
    std::map<std::string, std::string> RecordedNames;

    // The destination name the source name derives: upper-cased, without its extension,
    // transliterated, cut to 31 characters. cp1251.
    static std::string DeriveName(std::string_view name);

    void ReadTableNames(const source::SourceId& source);
    void BuildTableList();
    void CorrectTableNames();
    void FillTablesGrid();
    // Takes the grid's names, choices and code pages; raises SourceError for a code page
    // nothing knows, naming the table.
    void StoreTablesGrid();
    // Takes the grid's names and "Use" marks alone, when it shows the table list.
    void StoreChoices();

    void sgrTablesDblClick();
    bool sgrTablesSelectCell(int col, int row) const;
    // The check picture in a non-empty "Use" cell of a data row; the warning sign in the
    // empty "Code page" cell of a table whose text looks like another code page.
    CellPicture CellPictureAt(int col, int row) const;

    // The tables whose header names a code page their text does not look like, by source
    // table name as listed (cp1251).
    std::map<std::string, source::CodePageDoubt> CodePageDoubts;
    // The advice for the doubts of tables whose Code page cell is still empty, a line each.
    Label lblCodePageAdvice;
    // Opens every table of the source that reads in its header's code page and notes the
    // ones whose text looks like another; `between` runs after each table, so the window
    // stays alive over a large source. A table that cannot be opened is left to the reading.
    void CheckCodePages(const source::SourceId& source, const std::function<void()>& between);
    // Writes the advice label from the doubts and the Code page cells.
    void ShowCodePageAdvice();
    void btnCorrectTableDataClick();

  private:
    const source::SourceEngine& engine_;
    SourceTableNameList& source_table_names_;
    TTableDataList& tables_;
    ComboBox& table_chooser_;
};

}  // namespace dorvask
