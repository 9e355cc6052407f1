#include "transfer/transfer_page.h"

#include "descfile/description.h"
#include "dest/bulk_load.h"
#include "dest/catalog.h"
#include "dest/database.h"
#include "dest/query.h"
#include "dest/run_claim.h"
#include "dest/settings.h"
#include "dest/transaction.h"
#include "model/identifiers.h"
#include "model/text.h"

namespace dorvask {

std::string SafeTableName(const std::string& name) {
    bool plain = !name.empty() && name[0] >= 'A' && name[0] <= 'Z';
    for (char c : name) {
        plain = plain && ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '$');
    }
    if (plain && !IsReservedWord(name)) return name;
    std::string quoted = "\"";
    for (char c : name) {
        quoted += c;
        if (c == '"') quoted += '"';
    }
    return quoted + "\"";
}

TransferPage::TransferPage(SourceTableNameList& source_table_names, TTableDataList& tables,
                           TFieldDataList& fields, WarningList& warnings,
                           const source::SourceEngine& engine, SourceTableObject& table1,
                           dest::Database& database, dest::Transaction& transaction,
                           dest::Query& query, Host& host)
    : source_table_names_(source_table_names),
      tables_(tables),
      fields_(fields),
      warnings_(warnings),
      engine_(engine),
      table1_(table1),
      database_(database),
      transaction_(transaction),
      query_(query),
      host_(host) {
    lblSourceTables = MakeLabel("lblSourceTables", "Source Tables");
    lblDestination = MakeLabel("lblDestinationTables", "Destination");
    lblFieldNames = MakeLabel("lblFieldNames", "Field Names");
    lbxSTableNames.Name = "lbxSTableNames";
    lbxDTableNames.Name = "lbxDTableNames";
    sgrDataFields = Grid(4, 2);
    sgrDataFields.Name = "sgrDataFields";
    sgrDataFields.FixedColumn = false;
    sgrDataFields.SetHeaders({"\xE2\x84\x96", "OLd Name", "New Name", "Diff"});
    ComboBox1.Name = "ComboBox1";
    ComboBox1.Visible = false;
    memReport.Name = "memReport";
    btnTransferQuery = MakeButton("btnTransferQuery", "Transfer Data");
    ProgressBar1.Name = "ProgressBar1";
    ProgressBar1.Visible = false;
    lblRecCount = MakeLabel("lblRecCount", "0");
    lblRowsPerSecond = MakeLabel("lblRowsPerSecond", "");
    chkEmptyTable = MakeCheckBox("chkEmptyTable", "Empty Table before transfer", true);
    chkNullDates = MakeCheckBox("chkNullDates", "Dates prior 01.01.0001 as NULL", true);
    chkEmptyStrToNull = MakeCheckBox("chkEmptyStrToNull", "Empty String as NULL", true);
    chkFastLoad = MakeCheckBox("chkFastLoad", "Fast load (large tables)", false);
    chkFastLoad.Hint =
        "Forced writes off and secondary indexes inactive during the copy, a commit every "
        "10,000 rows. Only for emptied tables: a crash during the copy can damage the database";
    imgWarning = MakePicture("imgWarning");
}

TransferPage::TransferPage(const TransferPage& model, SourceTableObject& table1,
                           dest::Database& database, dest::Transaction& transaction,
                           dest::Query& query, WarningList& warnings, Host& host)
    : TransferPage(model.source_table_names_, model.tables_, model.fields_, warnings, model.engine_,
                   table1, database, transaction, query, host) {
    warnings = model.warnings_;
    table1.DatabaseName = model.table1_.DatabaseName;
    database.DBName = model.database_.DBName;
    database.DBParams = model.database_.DBParams;
    database.SQLDialect = model.database_.SQLDialect;
    lbxSTableNames.Items = model.lbxSTableNames.Items;
    chkEmptyTable.Checked = model.chkEmptyTable.Checked;
    chkNullDates.Checked = model.chkNullDates.Checked;
    chkEmptyStrToNull.Checked = model.chkEmptyStrToNull.Checked;
    missing_memos = model.missing_memos;
    bad_values = model.bad_values;
    // Asked once here: the model's answer may read state no other thread may touch.
    if (model.ErrorDirectory) {
        ErrorDirectory = [directory = model.ErrorDirectory()] { return directory; };
    }
    // A run's fast load is the model's: the copy beside it only keeps its commit interval.
    commit_every = model.CommitInterval();
    batch_rows = model.batch_rows;
    RecordedNames = model.RecordedNames;
}

std::int64_t TransferPage::RecordCountAt(std::int32_t t) const {
    return engine_.OpenTable(table1_.DatabaseName, SourceNameAt(t))->RecordCount();
}

std::vector<std::string> UsedDestinationTables(const TTableDataList& tables) {
    std::vector<std::string> names;
    for (std::int32_t t = 0; t < tables.Count(); ++t) {
        if (tables[t].Use) names.push_back(text::Cp1251ToUtf8(tables[t].NewName.str()));
    }
    return names;
}

TransferPage::~TransferPage() = default;

int TransferPage::CommitInterval() const {
    if (commit_every > 0) return commit_every;
    return bulk_ ? kFastLoadCommitEvery : kCommitEvery;
}

int TransferPage::RowsPerSend() const {
    if (batch_rows > 0) return batch_rows;
    // A server answers every statement over the network: many rows go in one. The embedded
    // engine spends as much on a row inside a block as alone, and measured a little slower
    // with blocks, so there every row goes alone.
    return dest::IsServerDatabase(database_.DBName) ? kMaxRowsPerSend : 1;
}

// The engine reopens the database file to switch forced writes, which is only safe while
// this program holds no other connection to it: the page's connection is closed around it
// and opened again afterwards when it was open.
class TransferPage::ConnectionPause {
  public:
    explicit ConnectionPause(TransferPage& page) : page_(page) {
        reopen_ = page_.database_.Connected();
        if (page_.transaction_.Active()) page_.transaction_.Commit();
        page_.database_.Close();
    }
    ~ConnectionPause() {
        if (!reopen_) return;
        try {
            page_.database_.Open();
        } catch (const std::exception&) {
            // The next statement opens it again and says why it cannot.
        }
    }

  private:
    TransferPage& page_;
    bool reopen_ = false;
};

void TransferPage::RecordFastLoad(const std::string& database, bool forced_writes_off,
                                  const std::vector<std::string>& indexes) {
    if (FastLoadRecordFile)
        WriteFastLoad(FastLoadRecordFile(), {database, forced_writes_off, indexes});
}

void TransferPage::BeginFastLoad(const std::vector<std::string>& dest_tables) {
    DropFastLoad();
    ConnectionPause pause(*this);
    try {
        bulk_ = std::make_unique<dest::BulkLoad>(
            database_, dest_tables, [this](const dest::BulkLoadRecord& record) {
                RecordFastLoad(database_.DBName, record.forced_writes_off, record.indexes);
            });
    } catch (const std::exception&) {
        // The load put back what it began; the record goes once the database shows it so.
        try {
            RestoreInterruptedFastLoad();
        } catch (const std::exception&) {
            // Kept for the next run to put back and tell.
        }
        throw;
    }
}

void TransferPage::EndFastLoad() {
    std::unique_ptr<dest::BulkLoad> bulk = std::move(bulk_);
    if (!bulk) return;
    ConnectionPause pause(*this);
    // Building the indexes over every row and flushing can take a while: the window says so.
    lblRowsPerSecond.Caption = "Building indexes ...";
    host_.ProcessEvents();
    struct Said {
        Label& label;
        ~Said() { label.Caption.clear(); }
    } said{lblRowsPerSecond};
    bulk->End();
    RecordFastLoad({}, false, {});  // only once all is back: a failure keeps the record
}

void TransferPage::DropFastLoad() noexcept {
    if (!bulk_) return;
    try {
        EndFastLoad();
    } catch (const std::exception&) {
        bulk_.reset();  // put back as far as it goes; the record stays for the next run
    }
}

std::string TransferPage::RestoreInterruptedFastLoad() {
    if (!FastLoadRecordFile) return {};
    const std::filesystem::path file = FastLoadRecordFile();
    const std::optional<FastLoadNote> note = ReadFastLoad(file);
    if (!note) return {};
    // The file may come from another machine or another migration: only a load of this
    // run's own database is put back; no other database is reached, let alone changed.
    if (!dest::SameDatabase(note->database, database_.DBName)) {
        return "The description file " + file.string() + " records a fast load of " +
               note->database + ", which is not this run's database " + database_.DBName +
               ": the record is ignored and that database is not touched (if the load was "
               "yours, put it back there by hand: gfix -write sync " +
               note->database + ", and ALTER INDEX ... ACTIVE for the indexes the record names)";
    }
    std::error_code ec;
    if (!dest::IsServerDatabase(note->database) && !std::filesystem::exists(note->database, ec)) {
        RecordFastLoad({}, false, {});
        return "A fast load recorded in " + file.string() + " for " + note->database +
               " is forgotten: that database no longer exists";
    }
    // Reached by the run's own name for it, the name its claim goes by.
    dest::Database target;
    target.DBName = database_.DBName;
    target.DBParams = database_.DBParams;
    target.SQLDialect = database_.SQLDialect;
    // A load that another live run holds is that run's to put back.
    std::shared_ptr<dest::RunClaim> claim;
    try {
        claim = HoldRun();
    } catch (const dest::RunClaimedError& e) {
        return "A fast load recorded in " + file.string() + " for " + note->database +
               " was left as it is: " + e.what();
    }
    ConnectionPause pause(*this);
    std::string done;
    try {
        done = dest::RestoreBulkLoad(target, {note->forced_writes_off, note->indexes});
    } catch (const std::exception& e) {
        std::string indexes;
        for (const std::string& index : note->indexes)
            indexes += (indexes.empty() ? "" : ", ") + index;
        throw std::runtime_error(
            "A fast load of " + note->database +
            " that an earlier run did not end could not be put back: " + e.what() +
            ". Put it back by hand: gfix -write sync " + note->database +
            (indexes.empty() ? std::string() : ", and ALTER INDEX ... ACTIVE for " + indexes));
    }
    RecordFastLoad({}, false, {});
    return "A fast load of " + note->database +
           " that an earlier run did not end was put back: " + done;
}

std::shared_ptr<dest::RunClaim> TransferPage::HoldRun() {
    if (std::shared_ptr<dest::RunClaim> held = claim_.lock()) return held;
    auto claim = std::make_shared<dest::RunClaim>(database_);
    claim_ = claim;
    return claim;
}

void TransferPage::FillTransferLists() {
    dest::ListDestinationTables(query_, lbxDTableNames.Items);
    lbxDTableNames.ItemIndex = -1;
    lbxSTableNames.Items.clear();
    for (const std::string& name : source_table_names_.Names()) {
        lbxSTableNames.Items.push_back(text::Cp1251ToUtf8(name));
    }
    lbxSTableNames.ItemIndex = -1;
    // No source table is chosen yet: no fields to show.
    sgrDataFields.SetRowCount(1);
}

void TransferPage::chkFastLoadClick() {
    if (!chkFastLoad.Checked || chkEmptyTable.Checked) return;
    chkFastLoad.Checked = false;
    host_.ShowWarning(
        "Fast load is only for tables emptied before the transfer: tick \"Empty Table before "
        "transfer\" first");
}

void TransferPage::chkEmptyTableClick() {
    if (chkEmptyTable.Checked || !chkFastLoad.Checked) return;
    chkFastLoad.Checked = false;
    host_.ShowWarning("Fast load is off: it is only for tables emptied before the transfer");
}

void TransferPage::lbxSTableNamesClick() {
    const int t = lbxSTableNames.ItemIndex;
    int n = 0;
    for (const TFieldData& f : fields_) {
        if (f.TableIndex != t) continue;
        ++n;
        sgrDataFields.SetCell(0, n, std::to_string(n));
        sgrDataFields.SetCell(1, n, text::Cp1251ToUtf8(f.SourceName.str()));
        sgrDataFields.SetCell(2, n, text::Cp1251ToUtf8(f.NewName.str()));
        sgrDataFields.SetCell(3, n,
                              text::UpperLatin(f.SourceName.str()) != f.NewName.str() ? "+" : "");
    }
    sgrDataFields.SetRowCount(n + 1);
    // The destination table of the chosen table's new name, when the database has one; a
    // table chosen before must not stay selected for another source table.
    lbxDTableNames.ItemIndex = -1;
    if (tables_.Contains(t)) {
        const std::string name = text::Cp1251ToUtf8(tables_[t].NewName.str());
        const auto& items = lbxDTableNames.Items;
        for (std::size_t d = 0; d < items.size(); ++d) {
            if (items[d] == name) lbxDTableNames.ItemIndex = static_cast<int>(d);
        }
    }
}

CellPicture TransferPage::CellPictureAt(int col, int row) const {
    if (col == 3 && row > 0 && row < sgrDataFields.RowCount() &&
        !sgrDataFields.Cell(col, row).empty()) {
        return CellPicture::Warning;
    }
    return CellPicture::None;
}

bool TransferPage::DestinationTableExists(const std::string& table) {
    if (!database_.Connected()) database_.Open();
    if (!transaction_.Active()) transaction_.Start();
    std::vector<std::string> columns;
    dest::ListDestinationFields(query_, table, columns);
    return !columns.empty();
}

std::string TransferPage::MissingTableMessage(const std::string& table) {
    return table +
           " is not in the database: run the script first or untick it on the Tables "
           "page";
}

std::vector<std::string> TransferPage::BuildInsertStatement(const std::string& table) {
    if (!transaction_.Active()) transaction_.Start();
    std::vector<std::string> columns;
    dest::ListDestinationFields(query_, table, columns);
    // A statement without columns would only be refused with a parser's message.
    if (columns.empty()) throw std::runtime_error(MissingTableMessage(table));
    std::vector<std::string> lines;
    lines.push_back("INSERT INTO " + SafeTableName(table) + " (");
    if (columns.empty()) lines.emplace_back(")");
    for (std::size_t i = 0; i < columns.size(); ++i) {
        lines.push_back("  " + QuoteIdentifier(columns[i]) + (i + 1 < columns.size() ? "," : ")"));
    }
    lines.emplace_back("VALUES(");
    if (columns.empty()) lines.emplace_back(");");
    for (std::size_t i = 0; i < columns.size(); ++i) {
        lines.push_back("  ?" + columns[i] + (i + 1 < columns.size() ? "," : ");"));
    }
    query_.SetText(lines);
    return columns;
}

}  // namespace dorvask
