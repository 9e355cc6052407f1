#include "script/creating_page.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include "dest/database.h"
#include "dest/database_error.h"
#include "dest/query.h"
#include "dest/transaction.h"
#include "model/data_rules.h"
#include "model/text.h"
#include "script/ddl.h"

namespace dorvask {

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Moves i past blanks and comments.
void SkipBlanksAndComments(const std::string& s, std::size_t& i) {
    for (;;) {
        while (i < s.size() && IsBlank(s[i]))
            ++i;
        if (s.compare(i, 2, "/*") == 0) {
            const std::size_t end = s.find("*/", i + 2);
            i = end == std::string::npos ? s.size() : end + 2;
        } else if (s.compare(i, 2, "--") == 0) {
            const std::size_t end = s.find('\n', i);
            i = end == std::string::npos ? s.size() : end + 1;
        } else {
            return;
        }
    }
}

// The words of a statement's head, after the comments before it; a name ends at a blank, "("
// or ";".
std::vector<std::string> HeadWords(const std::string& statement, std::size_t count) {
    std::vector<std::string> words;
    std::size_t i = 0;
    while (words.size() < count) {
        SkipBlanksAndComments(statement, i);
        const std::size_t start = i;
        while (i < statement.size() && !IsBlank(statement[i]) && statement[i] != '(' &&
               statement[i] != ';')
            ++i;
        if (i == start) break;
        words.push_back(statement.substr(start, i - start));
    }
    return words;
}

// The terminator a "SET TERM x" piece (its own terminator cut off) sets; nothing for any other
// piece.
std::optional<std::string> NewTerminator(const std::string& piece) {
    // Words split at blanks alone: the new terminator may be any sign, ";" included.
    std::vector<std::string> words;
    std::size_t i = 0;
    while (words.size() < 4) {
        while (i < piece.size() && IsBlank(piece[i]))
            ++i;
        const std::size_t start = i;
        while (i < piece.size() && !IsBlank(piece[i]))
            ++i;
        if (i == start) break;
        words.push_back(piece.substr(start, i - start));
    }
    if (words.size() != 3 || text::UpperLatin(words[0]) != "SET" ||
        text::UpperLatin(words[1]) != "TERM")
        return std::nullopt;
    return words[2];
}

// A statement's text with every run of blanks made one blank and none at its ends: a script
// moved between editors keeps its statements.
std::string BlanksMadeOne(const std::string& statement) {
    // The comments before a statement are no part of it: a generated note may stand there.
    std::size_t start = 0;
    SkipBlanksAndComments(statement, start);
    std::string out;
    bool blank = false;
    for (char c : std::string_view(statement).substr(start)) {
        if (IsBlank(c)) {
            blank = true;
            continue;
        }
        if (blank && !out.empty()) out += ' ';
        blank = false;
        out += c;
    }
    return out;
}

}  // namespace

std::vector<std::string> SplitStatements(const std::string& text) {
    std::vector<std::string> statements;
    std::string terminator = ";";
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size();) {
        if (text.compare(i, terminator.size(), terminator) != 0) {
            ++i;
            continue;
        }
        const std::string piece = text.substr(start, i - start);
        i += terminator.size();
        start = i;
        if (std::optional<std::string> next = NewTerminator(piece)) {
            terminator = *next;
        } else {
            statements.push_back(terminator == ";" ? piece + ";" : piece);
        }
    }
    return statements;
}

std::string ScriptItemName(const std::string& statement) {
    std::vector<std::string> words = HeadWords(statement, 6);
    for (std::string& w : words)
        w = text::UpperLatin(w);
    std::size_t k = 0;
    if (k < words.size() && words[k] == "CREATE") {
        ++k;
        while (k < words.size() &&
               (words[k] == "UNIQUE" || words[k] == "ASC" || words[k] == "ASCENDING" ||
                words[k] == "DESC" || words[k] == "DESCENDING"))
            ++k;
        if (k + 1 < words.size()) {
            // The name as written, not upper-cased: a quoted name keeps its letters.
            const std::string name = HeadWords(statement, k + 2).back();
            if (words[k] == "DOMAIN") return "Domain " + name;
            if (words[k] == "TABLE") return "Table " + name;
            if (words[k] == "INDEX") return "Index " + name;
            if (words[k] == "GENERATOR" || words[k] == "SEQUENCE") return "Generator " + name;
            if (words[k] == "TRIGGER") return "Trigger " + name;
        }
    }
    if (words.size() >= 4 && words[0] == "COMMENT" && words[1] == "ON" && words[2] == "COLUMN")
        return "Comment " + HeadWords(statement, 4).back();
    if (words.size() >= 6 && words[0] == "ALTER" && words[1] == "TABLE") {
        const std::vector<std::string> named = HeadWords(statement, 6);
        if (words[3] == "ALTER" && words[4] == "COLUMN")
            return "Default " + named[2] + "." + named[5];
        if (words[3] == "ADD" && words[4] == "CONSTRAINT") {
            if (std::optional<ConstraintStatement> c = ParseConstraintStatement(statement)) {
                return (c->kind == ConstraintStatement::Kind::Check ? "Check " : "Foreign key ") +
                       named[5];
            }
        }
    }
    std::size_t begin = 0;
    SkipBlanksAndComments(statement, begin);
    if (begin == statement.size()) {
        // A statement of comments alone is named by its first line.
        begin = 0;
        while (begin < statement.size() && IsBlank(statement[begin]))
            ++begin;
    }
    std::size_t end = begin;
    while (end < statement.size() && statement[end] != '\r' && statement[end] != '\n')
        ++end;
    return statement.substr(begin, end - begin);
}

void SaveLinesCp1251(const std::string& file, const std::vector<std::string>& lines) {
    std::string data;
    for (const std::string& line : lines)
        data += text::Utf8ToCp1251(line) + "\r\n";
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    if (!out || !out.write(data.data(), static_cast<std::streamsize>(data.size())) ||
        !out.flush()) {
        throw std::runtime_error("Cannot create file " + file);
    }
}

CreatingPage::CreatingPage(TTableDataList& tables, TFieldDataList& fields, TIndexDataList& indexes,
                           TDomainDataList& domains, bool& script_generated,
                           dest::Database& database, dest::Transaction& transaction,
                           dest::Query& query, FileDialog& save_dialog, Host& host)
    : tables_(tables),
      fields_(fields),
      indexes_(indexes),
      domains_(domains),
      script_generated_(script_generated),
      database_(database),
      transaction_(transaction),
      query_(query),
      save_dialog_(save_dialog),
      host_(host) {
    lblScript = MakeLabel("lblSQLScript", "SQL script");
    lblDomains = MakeLabel("lblDomains", "Domains");
    lblTableNames = MakeLabel("lblTableNames", "Table Names");
    clbxSDomains = Named<CheckList>("clbxSDomains");
    btnCreateDomain =
        MakeButton("btnCreateDomain", "&Generate 1", "Generate SQL for Selected Domain");
    btnCreateAllDomains =
        MakeButton("btnCreateAllDomains", "All Domains", "Generate SQL for all Checked Domains");
    clbxSTables = Named<CheckList>("clbxSTables");
    btnCreateIBTable =
        MakeButton("btnCreateIBTable", "&Generate 1", "Generate Selected Table description");
    btnCreateAllTables = MakeButton("btnCreateAllTables", "All Tables",
                                    "Generate descriptions for all Checked Tables ");
    chkCreateIndexes = MakeCheckBox("chkCreateIndexes", "With Indexes", true);
    chkCreateGenerators = MakeCheckBox("chkCreateGenerators", "with Generators", false, false);
    lbxAliasTables.Name = "lbxAliasTables";
    lbxAliasTables.Visible = false;
    memSQL.Name = "memSQL";
    // Alt+S is Execute Script's and Alt+C the Close button's, always in view.
    btnSaveScript = MakeButton("btnSaveScript", "Sa&ve Script", "Save SQL script to file");
    btnLoadScript = MakeButton("btnLoadScript", "&Load Script", "Load SQL script from file");
    btnClearScript = MakeButton("btnClearScript", "Clear Scrip&t", "Clear SQL script");
    memSQLText.Name = "memSQLText";
    memSQLText.Lines = {};
    memCheckData.Name = "memCheckData";
    btnSaveSQLText = MakeButton("btnSaveSQLText", "Save S&QL", "Save SQL statement to file");
    btnExecSQL = MakeButton("btnExecSQL", "&Execute 1",
                            "Create Table according description from INI in current Directory");
    chkListSQL = Named<CheckList>("chkListSQL");
    btnGenerateAll = MakeButton("btnGenerateAll", "Generate &All", "Generate SQL for All Objects");
    btnExecScript =
        MakeButton("btnExecScript", "Execute &Script", "Create Domains and Tables from SQL Script");
    btnExecuteSelectedSQLs = MakeButton("btnExecuteSelectedSQLs", "Execute Selected",
                                        "Execute Selected Items from Script");
}

void CreatingPage::FillCreatingLists() {
    clbxSTables.Clear();
    for (const TTableData& t : tables_) {
        clbxSTables.Items.push_back({text::Cp1251ToUtf8(t.NewName.str()), t.Use, t.Use});
    }
    clbxSDomains.Clear();
    for (const TDomainData& d : domains_) {
        clbxSDomains.Items.push_back({text::Cp1251ToUtf8(d.Name.str()), d.Checked, !d.Existing});
    }
    // A choice the person made on the box outlives its being disabled between two fillings.
    if (chkCreateGenerators.Enabled) GeneratorsChoice = chkCreateGenerators.Checked;
    const bool generators = HasAutoIncrementFields(tables_, fields_);
    chkCreateGenerators.Enabled = generators;
    chkCreateGenerators.Checked = generators && GeneratorsChoice.value_or(true);
}

void CreatingPage::Append(const GeneratedText& text, const std::string& table) {
    for (const std::string& line : text.lines)
        memSQL.Lines.push_back(text::Cp1251ToUtf8(line));
    for (const std::string& item : text.items)
        chkListSQL.Items.push_back({text::Cp1251ToUtf8(item), true, true});
    for (const HeldBackStatement& held : text.held_back) {
        // Known by the statement the script's execution will split out of these lines.
        const std::vector<std::string> split =
            SplitStatements(text::Cp1251ToUtf8(held.statement) + "\r\n");
        if (split.size() != 1) continue;
        held_back_[BlanksMadeOne(split.front())] = {held.kind, split.front(),
                                                    text::Cp1251ToUtf8(held.table),
                                                    text::Cp1251ToUtf8(held.name)};
    }
    if (Warnings) {
        for (const std::string& warning : text.warnings)
            Warnings->Add(text::Cp1251ToUtf8(table), text::Cp1251ToUtf8(warning), true);
        // Named before anything is executed; a row it costs is counted as failed.
        for (const std::string& lossy : text.lossy)
            Warnings->Add(text::Cp1251ToUtf8(table), text::Cp1251ToUtf8(lossy), false);
        for (const std::string& note : text.notes)
            Warnings->Add(text::Cp1251ToUtf8(table), text::Cp1251ToUtf8(note), false);
    }
}

void CreatingPage::GenerateCreateDomain(std::int32_t d) {
    GeneratedText text;
    dorvask::GenerateCreateDomain(domains_[d], text);
    Append(text);
}

void CreatingPage::GenerateCreateTable(std::int32_t t) {
    // A table without fields (one whose file could not be read, or an empty one) has nothing
    // to create: its statement would only be refused. The copy names it and why.
    const bool has_fields = std::any_of(fields_.begin(), fields_.end(),
                                        [t](const TFieldData& f) { return f.TableIndex == t; });
    if (!has_fields) return;
    GeneratedText text;
    dorvask::GenerateCreateTable(t, tables_, fields_, indexes_, domains_, text);
    Append(text, tables_[t].SourceName.str());
}

void CreatingPage::GenerateCreateIndexes(std::int32_t t) {
    GeneratedText text;
    dorvask::GenerateCreateIndexes(t, tables_, fields_, indexes_, text);
    Append(text, tables_[t].SourceName.str());
}

void CreatingPage::GenerateCreateGenerators(std::int32_t t) {
    GeneratedText text;
    dorvask::GenerateCreateGenerators(t, tables_, fields_, text);
    Append(text);
}

void CreatingPage::GenerateConstraints(std::int32_t t) {
    if (!Relations) return;
    GeneratedText text;
    dorvask::GenerateConstraints(t, tables_, fields_, indexes_, *Relations, text);
    Append(text, tables_[t].SourceName.str());
}

void CreatingPage::btnCreateDomainClick() {
    // Without a selected entry there is nothing to generate.
    const int i = clbxSDomains.ItemIndex;
    if (i >= 0 && i < static_cast<int>(clbxSDomains.Items.size()) && domains_.Contains(i)) {
        GenerateCreateDomain(i);
    }
}

void CreatingPage::btnCreateAllDomainsClick() {
    for (std::size_t i = 0; i < clbxSDomains.Items.size(); ++i) {
        const CheckListItem& item = clbxSDomains.Items[i];
        if (item.Checked && item.Enabled && domains_.Contains(static_cast<std::int64_t>(i))) {
            GenerateCreateDomain(static_cast<std::int32_t>(i));
        }
    }
    script_generated_ = true;
}

void CreatingPage::btnCreateIBTableClick() {
    const int i = clbxSTables.ItemIndex;
    if (i < 0 || i >= static_cast<int>(clbxSTables.Items.size())) {
        host_.ShowWarning("No table name selected");
        return;
    }
    if (!clbxSTables.Items[static_cast<std::size_t>(i)].Enabled || !tables_.Contains(i)) return;
    GenerateCreateTable(i);
    if (chkCreateIndexes.Checked) GenerateCreateIndexes(i);
    if (chkCreateGenerators.Enabled && chkCreateGenerators.Checked) GenerateCreateGenerators(i);
    GenerateConstraints(i);
}

void CreatingPage::btnCreateAllTablesClick() {
    std::vector<std::int32_t> generated;
    for (std::size_t i = 0; i < clbxSTables.Items.size(); ++i) {
        const auto t = static_cast<std::int32_t>(i);
        if (!clbxSTables.Items[i].Checked || !tables_.Contains(t)) continue;
        GenerateCreateTable(t);
        if (chkCreateIndexes.Checked) GenerateCreateIndexes(t);
        if (chkCreateGenerators.Enabled && chkCreateGenerators.Checked) GenerateCreateGenerators(t);
        generated.push_back(t);
    }
    // After every table, so that a script run by hand finds each master created.
    for (std::int32_t t : generated)
        GenerateConstraints(t);
    script_generated_ = true;
}

void CreatingPage::btnGenerateAllClick() {
    // Pressed again, it replaces what it wrote before instead of adding a second copy that
    // the database would refuse statement by statement; a script changed since is asked for.
    if (!memSQL.Lines.empty()) {
        if (memSQL.Lines != generated_script_ &&
            !host_.AskYesNo("The script was changed since Generate All wrote it. Replace the "
                            "whole script with the generated statements?")) {
            return;
        }
        btnClearScriptClick();
    }
    btnCreateAllDomainsClick();
    btnCreateAllTablesClick();
    generated_script_ = memSQL.Lines;
}

void CreatingPage::Connect() {
    if (!database_.Connected()) database_.Open();
    if (transaction_.Active()) transaction_.Commit();
}

int CreatingPage::ExecuteScript(const std::string& text) {
    return ExecuteStatements(SplitStatements(text));
}

int CreatingPage::ExecuteStatements(const std::vector<std::string>& statements) {
    int executed = 0, constraints = 0, triggers = 0;
    std::vector<RefusedStatement> refused;
    auto finish = [&] {
        if (transaction_.Active()) transaction_.Commit();
        // A script run again over its own objects is refused statement by statement: one
        // view of them all, not a box to close for each.
        if (!refused.empty()) host_.ShowRefused(refused);
        std::string message = std::to_string(executed) + " SQL scripts executed";
        std::string waiting;
        if (constraints > 0)
            waiting = std::to_string(constraints) + " constraint" + (constraints == 1 ? "" : "s");
        if (triggers > 0) {
            waiting += (waiting.empty() ? "" : " and ") + std::to_string(triggers) + " trigger" +
                       (triggers == 1 ? "" : "s");
        }
        if (!waiting.empty()) message += "; " + waiting + " will be added after the data is copied";
        host_.ShowMessage(message);
    };
    try {
        transaction_.Start();
        for (const std::string& statement : statements) {
            if (auto held = held_back_.find(BlanksMadeOne(statement)); held != held_back_.end()) {
                HeldBackStatement after = held->second;
                after.statement = statement;
                const bool known = std::any_of(
                    AfterData.begin(), AfterData.end(),
                    [&](const auto& a) { return BlanksMadeOne(a.statement) == held->first; });
                if (!known) AfterData.push_back(std::move(after));
                ++(held->second.kind == HeldBackStatement::Kind::Trigger ? triggers : constraints);
                continue;
            }
            try {
                query_.Close();
                query_.SetText(statement);
                query_.Execute();
                ++executed;
            } catch (const dest::DatabaseError& e) {
                refused.push_back({ScriptItemName(statement), e.what()});
            } catch (const std::exception&) {
                refused.push_back({ScriptItemName(statement), "Error in script!"});
            }
        }
    } catch (...) {
        try {
            finish();
        } catch (...) {
            // The first error is the one to report.
        }
        throw;
    }
    finish();
    return executed;
}

bool CreatingPage::ScriptIsEmpty() {
    for (const std::string& line : memSQL.Lines) {
        if (!text::TrimBlanks(line).empty()) return false;
    }
    host_.ShowWarning("The script is empty: there is nothing to execute");
    return true;
}

void CreatingPage::btnExecScriptClick() {
    if (ScriptIsEmpty()) return;
    Connect();
    ExecuteScript(memSQL.Text());
}

void CreatingPage::btnExecSQLClick() {
    if (ScriptIsEmpty()) return;
    // With an item of the script list chosen, its statement alone.
    const int i = chkListSQL.ItemIndex;
    if (i >= 0 && i < static_cast<int>(chkListSQL.Items.size())) {
        const std::vector<std::string> statements = SplitStatements(memSQL.Text());
        if (statements.size() != chkListSQL.Items.size()) {
            host_.ShowWarning(
                "The script does not match its item list: generate or load the script again");
            return;
        }
        Connect();
        ExecuteStatements({statements[static_cast<std::size_t>(i)]});
        return;
    }
    // Nothing chosen: a script of one statement is that statement; of more, sending them as
    // one would only be refused with a parser's message.
    // A last statement without its ";" counts too: a single statement is often typed so.
    std::vector<std::string> statements;
    for (std::string& statement : SplitStatements(memSQL.Text() + ";")) {
        if (text::TrimBlanks(statement.substr(0, statement.size() - 1)).empty()) continue;
        statements.push_back(std::move(statement));
    }
    if (statements.size() != 1) {
        host_.ShowWarning(
            "Choose the statement to execute in the list beside the tabs: "
            "Execute 1 runs one statement, Execute Script runs them all");
        return;
    }
    Connect();
    ExecuteStatements(statements);
}

void CreatingPage::btnSaveScriptClick() {
    if (host_.RunFileDialog(save_dialog_, true))
        SaveLinesCp1251(save_dialog_.FileName, memSQL.Lines);
}

void CreatingPage::btnLoadScriptClick() {
    if (!host_.RunFileDialog(save_dialog_, false)) return;
    std::ifstream in(save_dialog_.FileName, std::ios::binary);
    if (!in) throw std::runtime_error("Cannot open file " + save_dialog_.FileName);
    std::ostringstream data;
    data << in.rdbuf();
    memSQL.SetText(text::Cp1251ToUtf8(data.str()));
    // A loaded script is the person's: each of its statements runs in its place.
    held_back_.clear();
    // One item per statement, so a loaded script can be run in parts like a generated one.
    chkListSQL.Clear();
    for (const std::string& statement : SplitStatements(memSQL.Text()))
        chkListSQL.Items.push_back({ScriptItemName(statement), true, true});
}

void CreatingPage::btnExecuteSelectedSQLsClick() {
    // Item k names the k-th statement of the script, as generation and loading build them.
    std::vector<std::string> chosen;
    const std::vector<std::string> statements = SplitStatements(memSQL.Text());
    for (std::size_t k = 0; k < chkListSQL.Items.size(); ++k) {
        if (chkListSQL.Items[k].Checked && k < statements.size()) chosen.push_back(statements[k]);
    }
    if (ScriptIsEmpty()) return;
    if (chkListSQL.Items.empty()) {
        host_.ShowWarning(
            "The script has no item list to check statements in: generate or load the script");
        return;
    }
    if (statements.size() != chkListSQL.Items.size()) {
        host_.ShowWarning(
            "The script does not match its item list: generate or load the script again");
        return;
    }
    if (chosen.empty()) {
        host_.ShowWarning("No statement is checked in the script list");
        return;
    }
    const std::string count = std::to_string(chosen.size());
    if (!host_.AskYesNo("Execute the " + count + " checked statement" +
                        (chosen.size() == 1 ? "" : "s") + " of the script?"))
        return;
    Connect();
    ExecuteStatements(chosen);
}

void CreatingPage::btnClearScriptClick() {
    memSQL.Lines.clear();
    chkListSQL.Clear();
    generated_script_.clear();
    held_back_.clear();
}

void CreatingPage::btnSaveSQLTextClick() {
    if (host_.RunFileDialog(save_dialog_, true))
        SaveLinesCp1251(save_dialog_.FileName, memSQLText.Lines);
}

void CreatingPage::chkListSQLClick() {
    const int i = chkListSQL.ItemIndex;
    if (i < 0 || i >= static_cast<int>(chkListSQL.Items.size())) return;
    memSQLText.Lines = {chkListSQL.Items[static_cast<std::size_t>(i)].Text};
}

}  // namespace dorvask
