/*
 * Runs one SQL statement for its caller, from text to result rows. Setting the text turns markers
 * into parameter positions, preparing gets the server's description of input and output and builds
 * a message and a row buffer from it, and executing fills the message and leaves the first result
 * row in the buffer for the field readers. Parameter setters write only into a list of values held
 * here, which is read when the statement is executed. Connection and transaction belong to others
 * and must be open and active for preparing and executing.
 */
#include "dest/query.h"

#include <algorithm>

#include "dest/database.h"
#include "dest/day_numbers.h"
#include "dest/fb_client.h"
#include "dest/input_message.h"
#include "dest/output_row.h"
#include "dest/param_value.h"
#include "dest/sql_markers.h"
#include "dest/transaction.h"
#include "model/text.h"

namespace dorvask::dest {

using Status = Firebird::ThrowStatusWrapper;

// The members live for different spans: the marked text and the values last until the next
// SetText, the statement with its metadata, message and row until FreeStatement, and the cursor
// and has_row until Close.
struct Query::State {
    MarkedSql marked;
    std::vector<ParamValue> values;
    fb::Ref<Firebird::IStatement> statement;
    unsigned statement_type = 0;
    unsigned input_count = 0;
    fb::Ref<Firebird::IMessageMetadata> input;
    InputMessage message;
    // Read by Prepare when it builds the message. FreeStatement leaves it alone, so a limit once
    // set also holds for later preparations.
    unsigned inline_blobs = InputMessage::kMaxStringLength;
    OutputRow row;
    fb::Ref<Firebird::IResultSet> cursor;
    bool has_row = false;
};

Query::Query(Database& database, Transaction& transaction)
    : database_(&database), transaction_(&transaction), state_(std::make_unique<State>()) {
    // Both owners keep this object's address, so the query must not move while it lives and has to
    // leave both lists in its destructor.
    database.queries_.push_back(this);
    transaction.queries_.push_back(this);
}

Query::~Query() {
    // Comes first, while the statement can still be freed through a connection that is open.
    FreeStatement();
    if (database_ != nullptr) std::erase(database_->queries_, this);
    if (transaction_ != nullptr) std::erase(transaction_->queries_, this);
}

void Query::Close() {
    // Cleared before the cursor test, because the single row of an executed procedure has no
    // cursor and must end here too.
    state_->has_row = false;
    if (!state_->cursor) return;
    try {
        fb::Call([&](Status* status) { state_->cursor->close(status); });
        // A successful close has already given up the interface's reference, so release only
        // forgets the pointer; a reset here would release it twice. After a failed close the
        // reference is still held, and the handler drops it.
        state_->cursor.release();  // close released it
    } catch (const DatabaseError&) {
        state_->cursor.reset();  // the transaction or connection is gone already
    }
}

void Query::FreeStatement() {
    // The cursor was opened from the statement and has to be closed before it.
    Close();
    if (state_->statement) {
        try {
            fb::Call([&](Status* status) { state_->statement->free(status); });
            state_->statement.release();  // free released it
        } catch (const DatabaseError&) {
            state_->statement.reset();
        }
    }
    // The marked text and the values are kept, so Prepare can call this without losing parameters
    // that were set beforehand.
    state_->input.reset();
    state_->message = InputMessage();
    state_->row = OutputRow();
    state_->input_count = 0;
}

void Query::SetText(const std::vector<std::string>& lines) {
    FreeStatement();
    lines_ = lines;
    // ParamCheck is read only here, so changing it later has no effect until the next SetText.
    // With it off there are no names and no values until Prepare learns the count from the server.
    state_->marked = ParamCheck ? ReplaceParameterMarkers(Text()) : MarkedSql{Text(), {}};
    state_->values.assign(state_->marked.names.size(), ParamValue{});
}

// Splits at CR, LF or CR LF. A break at the very end adds no empty line, so "a" and "a\r\n" both
// give the one line "a", while "a\n\nb" keeps its empty middle line.
void Query::SetText(std::string_view text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos) end = text.size();
        lines.emplace_back(text.substr(start, end - start));
        if (end < text.size() && text[end] == '\r' && end + 1 < text.size() &&
            text[end + 1] == '\n') {
            // Steps over the LF of a CR LF pair, which would otherwise count as a second break.
            // For "a\r\nb" end moves from 1 to 2 and the next line starts at 3.
            ++end;
        }
        start = end + 1;
    }
    SetText(lines);
}

std::string Query::Text() const {
    std::string text;
    for (const std::string& line : lines_)
        text += line + "\r\n";
    return text;
}

void Query::RequireReady(const char* action) const {
    if (database_ == nullptr || !database_->Connected()) {
        throw DatabaseError(std::string("Cannot ") + action + ": the database is not connected");
    }
    if (transaction_ == nullptr || !transaction_->Active()) {
        throw DatabaseError(std::string("Cannot ") + action + ": the transaction is not active");
    }
}

bool Query::Prepared() const {
    return static_cast<bool>(state_->statement);
}

void Query::Prepare() {
    RequireReady("prepare the statement");
    FreeStatement();
    std::string sql = state_->marked.sql;
    if (!database_->CodePage().empty()) {
        // Converted before the call below, since the length passed there counts the bytes of the
        // converted text. An empty code page sends the UTF-8 as it is.
        sql = text::Convert(sql, "UTF-8", database_->CodePage().c_str());
    }
    fb::Call([&](Status* status) {
        state_->statement.reset(database_->Attachment()->prepare(
            status, transaction_->Handle(), static_cast<unsigned>(sql.size()), sql.c_str(),
            static_cast<unsigned>(database_->SQLDialect),
            Firebird::IStatement::PREPARE_PREFETCH_METADATA));
        state_->statement_type = state_->statement->getType(status);
        state_->input.reset(state_->statement->getInputMetadata(status));
        state_->input_count = state_->input->getCount(status);
        // The message and the row are laid out from this statement's metadata, so they are rebuilt
        // with each preparation.
        state_->message = InputMessage(state_->input.get());
        state_->message.InlineBlobsUpTo(state_->inline_blobs);
        fb::Ref<Firebird::IMessageMetadata> output(state_->statement->getOutputMetadata(status));
        state_->row = OutputRow(output.get());
    });
    // The server's count wins over the number of markers found. Values already set keep their
    // positions, and added ones are kUnset, which is sent as NULL.
    state_->values.resize(state_->input_count);
}

void Query::Execute() {
    Execute(state_->values);
}

void Query::Execute(std::span<const ParamValue> values) {
    RaiseExecuteFault();
    RequireReady("execute the statement");
    if (!Prepared()) Prepare();
    // An earlier result still open on this statement has to end before it runs again.
    Close();
    Firebird::IAttachment* attachment = database_->Attachment();
    Firebird::ITransaction* transaction = transaction_->Handle();
    State& s = *state_;
    s.message.Fill(values, attachment, transaction, database_->CodePageWithoutCharset(),
                   database_->CodePage());
    InputMessage& input = s.message;
    // Three ways to run: a SELECT opens a cursor, another statement with output columns writes its
    // one row straight into the row buffer, and the rest return no row.
    fb::Call([&](Status* status) {
        if (s.statement_type == isc_info_sql_stmt_select ||
            s.statement_type == isc_info_sql_stmt_select_for_upd) {
            s.cursor.reset(s.statement->openCursor(status, transaction, input.Metadata(),
                                                   input.Buffer(), s.row.Metadata(), 0));
        } else if (s.row.Count() > 0) {
            s.statement->execute(status, transaction, input.Metadata(), input.Buffer(),
                                 s.row.Metadata(), s.row.Buffer());
            s.has_row = true;
        } else {
            s.statement->execute(status, transaction, input.Metadata(), input.Buffer(), nullptr,
                                 nullptr);
        }
    });
    // Loads the first row at once, so Eof is meaningful right after Execute and a loop reads
    // before it calls Next.
    if (s.cursor) Fetch();
}

// Each fetch overwrites the same row buffer, so only the current row can be read. Any result but
// RESULT_OK, such as the end of the data, leaves no current row.
void Query::Fetch() {
    State& s = *state_;
    s.has_row = fb::Call([&](Status* status) {
        return s.cursor->fetchNext(status, s.row.Buffer()) == Firebird::IStatus::RESULT_OK;
    });
}

bool Query::Eof() const {
    return !state_->has_row;
}

void Query::Next() {
    // Past the end this does nothing, so the cursor is not fetched from again; it stays open until
    // Close.
    if (!state_->has_row) return;
    if (state_->cursor) {
        Fetch();
    } else {
        state_->has_row = false;  // the one row of a procedure's answer
    }
}

int Query::FieldCount() const {
    return static_cast<int>(state_->row.Count());
}

// Runs before the index is cast to unsigned, where -1 would turn into a huge position.
void Query::CheckIndex(int index) const {
    if (index < 0 || index >= FieldCount()) {
        throw DatabaseError("Field index " + std::to_string(index) + " is out of range (" +
                            std::to_string(FieldCount()) + " fields)");
    }
}

void Query::CheckField(int index) const {
    CheckIndex(index);
    if (!state_->has_row) throw DatabaseError("There is no current row to read");
}

std::string Query::FieldName(int index) const {
    // A name needs no current row, so the index check alone is enough, even for an empty result.
    CheckIndex(index);
    return state_->row.Name(static_cast<unsigned>(index));
}

std::string Query::FieldAsText(int index) const {
    CheckField(index);
    const std::string code_page = database_->CodePageWithoutCharset();
    OutputRow::Source source{database_->Attachment(), transaction_->Handle(), code_page};
    return state_->row.AsText(static_cast<unsigned>(index), source);
}

std::int64_t Query::FieldAsInteger(int index) const {
    CheckField(index);
    const std::string code_page = database_->CodePageWithoutCharset();
    OutputRow::Source source{database_->Attachment(), transaction_->Handle(), code_page};
    return state_->row.AsInteger(static_cast<unsigned>(index), source);
}

bool Query::FieldIsNull(int index) const {
    CheckField(index);
    return state_->row.IsNull(static_cast<unsigned>(index));
}

int Query::ParamCount() const {
    // Counts the markers after SetText and the server's input fields after Prepare.
    return static_cast<int>(state_->values.size());
}

bool Query::ParamIsText(int position) const {
    return state_->message.IsText(position);
}

Query::NumberParam Query::ParamNumber(int position) const {
    const InputMessage::Declared* d = state_->message.DeclaredAt(position);
    NumberParam n;
    if (d == nullptr) return n;
    switch (d->type) {
        case SQL_SHORT:
        case SQL_LONG:
        case SQL_INT64:
            n.kind = NumberParam::Kind::kExact;
            // The server gives decimal places as a negative scale: a NUMERIC(9,2) has scale -2 and
            // yields 2 places, a plain INTEGER has 0.
            n.places = d->scale < 0 ? -d->scale : 0;
            break;
        case SQL_FLOAT:
            n.kind = NumberParam::Kind::kFloat;
            break;
        case SQL_DOUBLE:
        case SQL_D_FLOAT:
            n.kind = NumberParam::Kind::kDouble;
            break;
        default:
            // Types not listed, among them text, dates and blobs, stay kNone.
            break;
    }
    return n;
}

bool Query::ParamKeepsBytes(int position) const {
    return state_->message.KeepsBytes(position);
}

int Query::ParamIndex(std::string_view name) const {
    const auto& names = state_->marked.names;
    for (std::size_t i = 0; i < names.size(); ++i) {
        // A plain "?" has an empty name and is skipped, so it can be reached by position only.
        if (!names[i].empty() && text::EqualIgnoringLatinCase(names[i], name)) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

Param Query::Params(int position) {
    if (position < 0 || position >= ParamCount()) throw ParamBeyond(position, ParamCount());
    // The Param keeps the list's address and an index, not a pointer to the element, so it
    // survives a resize of the list but not the end of the Query.
    return Param(state_->values, position);
}

std::size_t Query::DeclaredBlobCount() const {
    return state_->message.BlobCount();
}

void Query::InlineBlobsUpTo(unsigned bytes) {
    state_->inline_blobs = bytes;
}

const InputMessage& Query::Message() const {
    return state_->message;
}

std::uint64_t Query::AffectedRecords() const {
    if (!state_->statement) return 0;
    return fb::Call([&](Status* status) { return state_->statement->getAffectedRecords(status); });
}

unsigned Query::DeclaredMessageLength() const {
    // Asks the metadata the server declared, not the message's own, which is what Execute sends
    // with.
    if (!state_->input) return 0;
    return fb::Call([&](Status* status) { return state_->input->getMessageLength(status); });
}

Param Query::ParamByName(std::string_view name) {
    std::vector<int> positions;
    const auto& names = state_->marked.names;
    // Names come from the text and values may have been resized by Prepare, so both lengths bound
    // the loop.
    for (std::size_t i = 0; i < names.size() && i < state_->values.size(); ++i) {
        if (!names[i].empty() && text::EqualIgnoringLatinCase(names[i], name)) {
            positions.push_back(static_cast<int>(i));
        }
    }
    if (positions.empty()) {
        throw DatabaseError("The statement has no parameter named \"" + std::string(name) + "\"");
    }
    Param param(state_->values, positions.front());
    // With markers :id, :x, :ID the name "id" finds positions 0 and 2: 0 becomes the first and 2
    // goes here, so one setter call fills both.
    param.more_.assign(positions.begin() + 1, positions.end());
    return param;
}

// Each setter writes into the values where they stand: a text takes the room the last one
// left, so setting a row's parameters allocates nothing once the texts have grown.
template <typename Set>
void Param::Each(Set&& set) {
    set(values_->at(static_cast<std::size_t>(first_)));
    for (int p : more_)
        set(values_->at(static_cast<std::size_t>(p)));
}

namespace {

// The returned function holds only a view of the caller's bytes, which is enough because Each runs
// it at once and assign copies them.
auto Bytes(ParamKind kind, std::string_view bytes) {
    return [kind, bytes](ParamValue& v) {
        v.kind = kind;
        v.bytes.assign(bytes.data(), bytes.size());
    };
}

// Fields that belong to other kinds keep their old contents; the kind tells which ones count.
auto Number(ParamKind kind, std::int64_t integer, std::uint32_t time = 0) {
    return [kind, integer, time](ParamValue& v) {
        v.kind = kind;
        v.integer = integer;
        v.time = time;
    };
}

}  // namespace

void Param::SetNull() {
    // The bytes stay in place, so their room is there for the next text.
    Each([](ParamValue& v) { v.kind = ParamKind::kNull; });
}

void Param::SetText(std::string_view utf8) {
    Each(Bytes(ParamKind::kText, utf8));
}

void Param::SetInteger(std::int64_t value) {
    Each(Number(ParamKind::kInteger, value));
}

void Param::SetFloat(double value) {
    Each([value](ParamValue& v) {
        v.kind = ParamKind::kFloat;
        v.number = value;
    });
}

void Param::SetDecimal(std::string_view decimal) {
    // Parsed once and before any value is touched, so a bad text raises with the parameters
    // unchanged. "-12.3400" becomes -123400 with scale 4; a number with 20 integer digits comes
    // back as kText.
    const ParamValue d = DecimalValue(decimal);
    Each([&d](ParamValue& v) { v = d; });
}

void Param::SetDate(double days) {
    Each(Number(ParamKind::kDate, ServerDate(days)));
}

void Param::SetTime(double day_fraction) {
    Each(Number(ParamKind::kTime, ServerTime(day_fraction)));
}

void Param::SetDateTime(double days_and_fraction) {
    // Day and time come from one conversion, so the two parts belong to the same moment.
    const ServerDateTime ts = ServerTimestamp(days_and_fraction);
    Each(Number(ParamKind::kDateTime, ts.date, ts.time));
}

void Param::SetBoolean(bool value) {
    Each(Number(ParamKind::kBoolean, value ? 1 : 0));
}

void Param::SetBlob(std::string_view bytes) {
    Each(Bytes(ParamKind::kBlob, bytes));
}

void Param::SetBlob(const void* data, std::size_t size) {
    SetBlob(std::string_view(static_cast<const char*>(data), size));
}

void Param::SetTextBlob(std::string_view utf8) {
    Each(Bytes(ParamKind::kTextBlob, utf8));
}

}  // namespace dorvask::dest
