#include "shell/wizard.h"

#include <filesystem>
#include <set>

#include "descfile/description.h"
#include "dest/catalog.h"
#include "dest/database_error.h"
#include "dest/operations.h"
#include "model/data_rules.h"
#include "model/text.h"
#include "shell/field_edits.h"
#include "source/codepage_choice.h"

namespace dorvask {

namespace {

Control* AsControl(const ControlRef& ref) {
    return std::visit([](auto* p) -> Control* { return p; }, ref);
}

}  // namespace

Wizard::Wizard(Host& host, const source::SourceEngine& engine, WizardEnvironment environment)
    : btnPrev(MakeButton("btnPrev", "< &Back", "", false)),
      btnNext(MakeButton("btnNext", "&Next >", "", true)),
      btnClose(MakeButton("btnClose", "&Close", "", true)),
      btnHelp(MakeButton("btnHelp", "&Help", "", true)),
      tables(engine, SourceTableNames, Tables, fields.cbxSTableNames),
      domains(Tables, Fields, Domains, tables.chkServerDomains, fields.cbxDomainName, host,
              [this](TDomainDataList& list) {
                  dest::ReadDestinationDomains(IBDatabase1, IBTransaction1, IBQuery1,
                                               databases.Settings(), list);
              }),
      fields(Tables, Fields, Indexes, Domains, CurrentTable, tables.cbxUpperCase,
             domains.cbxFieldType),
      creating(Tables, Fields, Indexes, Domains, ScriptGenerated, IBDatabase1, IBTransaction1,
               IBQuery1, SaveDialog1, host),
      transfer(SourceTableNames, Tables, Fields, Warnings, engine, Table1, IBDatabase1,
               IBTransaction1, IBQuery1, host),
      transfer_all(transfer, Tables, Fields, Warnings, engine, host),
      host_(host),
      engine_(engine),
      environment_(std::move(environment)) {
    transfer.OnRunning = [this](bool running) { SetBusy(running); };
    transfer.WindowAdvice = true;
    transfer.RecordedNames = &tables.RecordedNames;
    transfer.FastLoadRecordFile = [this] { return std::filesystem::path(DescriptionFileName); };
    creating.Warnings = &Warnings;
    creating.Relations = &Relations;
    transfer.PendingConstraints = &creating.AfterData;
    Register();
    FormCreate();
}

Wizard::~Wizard() = default;

void Wizard::FormCreate() {
    const std::string& dir = environment_.defaults_dir;
    DescriptionFileName = dir + "migrate.ini";
    ScriptGenerated = false;
    CurrentTable = 0;
    HelpTopic = 110;
    HelpFile = SharedFile(environment_.program_dir, "DORVASK.HLP");
    databases.fedtDestDatabase.Text = dir + "new.gdb";
    databases.fedtSQLfile.Text = dir + "migrate.sql";
    databases.fedtINIfile.Text = dir + "migrate.ini";
    databases.dedtDatabaseName.Text = environment_.program_dir;
    databases.edtDPassword.Text = dest::DefaultAdminPassword();
    Scanner.Options.SymbolTokens = true;
    // A description file that is no such file is said; the window opens all the same.
    Guard([this] { ReadInitTexts(); });
    try {
        databases.cbxDatabaseAliases.Items = engine_.AliasNames();
    } catch (const std::exception&) {
        // An unreadable aliases file leaves the list empty; a directory still works.
        databases.cbxDatabaseAliases.Items.clear();
    }
    page_ = kDatabases;
    btnPrev.Enabled = false;
    btnNext.Enabled = true;
}

void Wizard::ReadInitTexts() {
    InitTexts texts = CurrentInitTexts();
    // Read with an empty directory first, to tell a stored directory from the default one.
    const std::string default_directory = texts.Directory;
    texts.Directory.clear();
    ReadInit(DescriptionFileName, texts);
    if (!texts.Ignored.empty()) {
        std::string said;
        for (const std::string& line : texts.Ignored)
            said += (said.empty() ? "" : "\n") + line;
        host_.ShowWarning(said);
    }
    const bool directory_stored = !texts.Directory.empty();
    if (!directory_stored) texts.Directory = default_directory;
    databases.cbxDatabaseAliases.Text = texts.Alias;
    databases.dedtDatabaseName.Text = texts.Directory;
    databases.fedtDestDatabase.Text = texts.Database;
    databases.lbxDCharSet.Text = texts.CharSet;
    databases.cbxCodePage.Text =
        texts.CodePage.empty() ? std::string(source::kCodePageFromHeaders) : texts.CodePage;
    tables.CodePages = texts.TableCodePages;
    databases.cbxDCodePage.Text = texts.DatabaseCodePage;
    recorded_names_.clear();
    for (const RecordedDestination& d : texts.Destinations)
        recorded_names_.emplace(d.source, d.destination);
    recorded_source_ = texts.DestinationsSource;
    tables.RecordedNames = recorded_names_;
    creating.GeneratorsChoice = texts.Generators;
    if (creating.chkCreateGenerators.Enabled)
        creating.chkCreateGenerators.Checked = texts.Generators.value_or(true);
    // The source mode follows what was stored, so the first Next after a restart reads the
    // same source as the run that wrote the file.
    if (!texts.Alias.empty()) {
        Select("rbtnAlias");
    } else if (directory_stored) {
        Select("rbtnDirectory");
    }
    databases.SourceModeClick();
}

InitTexts Wizard::CurrentInitTexts() const {
    InitTexts texts{databases.cbxDatabaseAliases.Text, databases.dedtDatabaseName.Text,
                    databases.fedtDestDatabase.Text, databases.lbxDCharSet.Text};
    if (databases.cbxCodePage.Text != source::kCodePageFromHeaders)
        texts.CodePage = databases.cbxCodePage.Text;
    texts.TableCodePages = tables.CodePages;
    texts.DatabaseCodePage = databases.cbxDCodePage.Text;
    // The used tables' destinations, then those recorded before for the other tables.
    std::set<std::string> used;
    for (const TTableData& t : Tables) {
        if (!t.Use) continue;
        texts.Destinations.push_back({t.SourceName.str(), t.NewName.str(), true});
        used.insert(t.SourceName.str());
    }
    for (const auto& [source, destination] : tables.RecordedNames) {
        if (!used.count(source)) texts.Destinations.push_back({source, destination, false});
    }
    texts.DestinationsSource = listed_source_.empty() ? recorded_source_ : listed_source_;
    texts.Generators = creating.chkCreateGenerators.Enabled
                           ? std::optional<bool>(creating.chkCreateGenerators.Checked)
                           : creating.GeneratorsChoice;
    return texts;
}

std::vector<std::string> Wizard::SaveDescription() {
    return WriteDescription(DescriptionFileName, CurrentInitTexts(), Tables, Fields, Indexes,
                            Domains);
}

std::string Wizard::EngineErrorLead(std::string_view control) const {
    const std::string database = databases.fedtDestDatabase.Text;
    if (control == "btnNext") {
        if (page_ == kTables)
            return "The domains of the destination database " + database +
                   " could not be read: check the database on the Databases page, or clear "
                   "Get Existing Domains.";
        if (page_ == kCreating)
            return "The destination database " + database +
                   " could not be opened: check its name, user and password on the Databases "
                   "page (Check tries them), or create it there.";
    }
    if (control == "btnExecScript" || control == "btnExecSQL" ||
        control == "btnExecuteSelectedSQLs")
        return "The script could not be run on " + database +
               ": check that the database can be opened (Check on the Databases page).";
    if (control == "btnTransferQuery" || control == "btnTransferAll")
        return "The records could not be copied into " + database +
               ": run the script on the Creating page first if its tables are missing.";
    if (control == "btnCreateIBDatabase")
        return "The database " + database +
               " could not be created: check its folder, user and password.";
    if (control == "rbtnEveryFType" || control == "rbtnEveryFieldName")
        return "The domains of the destination database " + database +
               " could not be read: clear Get Existing Domains on the Tables page, or check the "
               "database.";
    return "The destination database " + database + " refused the step.";
}

void Wizard::Guard(const std::function<void()>& handler, std::string_view control) {
    try {
        handler();
    } catch (const dest::DatabaseError& e) {
        // The engine's words come second: first what failed and what to do, in ours.
        host_.ShowError(EngineErrorLead(control) + " The database says:\n" + e.what());
    } catch (const std::exception& e) {
        host_.ShowError(e.what());
    }
}

void Wizard::SetBusy(bool busy) {
    if (busy) {
        if (busy_++ > 0) return;
        // Keep away every control that could start another step, turn the page or close.
        saved_enabled_.clear();
        for (auto& [name, ref] : controls_) {
            bool starts_step = std::holds_alternative<Control*>(ref) ||
                               std::holds_alternative<RadioButton*>(ref) ||
                               std::holds_alternative<CheckBox*>(ref) ||
                               std::holds_alternative<ListBox*>(ref) ||
                               std::holds_alternative<CheckList*>(ref);
            if (!starts_step) continue;
            Control* c = AsControl(ref);
            saved_enabled_.emplace_back(c, c->Enabled);
            c->Enabled = false;
        }
    } else {
        if (busy_ == 0 || --busy_ > 0) return;
        for (auto& [c, enabled] : saved_enabled_)
            c->Enabled = enabled;
        saved_enabled_.clear();
    }
}

void Wizard::RunBusy(const std::function<void()>& step) {
    SetBusy(true);
    struct Unbusy {
        Wizard& wizard;
        ~Unbusy() { wizard.SetBusy(false); }
    } unbusy{*this};
    step();
}

std::int32_t Wizard::ShownTable() {
    // The table position can lie past the end of the list (a source reread with fewer
    // tables) or name a table no longer used: the page then shows the first used table.
    if (!Tables.Contains(CurrentTable) || !Tables[CurrentTable].Use) {
        std::int32_t first = fields.FirstUsedTable();
        CurrentTable = first >= 0 ? first : 0;
        fields.cbxSTableNames.ItemIndex = first;
    }
    return CurrentTable;
}

void Wizard::btnNextClick() {
    switch (page_) {
        case kDatabases: {
            HelpTopic = 110;
            if (databases.rbtnAlias.Checked && databases.cbxDatabaseAliases.Text.empty()) {
                host_.ShowWarning("Source Database Alias Name is Empty");
                return;
            }
            if (databases.fedtSQLfile.Text.empty()) {
                host_.ShowWarning("SQL Script file Name is Empty");
                return;
            }
            dest::SetDestinationParams(IBDatabase1, databases.Settings());
            if (SourceTableNames.empty() || host_.AskYesNoDefaultNo("Reread Source Tables List?")) {
                const source::SourceId source = databases.Source();
                const std::map<std::string, TableChoice> choices = KeptTableChoices(source);
                // The destinations recorded for another source name none of this one's tables:
                // its tables start from their own names.
                const bool own_records =
                    recorded_source_.empty() || recorded_source_ == SourceKey(source);
                tables.RecordedNames =
                    own_records ? recorded_names_ : std::map<std::string, std::string>{};
                tables.ReadTableNames(source);
                tables.BuildTableList();
                ApplyTableChoices(choices);
                tables.CorrectTableNames();
                tables.FillTablesGrid();
                listed_source_ = SourceKey(source);
                // A code page that looks wrong is said where it can be chosen, before the
                // fields are read in it.
                if (window_) {
                    RunBusy(
                        [&] { tables.CheckCodePages(source, [this] { host_.ProcessEvents(); }); });
                }
                tables.ShowCodePageAdvice();
            }
            SaveDialog1.FileName = databases.fedtSQLfile.Text;
            HelpTopic = 130;
            break;
        }
        case kTables: {
            tables.StoreTablesGrid();
            tables.CorrectTableNames();
            tables.ShowCodePageAdvice();
            source::SourceId source = databases.Source();
            source.codepages.table_codepages = source::TableCodePagesOfChoices(tables.CodePages);
            // The fields and domains, with every edit made on the later pages, stay as they
            // are while what they were read from is unchanged; reading them again asks first.
            const std::string basis = StructureBasis(source);
            if (basis != structure_basis_) {
                if (!structure_basis_.empty() &&
                    !host_.AskYesNoDefaultNo(
                        "The tables to migrate have changed. Read their fields and indexes "
                        "again? The edits made on the Domains and Fields pages will be lost.")) {
                    return;
                }
                // The edits the file kept are for the first reading of its source alone.
                pending_field_edits_.clear();
                if (structure_basis_.empty()) pending_field_edits_.swap(described_fields_);
                described_fields_.clear();
                structure_basis_.clear();
                ReadFieldsAndIndexes(engine_, Table1, source, Tables, Fields, Indexes, Relations,
                                     tables.cbxUpperCase.Checked, Warnings, window_);
                // The values decide how wide a derived number must be, so they are read
                // before the domains are.
                RunBusy([&] {
                    Profiles = source::ProfileUsedTables(
                        engine_, source, Tables, Fields,
                        {.read_binary = false, .on_progress = [this] { host_.ProcessEvents(); }});
                    domains.DeriveDomains();
                });
                domains.FillDomainsGrid();
                structure_basis_ = basis;
            }
            HelpTopic = 115;
            break;
        }
        case kDomains: {
            domains.StoreDomainsGrid();
            if (!pending_field_edits_.empty()) {
                ApplyFieldEdits(pending_field_edits_, Tables, Fields, Domains);
                pending_field_edits_.clear();
            }
            fields.cbxDomainName.Items.clear();
            for (const TDomainData& d : Domains)
                fields.cbxDomainName.Items.push_back(text::Cp1251ToUtf8(d.Name.str()));
            for (std::int32_t t = 0; t < Tables.Count(); ++t)
                fields.CorrectFieldNames(t);
            fields.CorrectIndexNames();
            fields.FillFieldsPage(ShownTable());
            ShowTableName();
            HelpTopic = 120;
            break;
        }
        case kFields: {
            WriteDomains(DescriptionFileName, Domains);
            PrepareCreating();
            creating.memCheckData.Lines = PreflightLines(PreflightOfRun());
            HelpTopic = 105;
            break;
        }
        case kCreating: {
            // A fast load a killed run left in the database goes back before anything is
            // copied, so its state is never taken for the user's own.
            const std::string restored = transfer.RestoreInterruptedFastLoad();
            if (!restored.empty()) host_.ShowMessage(restored);
            if (!IBDatabase1.Connected()) IBDatabase1.Open();
            if (!IBTransaction1.Active()) IBTransaction1.Start();
            transfer.FillTransferLists();
            HelpTopic = 135;
            break;
        }
        default:
            break;
    }
    if (page_ < kTransfer) ++page_;
    btnPrev.Enabled = true;
    if (page_ == kTransfer) btnNext.Enabled = false;
}

void Wizard::PrepareCreating() {
    fields.StoreFieldsPage(CurrentTable);
    fields.CorrectFieldNames(CurrentTable);
    fields.CorrectIndexNames();
    NameDataRules(Tables, Fields, Indexes, Relations);
    creating.FillCreatingLists();
}

std::vector<TablePreflight> Wizard::PreflightOfRun() const {
    return Preflight(Tables, Fields, Domains, Relations, Profiles, Warnings);
}

void Wizard::ShowTableName() {
    ComboBox& box = fields.cbxSTableNames;
    const bool listed = CurrentTable >= 0 && CurrentTable < static_cast<int>(box.Items.size());
    box.ItemIndex = listed ? CurrentTable : -1;
    box.Text = listed ? box.Items[static_cast<std::size_t>(CurrentTable)] : std::string();
}

void Wizard::btnPrevClick() {
    // The Fields page's edits are taken back before it is left, so that the page, filled
    // again on the way forward, shows them (a cell that is no number stops here, named).
    if (page_ == kFields) fields.StoreFieldsPage(CurrentTable);
    if (page_ > kDatabases) {
        --page_;
        // The topics do not run in page order: each page shown gets its own, and the Fields
        // page reached again the one that tells what Back kept.
        static constexpr int kTopicOfPage[] = {110, 130, 115, 125, 105, 135};
        HelpTopic = kTopicOfPage[page_];
    }
    if (page_ == kDatabases) {
        btnPrev.Enabled = false;
        btnNext.Enabled = true;
        HelpTopic = 110;
    } else {
        btnNext.Enabled = true;
    }
}

void Wizard::btnHelpClick() {
    host_.ShowHelp(HelpFile, HelpTopic);
}

void Wizard::btnDConnectClick() {
    dest::CheckResult r = dest::CheckDestination(IBDatabase1, databases.Settings());
    if (r.ok) {
        host_.ShowMessage(r.message);
    } else {
        host_.ShowErrorBox(dest::kConnectErrorTitle,
                           "The database " + databases.fedtDestDatabase.Text +
                               " cannot be opened with these settings: check its name, user, "
                               "password and role, or create it. The database says:\n" +
                               r.message);
    }
}

void Wizard::btnCreateIBDatabaseClick() {
    const dest::CreateResult r = dest::CreateDestination(IBDatabase1, databases.Settings());
    if (r.created) {
        host_.ShowMessage(r.message);
    } else {
        host_.ShowWarning(r.message);
    }
}

void Wizard::fedtINIfileChange() {
    DescriptionFileName = databases.fedtINIfile.Text;
    btnNext.Enabled = !DescriptionFileName.empty();
    ReadInitTexts();
}

void Wizard::fedtINIfileDblClick() {
    DescriptionFileName = databases.fedtINIfile.Text;
    ReadInitTexts();
}

void Wizard::btnReadDomainsClick() {
    ReadDomains(DescriptionFileName, Scanner, Domains);
    domains.LinkReadDomains();
    domains.FillDomainsGrid(DomainsPage::Fill::Records);
}

void Wizard::cbxFieldTypeChange() {
    if (page_ == kFields) {
        fields.TypeChooserChange();
    } else {
        domains.TypeChooserChange();
    }
}

bool Wizard::CloseQuery() {
    if (Busy()) {
        // A copy under way stops after a commit and puts back what a fast load changed, as
        // Cancel does; the window closes once that is done.
        if (transfer.Running() || transfer_all.Running()) {
            close_after_copy_ = true;
            transfer.RequestStop();
            transfer_all.RequestStop();
        }
        return false;
    }
    if (!ScriptGenerated && !host_.AskYesNo("Are you sure that you want to exit now?"))
        return false;
    // The command line adds them after its copy, or leaves them for its next run.
    if (window_) AddHeldBackStatements();
    // What the Tables and Fields pages show is what the file keeps, stored by Next or not.
    tables.StoreChoices();
    if (page_ == kFields) {
        try {
            fields.StoreFieldsPage(CurrentTable);
        } catch (const std::exception& e) {
            // A cell that is no number keeps the edits stored before it; the rest is saved.
            host_.ShowError(e.what());
        }
    }
    std::vector<std::string> left_out;
    try {
        left_out = SaveDescription();
    } catch (const std::exception& e) {
        // A file that cannot be written never keeps the window open against the user's will.
        host_.ShowError(e.what());
        if (!host_.AskYesNoDefaultNo("The description file " + DescriptionFileName +
                                     " was not saved. Close without saving it?"))
            return false;
    }
    if (!left_out.empty()) {
        std::string text;
        for (const std::string& line : left_out) {
            Warnings.Add("", line);
            text += (text.empty() ? "" : "\n") + line;
        }
        host_.ShowWarning(text);
    }
    closed_ = true;
    return true;
}

void Wizard::AddHeldBackStatements() {
    if (creating.AfterData.empty()) return;
    // A script executed without a copy, or a copy that stopped, still leaves the database
    // with its triggers and the rules its rows keep.
    std::string text = "Added after the data:";
    bool refused = false;
    try {
        for (const ConstraintOutcome& o : transfer.AddPendingConstraints(true)) {
            for (const std::string& line : o.lines)
                text += "\n" + line;
            refused = refused || !o.added;
        }
    } catch (const std::exception& e) {
        host_.ShowError("The triggers and constraints that waited for the data were not added: " +
                        std::string(e.what()));
        return;
    }
    if (refused) {
        host_.ShowWarning(text);
    } else {
        host_.ShowMessage(text);
    }
}

void Wizard::ForCommandLine() {
    window_ = false;
    transfer.WindowAdvice = false;
}

std::string Wizard::SourceKey(const source::SourceId& source) {
    return source::SourceKey(source);
}

std::map<std::string, Wizard::TableChoice> Wizard::KeptTableChoices(
    const source::SourceId& source) {
    std::map<std::string, TableChoice> choices;
    if (!listed_source_.empty()) {
        // A reread of the same source keeps what the grid shows for the tables still there.
        if (listed_source_ != SourceKey(source)) return choices;
        tables.StoreChoices();
        for (const TTableData& t : Tables)
            choices[t.SourceName.str()] = {t.NewName.str(), t.Use};
        return choices;
    }
    // The first listing takes the choices the description file kept for the source it names.
    InitTexts stored;
    ReadInit(DescriptionFileName, stored);
    const bool alias = source.kind == source::SourceId::Kind::Alias;
    auto same_directory = [](const std::string& a, const std::string& b) {
        auto normal = [](const std::string& p) {
            std::string n = std::filesystem::path(p).lexically_normal().string();
            while (n.size() > 1 && n.back() == '/')
                n.pop_back();
            return n;
        };
        return !a.empty() && normal(a) == normal(b);
    };
    // A table the file does not know (new in the source) is used, as on any first listing.
    if (alias ? stored.Alias == source.name : same_directory(stored.Directory, source.name)) {
        for (const DescribedTable& t : ReadTableList(DescriptionFileName)) {
            if (t.use) choices[t.name].Use = *t.use;
            if (t.new_name) choices[t.name].NewName = *t.new_name;
        }
        // The Fields page's edits come back once the fields are read and their domains named.
        described_fields_ = ReadFieldEdits(DescriptionFileName);
    }
    return choices;
}

void Wizard::ApplyTableChoices(const std::map<std::string, TableChoice>& choices) {
    if (choices.empty()) return;
    for (TTableData& t : Tables) {
        auto found = choices.find(t.SourceName.str());
        if (found == choices.end()) continue;
        if (!found->second.NewName.empty()) t.NewName = found->second.NewName;
        t.Use = found->second.Use;
    }
}

std::string Wizard::StructureBasis(const source::SourceId& source) const {
    // Everything the reading and the derivation take from the first two pages.
    std::string basis = SourceKey(source) + '\0' + databases.cbxCodePage.Text + '\0' +
                        (tables.cbxUpperCase.Checked ? "U" : "u") +
                        (tables.chkServerDomains.Checked ? "S" : "s");
    for (const auto& [table, choice] : tables.CodePages)
        basis += '\0' + table + '=' + choice;
    for (const TTableData& t : Tables)
        basis += '\0' + t.SourceName.str() + (t.Use ? "+" : "-");
    return basis;
}

const Wizard::HandlerTable& Wizard::Handlers(EventKind kind) const {
    switch (kind) {
        case EventKind::DoubleClick:
            return double_click_;
        case EventKind::Change:
            return change_;
        case EventKind::Exit:
            return exit_;
        case EventKind::TopLeftChanged:
            return top_left_;
        case EventKind::Click:
            break;
    }
    return click_;
}

bool Wizard::HasHandler(std::string_view control, EventKind kind) const {
    const HandlerTable& table = Handlers(kind);
    return table.find(control) != table.end();
}

bool Wizard::Fire(std::string_view control, EventKind kind) {
    // While "Transfer All" runs, its button is the one way to stop it.
    const bool stops_run = control == "btnTransferAll" && transfer_all.Running();
    if (Busy() && !stops_run) return false;
    const HandlerTable& table = Handlers(kind);
    auto it = table.find(control);
    if (it == table.end()) return false;
    Guard(it->second, control);
    if (close_after_copy_ && !Busy()) {
        close_after_copy_ = false;
        if (OnCloseRequest) {
            OnCloseRequest();
        } else {
            CloseQuery();
        }
    }
    return true;
}

void Wizard::Select(std::string_view radio) {
    RadioButton& chosen = Get<RadioButton>(radio);
    for (auto& [name, ref] : controls_) {
        if (auto* r = std::get_if<RadioButton*>(&ref); r && (*r)->Group == chosen.Group) {
            (*r)->Checked = false;
        }
    }
    chosen.Checked = true;
}

bool Wizard::Choose(std::string_view radio) {
    if (Busy()) return false;
    Select(radio);
    return Fire(radio, EventKind::Click);
}

void Wizard::FocusCell(std::string_view grid, int col, int row) {
    Grid& g = Get<Grid>(grid);
    g.Col = col;
    g.Row = row;
    if (grid == "sgrFields") fields.sgrFieldsFocusCell(col, row);
    if (grid == "sgrDomains") domains.sgrDomainsFocusCell(col, row);
}

void Wizard::KeyPress(std::string_view grid, char key) {
    if (grid == "sgrFields") fields.sgrFieldsKeyPress(key);
}

void Wizard::MoveRow(std::string_view grid, int from, int to) {
    if (grid == "sgrIndexes") fields.MoveIndexRow(from, to);
}

CellPicture Wizard::PictureAt(std::string_view grid, int col, int row) const {
    if (grid == "sgrTables") return tables.CellPictureAt(col, row);
    if (grid == "sgrFields") return fields.FieldCellPicture(col, row);
    if (grid == "sgrIndexes") return fields.IndexCellPicture(col, row);
    if (grid == "sgrDomains") return domains.CellPictureAt(col, row);
    if (grid == "sgrDataFields") return transfer.CellPictureAt(col, row);
    return CellPicture::None;
}

const ControlRef* Wizard::FindRef(std::string_view name) const {
    for (const auto& [n, ref] : controls_) {
        if (n == name) return &ref;
    }
    return nullptr;
}

Control* Wizard::FindControl(std::string_view name) const {
    const ControlRef* ref = FindRef(name);
    return ref ? AsControl(*ref) : nullptr;
}

void Wizard::Add(ControlRef ref) {
    controls_.emplace_back(AsControl(ref)->Name, ref);
}

}  // namespace dorvask
