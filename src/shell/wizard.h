#pragma once
// The wizard: the window's whole state, its six pages, the page flow with its checks, work
// order and help topics, and closing. Every event a window or a script can raise goes
// through Fire (or the cell events below), which runs the handler and reports an error the
// way the window does: in the error box, leaving the page where it is.

#include <filesystem>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "controls/controls.h"
#include "controls/host.h"
#include "descfile/description.h"
#include "descfile/value_scanner.h"
#include "dest/database.h"
#include "dest/query.h"
#include "dest/transaction.h"
#include "domains/domains_page.h"
#include "model/data_list.h"
#include "model/warnings.h"
#include "script/creating_page.h"
#include "shell/databases_page.h"
#include "shell/environment.h"
#include "shell/preflight.h"
#include "source/field_reader.h"
#include "source/fields_page.h"
#include "source/tables_page.h"
#include "source/value_profile.h"
#include "transfer/transfer_all.h"
#include "transfer/transfer_page.h"

namespace dorvask {

enum class EventKind { Click, DoubleClick, Change, Exit, TopLeftChanged };

// A control of the window with its kind.
using ControlRef = std::variant<Control*, CheckBox*, RadioButton*, Edit*, SpinEdit*, ComboBox*,
                                ListBox*, CheckList*, Memo*, ProgressBar*, Grid*>;

class Wizard {
  public:
    enum Page { kDatabases = 0, kTables, kDomains, kFields, kCreating, kTransfer };
    static constexpr const char* kPageCaptions[6] = {"Databases", "Tables",   "Domains",
                                                     "Fields",    "Creating", "Transfer"};
    static constexpr const char* kPageTitles[6] = {
        "Select Source Database from directory or alias",
        "Select tables to migrate",
        "View / Edit Domain List",
        "View  Field and Index propeties for selected Tables",
        "Select Domains and Tables to Create",
        "Data Transfer from Source to Destination",
    };
    static constexpr const char* kCaption = "Interbase Database Dorvask";

    // Creates the window state and runs the start-up steps.
    Wizard(Host& host, const source::SourceEngine& engine, WizardEnvironment environment);
    ~Wizard();

    // Window state.
    std::string DescriptionFileName;
    SourceTableNameList SourceTableNames;
    TTableDataList Tables;
    TFieldDataList Fields;
    TIndexDataList Indexes;
    TDomainDataList Domains;
    // The master/detail rules of the used tables.
    TRelationDataList Relations;
    // What the structure reading and the copies noticed, per source table.
    WarningList Warnings;
    // The used tables' values as read on leaving the Tables page, in the order of Tables.
    std::vector<source::TableProfile> Profiles;
    std::int32_t CurrentTable = 0;
    int HelpTopic = 110;
    bool ScriptGenerated = false;
    std::string HelpFile;

    // Non-visual components.
    ValueScanner Scanner;
    SourceTableObject Table1;
    dest::Database IBDatabase1;
    dest::Transaction IBTransaction1{IBDatabase1};
    dest::Query IBQuery1{IBDatabase1, IBTransaction1};
    FileDialog SaveDialog1;

    // The bottom panel.
    Button btnPrev, btnNext, btnClose, btnHelp;

    // The pages.
    DatabasesPage databases;
    TablesPage tables;
    DomainsPage domains;
    FieldsPage fields;
    CreatingPage creating;
    TransferPage transfer;
    TransferAll transfer_all;

    int PageIndex() const { return page_; }
    const WizardEnvironment& Environment() const { return environment_; }

    // Runs the handler of a control's event; false when the control has none for it or the
    // wizard is busy with a long step. Errors are reported through the host.
    bool Fire(std::string_view control, EventKind kind = EventKind::Click);
    // Whether the control has a handler for the event.
    bool HasHandler(std::string_view control, EventKind kind = EventKind::Click) const;
    // Checks a radio button and clears the others of its group, without firing anything.
    void Select(std::string_view radio);
    // Selects a radio button and fires its click.
    bool Choose(std::string_view radio);
    // The focused cell of a grid moved (the choosers follow it).
    void FocusCell(std::string_view grid, int col, int row);
    // A key typed into a grid.
    void KeyPress(std::string_view grid, char key);
    // A row of a grid whose rows can be moved was dragged.
    void MoveRow(std::string_view grid, int from, int to);
    // The picture drawn into a cell, if any.
    CellPicture PictureAt(std::string_view grid, int col, int row) const;

    // The close request (the Close button or the window's close box): asks the exit
    // question unless the script was generated, then writes the description. False keeps
    // the window open. During a copy it stops the copy as Cancel does and closes the window
    // once the database is put back.
    bool CloseQuery();
    // Adds what the executed script held back for after the data and has not added yet,
    // and shows what became of it.
    void AddHeldBackStatements();
    // Writes the Init, Tables and per-table sections and the destination of every table, as
    // closing does; raises when the file cannot be written. Returns what the file could not
    // keep (a table whose name it cannot hold), each said in a line.
    std::vector<std::string> SaveDescription();
    // Set by the window to close itself when the Close button is pressed; without it, the
    // wizard answers the request itself and records the outcome in Closed().
    std::function<void()> OnCloseRequest;
    bool Closed() const { return closed_; }

    // The Fields page's work on leaving it, but for the description file: the names corrected,
    // the rules named and the Creating page's lists filled.
    void PrepareCreating();
    // What the copy would do with each used table and what it would cost.
    std::vector<TablePreflight> PreflightOfRun() const;

    // For the command line, which drives the wizard without a window: warnings advise its
    // options instead of the window's columns, and listing the tables opens none of them.
    void ForCommandLine();

    // True while a long step (derivation, record copy) runs and other input is kept away.
    bool Busy() const { return busy_ > 0; }

    // The control of that name, or nullptr.
    Control* FindControl(std::string_view name) const;
    const ControlRef* FindRef(std::string_view name) const;
    // The control of that name as its kind; raises when there is none of that kind.
    template <typename T>
    T& Get(std::string_view name) const {
        const ControlRef* ref = FindRef(name);
        if (!ref || !std::holds_alternative<T*>(*ref)) {
            throw std::logic_error("no control " + std::string(name) + " of that kind");
        }
        return *std::get<T*>(*ref);
    }
    // Every control, by name, in the order of the pages.
    const std::vector<std::pair<std::string, ControlRef>>& AllControls() const { return controls_; }

    // Handlers of the page flow and the Databases page.
    void btnNextClick();
    void btnPrevClick();
    void btnHelpClick();
    void btnDConnectClick();
    void btnCreateIBDatabaseClick();
    void fedtINIfileChange();
    void fedtINIfileDblClick();
    void btnReadDomainsClick();
    void cbxFieldTypeChange();

  private:
    void FormCreate();
    void Register();
    void Add(ControlRef ref);
    void Guard(const std::function<void()>& handler, std::string_view control = {});
    // The sentence an error of the database engine is shown after: what failed, in the
    // wizard's words, and what to do.
    std::string EngineErrorLead(std::string_view control) const;
    using HandlerTable = std::map<std::string, std::function<void()>, std::less<>>;
    const HandlerTable& Handlers(EventKind kind) const;
    void ReadInitTexts();
    InitTexts CurrentInitTexts() const;
    void SetBusy(bool busy);
    // Runs a long step with other input kept away; the controls come back in any case.
    void RunBusy(const std::function<void()>& step);
    std::int32_t ShownTable();
    // What the Tables page showed for a table, put back when the source is listed anew.
    struct TableChoice {
        std::string NewName;  // cp1251; empty: the name the listing gives
        bool Use = true;
    };
    // By source table name as listed: the grid's choices on a reread of the same source, the
    // "Use" marks the description file keeps on the first listing of its source.
    std::map<std::string, TableChoice> KeptTableChoices(const source::SourceId& source);
    void ApplyTableChoices(const std::map<std::string, TableChoice>& choices);
    static std::string SourceKey(const source::SourceId& source);
    // What the fields, indexes and domains are read and derived from.
    std::string StructureBasis(const source::SourceId& source) const;
    // The Fields page's table box names the table whose fields are shown.
    void ShowTableName();

    Host& host_;
    const source::SourceEngine& engine_;
    WizardEnvironment environment_;
    int page_ = 0;
    int busy_ = 0;
    bool closed_ = false;
    bool window_ = true;  // a person sees the pages (not the command line)
    bool close_after_copy_ = false;
    std::string listed_source_;  // the source the table list was read from
    // The destinations the description file records and the source it records them for
    // (empty: a file of an older program, taken as this source's).
    std::map<std::string, std::string> recorded_names_;
    std::string recorded_source_;
    std::string structure_basis_;  // what the fields and domains were built from
    // The Fields page's edits the description file kept for the source first listed, and
    // those still to be put back over the fields read from it.
    std::map<std::string, std::vector<FieldEdit>> described_fields_, pending_field_edits_;
    std::vector<std::pair<std::string, ControlRef>> controls_;
    HandlerTable click_, double_click_, change_, exit_, top_left_;
    std::vector<std::pair<Control*, bool>> saved_enabled_;
};

}  // namespace dorvask
