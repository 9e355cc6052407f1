#pragma once
// The Creating page: the check lists of domains and tables to generate, the SQL script
// with its item list, and the script's execution on the destination.

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "controls/controls.h"
#include "controls/host.h"
#include "model/data_list.h"
#include "model/data_rules.h"
#include "model/warnings.h"

namespace dorvask {

namespace dest {
class Database;
class Transaction;
class Query;
}  // namespace dest

class CreatingPage {
  public:
    CreatingPage(TTableDataList& tables, TFieldDataList& fields, TIndexDataList& indexes,
                 TDomainDataList& domains, bool& script_generated, dest::Database& database,
                 dest::Transaction& transaction, dest::Query& query, FileDialog& save_dialog,
                 Host& host);

    Label lblScript, lblDomains, lblTableNames;
    // "Domains" tab
    CheckList clbxSDomains;
    Button btnCreateDomain, btnCreateAllDomains;
    // "Tables" tab
    CheckList clbxSTables;
    Button btnCreateIBTable, btnCreateAllTables;
    CheckBox chkCreateIndexes, chkCreateGenerators;
    ListBox lbxAliasTables;
    // "SQL Script" tab
    Memo memSQL;
    Button btnSaveScript, btnLoadScript, btnClearScript;
    // "SQL Text" tab
    Memo memSQLText;
    Button btnSaveSQLText, btnExecSQL;
    // "Check Data" tab: what the copy would do with each table's values (records, damaged
    // values, types widened, values rounded, code-page doubts), told before anything is written.
    Memo memCheckData;
    // beside the tabs
    CheckList chkListSQL;
    Button btnGenerateAll, btnExecScript, btnExecuteSelectedSQLs;

    // Fills both check lists; "with Generators" is enabled, and ticked unless the person
    // cleared it, when a used table has an autoincrement field.
    void FillCreatingLists();
    void GenerateCreateDomain(std::int32_t d);
    void GenerateCreateTable(std::int32_t t);
    void GenerateCreateIndexes(std::int32_t t);
    void GenerateCreateGenerators(std::int32_t t);
    void GenerateConstraints(std::int32_t t);
    // Runs every statement of the text in one transaction; returns the count run.
    int ExecuteScript(const std::string& text);
    // Runs the statements in one transaction: a failing one is passed over and the others go
    // on; the refused ones are shown together at the end, then the count run. Returns that
    // count. A statement the generator held back (a check, a foreign key, an autoincrement
    // trigger) goes to AfterData instead, to run once the data is copied; every other
    // statement, whatever it says, runs in its place.
    int ExecuteStatements(const std::vector<std::string>& statements);

    // Where fields and domains left out of the script are reported; none when unset.
    WarningList* Warnings = nullptr;
    // The master/detail rules of the source tables; none when unset.
    const TRelationDataList* Relations = nullptr;
    // The statements an execution held back for after the copy, in script order.
    std::vector<HeldBackStatement> AfterData;
    // The person's choice of "with Generators", kept while the box is disabled; none: ticked.
    std::optional<bool> GeneratorsChoice;

    void btnCreateDomainClick();
    void btnCreateAllDomainsClick();
    void btnCreateIBTableClick();
    void btnCreateAllTablesClick();
    void btnGenerateAllClick();
    void btnExecScriptClick();
    void btnExecSQLClick();
    void btnSaveScriptClick();
    void btnLoadScriptClick();
    // Runs the statements of the checked script items, after one confirmation.
    void btnExecuteSelectedSQLsClick();
    void btnClearScriptClick();
    void btnSaveSQLTextClick();
    void chkListSQLClick();

  private:
    // `table` is the source name of the table the text creates, if any (cp1251).
    void Append(const struct GeneratedText& text, const std::string& table = "");
    void Connect();
    // Says so and gives true when the script holds nothing but blanks.
    bool ScriptIsEmpty();

    TTableDataList& tables_;
    TFieldDataList& fields_;
    TIndexDataList& indexes_;
    TDomainDataList& domains_;
    bool& script_generated_;
    dest::Database& database_;
    dest::Transaction& transaction_;
    dest::Query& query_;
    FileDialog& save_dialog_;
    Host& host_;
    // The script as Generate All last left it.
    std::vector<std::string> generated_script_;
    // The held-back statements the generator wrote into the script, by their text with its
    // blanks made one: an edited one is the person's own and runs in its place.
    std::map<std::string, HeldBackStatement> held_back_;
};

// The statements of a script: each ";" ends one, with the text before it back to the
// previous ";". Text after the last ";" is no statement. "SET TERM x ;" makes x the end of a
// statement until "SET TERM ; x", as in a script for isql; those lines are no statements, and
// a statement ended by another terminator is given without it.
std::vector<std::string> SplitStatements(const std::string& text);
// The script item that names a statement: "Domain D_NAME", "Table CUSTOMER", "Index BYNAME",
// "Generator GEN_T_ID", "Trigger BI_T_ID", "Default T.COL", "Comment T.COL", "Check CHK_T_COL",
// "Foreign key FK_T_M", or the statement's first line for any other statement.
std::string ScriptItemName(const std::string& statement);

// Writes lines (UTF-8) to a file in cp1251, each followed by CR LF. Raises
// "Cannot create file <name>" when it cannot be written.
void SaveLinesCp1251(const std::string& file, const std::vector<std::string>& lines);

}  // namespace dorvask
