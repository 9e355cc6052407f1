// The wizard's controls by name and the handler of each event they raise.

#include "shell/wizard.h"

namespace dorvask {

// Binds the window's controls to the code that answers them, in two steps: it collects a pointer
// to each listed control, then fills one table per kind of event that maps a control's name to a
// handler. Fire later picks the table by event kind and looks the name up there, so a name missing
// from a table means that control ignores that event. Entries either call a page object directly
// or go through a method of the wizard, and long work is wrapped in RunBusy. The pointers and the
// captured this refer to this very object, so it has to stay at its address for as long as they
// are used.
void Wizard::Register() {
    DatabasesPage& d = databases;
    // The static type of each pointer picks the ControlRef alternative, and Get<T> later asks for
    // exactly that one. AllControls hands the controls out in page order, so a new control belongs
    // in its own page's group here.
    for (ControlRef ref : std::initializer_list<ControlRef>{
             &btnPrev, &btnNext, &btnClose, &btnHelp,
             // Databases
             &d.lblSource, &d.lblSourceFrame, &d.lblDestination, &d.lblName, &d.lblUser,
             &d.lblPassword, &d.lblRole, &d.lblCharSet, &d.lblPageSize, &d.lblDialect, &d.lblScript,
             &d.rbtnAlias, &d.rbtnDirectory, &d.rbtnFromINI, &d.cbxDatabaseAliases,
             &d.dedtDatabaseName, &d.fedtINIfile, &d.fedtDestDatabase, &d.edtDUserName,
             &d.edtDPassword, &d.edtDRole, &d.lbxDCharSet, &d.cbxPageSize, &d.upDDialect,
             &d.btnDConnect, &d.btnCreateIBDatabase, &d.fedtSQLfile, &d.lblCodePage, &d.cbxCodePage,
             &d.lblDCodePage, &d.cbxDCodePage,
             // Tables
             &tables.lblHint, &tables.sgrTables, &tables.imgChecked, &tables.btnCorrectTableData,
             &tables.cbxUpperCase, &tables.chkDefaultCharSet, &tables.chkServerDomains,
             &tables.btnCreateINIfile, &tables.lblCodePageAdvice,
             // Domains
             &domains.lblGeneration, &domains.sgrDomains, &domains.rbtnPrefixNone,
             &domains.rbtnPrefixTab, &domains.rbtnPrefixFld, &domains.rbtnPrefixUser,
             &domains.edtPrefix, &domains.rbtnDNameNone, &domains.rbtnDNameType,
             &domains.rbtnDNameField, &domains.chkDNameCharLen, &domains.rbtnSuffixNone,
             &domains.rbtnSuffixNum, &domains.rbtnSuffixLen, &domains.rbtnEveryFType,
             &domains.rbtnEveryFieldName, &domains.cbxFieldType, &domains.btnAdd,
             &domains.btnDomainAutoCorrect, &domains.btnReadDomains, &domains.imgEnabled,
             &domains.lblDomainDifferences,
             // Fields
             &fields.lblTableName, &fields.cbxSTableNames, &fields.btnCorrectFieldData,
             &fields.btnAddField, &fields.btnDelField, &fields.sgrFields, &fields.sgrIndexes,
             &fields.cbxDomainName, &fields.ImgKey,
             // Creating
             &creating.lblScript, &creating.lblDomains, &creating.lblTableNames,
             &creating.clbxSDomains, &creating.btnCreateDomain, &creating.btnCreateAllDomains,
             &creating.clbxSTables, &creating.btnCreateIBTable, &creating.btnCreateAllTables,
             &creating.chkCreateIndexes, &creating.chkCreateGenerators, &creating.lbxAliasTables,
             &creating.memSQL, &creating.btnSaveScript, &creating.btnLoadScript,
             &creating.btnClearScript, &creating.memSQLText, &creating.btnSaveSQLText,
             &creating.btnExecSQL, &creating.memCheckData, &creating.chkListSQL,
             &creating.btnGenerateAll, &creating.btnExecScript, &creating.btnExecuteSelectedSQLs,
             // Transfer
             &transfer.lblSourceTables, &transfer.lblDestination, &transfer.lblFieldNames,
             &transfer.lbxSTableNames, &transfer.lbxDTableNames, &transfer.sgrDataFields,
             &transfer.ComboBox1, &transfer.memReport, &transfer.btnTransferQuery,
             &transfer_all.btnTransferAll, &transfer.ProgressBar1, &transfer.lblRecCount,
             &transfer.lblRowsPerSecond, &transfer.chkEmptyTable, &transfer.chkNullDates,
             &transfer.chkEmptyStrToNull, &transfer.chkFastLoad, &transfer.imgWarning}) {
        // Only the pointer is passed, not a name, so the string keys in the tables below are
        // written separately and have to match the control names exactly. The compiler cannot
        // catch a misspelt key; its handler would just not be found under the real name.
        Add(ref);
    }

    // Buttons without an action (btnAdd, btnAddField, btnDelField) have no handler and stay
    // disabled.
    auto nothing = [] {};
    // The assignment replaces the whole table, so the loops further down that add more click
    // entries have to come after it. Within the braces a repeated key is silently dropped and the
    // first one stays, whereas those loops overwrite.
    click_ = {
        {"btnPrev", [this] { btnPrevClick(); }},
        {"btnNext", [this] { btnNextClick(); }},
        {"btnClose",
         [this] {
             // An empty std::function tests false, which is the case when no window has set the
             // callback.
             if (OnCloseRequest) {
                 OnCloseRequest();
             } else {
                 // The result is dropped here; whoever fired the click reads the outcome from
                 // Closed().
                 CloseQuery();
             }
         }},
        {"btnHelp", [this] { btnHelpClick(); }},
        {"rbtnAlias", [this] { databases.SourceModeClick(); }},
        {"rbtnDirectory", [this] { databases.SourceModeClick(); }},
        {"rbtnFromINI", [this] { databases.SourceModeClick(); }},
        {"btnDConnect", [this] { btnDConnectClick(); }},
        {"btnCreateIBDatabase", [this] { btnCreateIBDatabaseClick(); }},
        {"btnCorrectTableData", [this] { tables.btnCorrectTableDataClick(); }},
        {"btnCreateINIfile", [this] { fedtINIfileDblClick(); }},
        {"btnDomainAutoCorrect", [this] { domains.btnDomainAutoCorrectClick(); }},
        {"btnReadDomains", [this] { btnReadDomainsClick(); }},
        {"btnCorrectFieldData", [this] { fields.btnCorrectFieldDataClick(); }},
        {"btnCreateDomain", [this] { creating.btnCreateDomainClick(); }},
        {"btnCreateAllDomains", [this] { creating.btnCreateAllDomainsClick(); }},
        {"btnCreateIBTable", [this] { creating.btnCreateIBTableClick(); }},
        {"btnCreateAllTables", [this] { creating.btnCreateAllTablesClick(); }},
        {"btnGenerateAll", [this] { creating.btnGenerateAllClick(); }},
        {"btnExecScript", [this] { creating.btnExecScriptClick(); }},
        {"btnExecSQL", [this] { creating.btnExecSQLClick(); }},
        {"btnSaveScript", [this] { creating.btnSaveScriptClick(); }},
        {"btnLoadScript", [this] { creating.btnLoadScriptClick(); }},
        {"btnClearScript", [this] { creating.btnClearScriptClick(); }},
        {"btnSaveSQLText", [this] { creating.btnSaveSQLTextClick(); }},
        {"chkListSQL", [this] { creating.chkListSQLClick(); }},
        {"btnExecuteSelectedSQLs", [this] { creating.btnExecuteSelectedSQLsClick(); }},
        {"lbxSTableNames", [this] { transfer.lbxSTableNamesClick(); }},
        {"chkFastLoad", [this] { transfer.chkFastLoadClick(); }},
        {"chkEmptyTable", [this] { transfer.chkEmptyTableClick(); }},
        {"btnTransferQuery", [this] { transfer.btnTransferQueryClick(); }},
        {"btnTransferAll",
         [this] {
             // Source and destination are copied before the step starts, so a later change to the
             // controls does not alter what this press passes on. The lambda below may hold them
             // by reference because RunBusy finishes the step before this handler returns.
             const source::SourceId source = databases.Source();
             const std::string database = databases.fedtDestDatabase.Text;
             // The same button can be pressed again while its own run is going on. That press goes
             // straight to the page and is not wrapped as a long step of its own.
             if (transfer_all.Running()) {
                 transfer_all.btnTransferAllClick(source, database);
             } else {
                 RunBusy([&] { transfer_all.btnTransferAllClick(source, database); });
             }
         }},
    };
    // All eleven options share one handler, and the lambda does not capture which one was clicked.
    // NamingOptionClick therefore has to work from the state of the controls, which Choose sets
    // before it fires the click.
    for (const char* option :
         {"rbtnPrefixNone", "rbtnPrefixTab", "rbtnPrefixFld", "rbtnPrefixUser", "rbtnDNameNone",
          "rbtnDNameType", "rbtnDNameField", "chkDNameCharLen", "rbtnSuffixNone", "rbtnSuffixNum",
          "rbtnSuffixLen"}) {
        click_[option] = [this] { domains.NamingOptionClick(); };
    }
    // These two derive the domains anew, which counts as a long step, so unlike the naming options
    // above they run with other input kept away.
    for (const char* mode : {"rbtnEveryFType", "rbtnEveryFieldName"}) {
        click_[mode] = [this] { RunBusy([this] { domains.DerivationModeClick(); }); };
    }
    // Both file boxes here and the click of btnCreateINIfile end in the same fedtINIfileDblClick,
    // which gets no argument telling it which control was used.
    double_click_ = {
        {"sgrTables", [this] { tables.sgrTablesDblClick(); }},
        {"sgrDomains", [this] { domains.sgrDomainsDblClick(); }},
        {"sgrFields", [this] { fields.sgrFieldsDblClick(); }},
        {"sgrIndexes", [this] { fields.sgrIndexesDblClick(); }},
        {"fedtINIfile", [this] { fedtINIfileDblClick(); }},
        {"fedtSQLfile", [this] { fedtINIfileDblClick(); }},
    };
    // An entry holding the empty handler differs from no entry: the event counts as handled and
    // does nothing, while for a control without an entry Fire returns false.
    change_ = {
        {"cbxDatabaseAliases", nothing},
        {"cbxCodePage", nothing},
        {"cbxDCodePage", nothing},
        {"dedtDatabaseName", nothing},
        {"fedtINIfile", [this] { fedtINIfileChange(); }},
        {"fedtSQLfile", [this] { fedtINIfileChange(); }},
        {"cbxSTableNames",
         [this] {
             // A table left out of the migration has no fields to show: the box goes back.
             struct Shown {
                 // The struct cannot use the lambda's captured this, so it carries its own
                 // reference. Being local to a member function, it may still call the private
                 // ShowTableName.
                 Wizard& wizard;
                 // Running this in a destructor resets the box on a normal return and also when
                 // the change handler throws, before the error reaches the code that reports it.
                 // ShowTableName must not let an exception out, since one leaving a destructor
                 // ends the program.
                 ~Shown() { wizard.ShowTableName(); }
             } shown{*this};
             // The guard has to be declared before this call, or an error raised here would leave
             // the box on the refused table.
             fields.cbxSTableNamesChange();
         }},
        {"cbxDomainName", [this] { fields.cbxDomainNameChange(); }},
        {"cbxFieldType", [this] { cbxFieldTypeChange(); }},
    };
    // cbxFieldType appears in two tables: its change goes through the wizard's own method, while
    // leaving it goes straight to the Domains page.
    exit_ = {
        {"cbxDomainName", nothing},
        {"cbxFieldType", [this] { domains.TypeChooserExit(); }},
    };
    // Scrolling is answered for the Domains grid alone; the same event from another grid finds no
    // entry.
    top_left_ = {
        {"sgrDomains", [this] { domains.sgrDomainsTopLeftChanged(); }},
    };
}

}  // namespace dorvask
