#include "dest/external_load.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <span>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <utility>

#include "dest/charset.h"
#include "dest/database.h"
#include "dest/database_error.h"
#include "dest/external_folder.h"
#include "dest/fb_client.h"
#include "dest/input_message.h"
#include "dest/transaction.h"

namespace dorvask::dest {

namespace {

// The engine keeps a record under 64 KiB; a run of rows whose record would be longer goes in
// more than one load, a row alone when it does not fit in one.
constexpr unsigned kMaxRecordBytes = 60000;
// External tables one load keeps at once; a run of rows of yet another shape goes one by one.
constexpr std::size_t kMaxLoaders = 8;
// Records written to a file at a time.
constexpr std::size_t kWriteBytes = 1u << 20;
// A refused run of rows is split in two and each half loaded again, down to this many rows,
// which go one by one: a few failing rows cost little more than themselves.
constexpr std::size_t kAloneBelow = 16;
// Times a change of the catalogue goes again when another transaction holds what it changes.
constexpr int kDdlAttempts = 20;
// The prefix of the external tables' names, so a run after one that was killed finds those
// it left.
constexpr std::string_view kTablePrefix = "DORVASK$LOAD_";

std::atomic<unsigned> next_table{0};

// Names the engine gives character sets are plain identifiers; anything else is not put into
// a statement.
bool PlainName(std::string_view name) {
    if (name.empty()) return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '$';
    });
}

std::string Trimmed(std::string text) {
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    return text;
}

std::uint64_t Magnitude(std::int64_t v) {
    return v < 0 ? 0 - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v);
}

// `magnitude` times 10^places, when it stays within an int64.
bool Scales(std::uint64_t magnitude, int places) {
    for (int i = 0; i < places; ++i) {
        if (magnitude > static_cast<std::uint64_t>(INT64_MAX) / 10) return false;
        magnitude *= 10;
    }
    return true;
}

std::int64_t Scaled(std::int64_t value, int places) {
    for (int i = 0; i < places; ++i)
        value *= 10;
    return value;
}

// A text column's field has room for the column's declared length from its first run, up to
// this many bytes: a run of longer values than an earlier run's needs a table of its own,
// whose making and dropping costs as much as loading thousands of rows.
constexpr unsigned kLeastRoom = 64;
// A memo's room grows with its values, which no declared length bounds, from this many bytes:
// few memos are shorter, and each smaller step would cost a table.
constexpr unsigned kLeastMemoRoom = 32;

unsigned NextPowerOfTwo(unsigned n) {
    unsigned p = 8;
    while (p < n)
        p *= 2;
    return p;
}

bool ExactNumber(unsigned declared_type) {
    return declared_type == SQL_SHORT || declared_type == SQL_LONG || declared_type == SQL_INT64;
}

}  // namespace

// How one waiting value travels: NULL, or a field of an external record.
struct ExternalFileLoad::Slot {
    bool null = true;
    ExternalType type = ExternalType::kBoolean;
    unsigned charset = 0;    // of a text
    int scale = 0;           // places of a kBigint
    std::string_view bytes;  // of a text
};

// A column over a run of rows: the field its values take, and whether any is NULL.
struct ExternalFileLoad::Column {
    bool has_value = false, has_null = false;
    ExternalType type = ExternalType::kBoolean;
    unsigned charset = 0;
    int scale = 0;
    unsigned longest = 0;         // of a text
    std::uint64_t magnitude = 0;  // of a kBigint at `scale`
};

// An external table of one shape, the file it reads and the INSERT INTO ... SELECT from it.
struct ExternalFileLoad::Loader {
    std::vector<std::optional<ExternalField>> shape;  // the value field of each column
    std::string name;
    std::filesystem::path file;
    // Open for the table's life: a file of ext4 truncated and then closed is written out to
    // the disk at its close, which each load would pay.
    int fd = -1;
    std::unique_ptr<ExternalRecord> record;
    std::vector<int> value_field, null_field;  // per column: its fields, -1 for none
    std::unique_ptr<Query> statement;
    // Reads the file to its end: the engine reads it through a buffer that a load it stopped
    // early leaves holding the old records, which the next load would read again.
    std::unique_ptr<Query> drain;

    Loader() = default;
    Loader(const Loader&) = delete;
    Loader& operator=(const Loader&) = delete;
    ~Loader() {
        if (fd >= 0) ::close(fd);
    }
    // Empties the file: the rows' text lies nowhere longer than its load.
    void Empty() const {
        if (::ftruncate(fd, 0) != 0)
            throw std::system_error(errno, std::generic_category(), file.string());
    }
};

// Rows that go in one load, in their order, and the shape they share.
class ExternalFileLoad::Segment {
  public:
    explicit Segment(const ExternalFileLoad& load)
        : load_(load), columns_(static_cast<std::size_t>(load.width_)) {}

    const std::vector<int>& Rows() const { return rows_; }
    const std::vector<Column>& Columns() const { return columns_; }
    bool Empty() const { return rows_.empty(); }
    void Clear() {
        rows_.clear();
        std::fill(columns_.begin(), columns_.end(), Column{});
    }
    void Assign(std::vector<int> rows, const std::vector<Column>& columns) {
        rows_ = std::move(rows);
        columns_ = columns;
    }

    // Takes the row when its values fit the run's shape (widened as far as no value changes);
    // false leaves the run as it was.
    bool Take(int row) {
        widened_ = columns_;  // the same size every time: no allocation
        for (std::size_t c = 0; c < widened_.size(); ++c) {
            const std::size_t at = static_cast<std::size_t>(row) * widened_.size() + c;
            if (!Merge(widened_[c], load_.slots_[at], load_.values_[at],
                       load_.single_.Message().DeclaredAt(static_cast<unsigned>(c)).type))
                return false;
        }
        if (RecordBytes(widened_) > kMaxRecordBytes) return false;
        columns_.swap(widened_);
        rows_.push_back(row);
        return true;
    }

    // The room of a text field over the run: its longest value, or `least` when that is more,
    // to the next power of two, in whole characters of its set.
    static unsigned Room(const Column& c, unsigned bytes_per_char, unsigned least) {
        const unsigned most = InputMessage::kMaxStringLength / bytes_per_char * bytes_per_char;
        const unsigned room = std::min(NextPowerOfTwo(std::max(c.longest, least)), most);
        return (room + bytes_per_char - 1) / bytes_per_char * bytes_per_char;
    }

  private:
    static bool Merge(Column& c, const Slot& s, const ParamValue& v, unsigned declared_type) {
        if (s.null) {
            c.has_null = true;
            return true;
        }
        const bool number = s.type == ExternalType::kBigint;
        if (!c.has_value) {
            c.has_value = true;
            c.type = s.type;
            c.charset = s.charset;
            c.scale = s.scale;
            c.longest = static_cast<unsigned>(s.bytes.size());
            c.magnitude = number ? Magnitude(v.integer) : 0;
            return true;
        }
        if (c.type != s.type || c.charset != s.charset) return false;
        if (s.type == ExternalType::kVarchar) {
            c.longest = std::max(c.longest, static_cast<unsigned>(s.bytes.size()));
        } else if (number) {
            // Places differ: the run takes the most when its column is an exact number, where
            // the value stays what it was; a float or text column would read it otherwise.
            if (s.scale != c.scale && !ExactNumber(declared_type)) return false;
            const int scale = std::max(c.scale, s.scale);
            if (!Scales(c.magnitude, scale - c.scale) ||
                !Scales(Magnitude(v.integer), scale - s.scale))
                return false;
            std::uint64_t ours = c.magnitude, theirs = Magnitude(v.integer);
            for (int i = c.scale; i < scale; ++i)
                ours *= 10;
            for (int i = s.scale; i < scale; ++i)
                theirs *= 10;
            c.scale = scale;
            c.magnitude = std::max(ours, theirs);
        }
        return true;
    }

    // A bound on the record's bytes: every field at its widest alignment.
    unsigned RecordBytes(const std::vector<Column>& columns) const {
        unsigned bytes = 8;
        for (const Column& c : columns) {
            if (c.has_null) bytes += 1;
            if (!c.has_value) continue;
            bytes += c.type == ExternalType::kVarchar
                         ? 2 + NextPowerOfTwo(std::max(c.longest, kLeastRoom)) + 8
                         : 16;
        }
        return bytes;
    }

    const ExternalFileLoad& load_;
    std::vector<int> rows_;
    std::vector<Column> columns_, widened_;
};

ExternalFileLoad::ExternalFileLoad(Query& single, std::string table,
                                   std::vector<std::string> columns, int max_rows)
    : single_(single), table_(std::move(table)), columns_(std::move(columns)) {
    width_ = single_.ParamCount();
    capacity_ = std::max(1, max_rows);
    values_.assign(static_cast<std::size_t>(capacity_) * static_cast<std::size_t>(width_),
                   ParamValue{});
    filling_ = values_;
    converted_.resize(values_.size());
    slots_.resize(values_.size());
    alone_.resize(static_cast<std::size_t>(capacity_));
    outcomes_.reserve(static_cast<std::size_t>(capacity_));
    loading_ = width_ > 0 && static_cast<std::size_t>(width_) == columns_.size() &&
               !ExternalLoadFolder().empty() && single_.database_ != nullptr &&
               single_.transaction_ != nullptr;
    if (!loading_) return;
    ddl_ = std::make_unique<Transaction>(*single_.database_);
    try {
        DropLeftovers();
    } catch (const DatabaseError& e) {
        if (e.Fatal()) throw;
        // Left for the next run; nothing here depends on them.
    }
}

ExternalFileLoad::~ExternalFileLoad() {
    try {
        Finish();
    } catch (const std::exception&) {
        // A connection already gone keeps its tables; the next run drops them.
    }
}

Param ExternalFileLoad::Params(int position) {
    if (position < 0 || position >= width_) throw ParamBeyond(position, width_);
    if (Full()) throw DatabaseError("The rows to load are full: send them first");
    return ParamAt(filling_, size_ * width_ + position);
}

void ExternalFileLoad::Add() {
    if (Full()) throw DatabaseError("The rows to load are full: send them first");
    ++size_;
}

// Jobs of one run make and drop their tables at once, and the engine refuses a change of the
// catalogue another transaction is changing: the later one goes again after a moment.
void ExternalFileLoad::Ddl(const std::string& statement) {
    for (int attempt = 1;; ++attempt) {
        ddl_->Start();
        try {
            Query q(*single_.database_, *ddl_);
            q.ParamCheck = false;
            q.SetText(statement);
            q.Execute();
            ddl_->Commit();
            return;
        } catch (const DatabaseError& e) {
            if (ddl_->Active()) ddl_->Rollback();
            if (attempt >= kDdlAttempts || !e.Conflict()) throw;
        } catch (...) {
            if (ddl_->Active()) ddl_->Rollback();
            throw;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5 * attempt));
    }
}

void ExternalFileLoad::DropLeftovers() {
    std::vector<std::string> names;
    ddl_->Start();
    {
        Query q(*single_.database_, *ddl_);
        q.ParamCheck = false;
        q.SetText(
            "SELECT RDB$RELATION_NAME, RDB$EXTERNAL_FILE FROM RDB$RELATIONS "
            "WHERE RDB$RELATION_NAME STARTING WITH '" +
            std::string(kTablePrefix) + "' AND RDB$EXTERNAL_FILE IS NOT NULL");
        q.Execute();
        const std::string ours = ExternalLoadFolder().string() + "/";
        for (; !q.Eof(); q.Next()) {
            const std::string name = Trimmed(q.FieldAsText(0));
            // A table of this process's loads (another job's) is in use, not left.
            if (PlainName(name) && q.FieldAsText(1).rfind(ours, 0) != 0) names.push_back(name);
        }
    }
    ddl_->Commit();
    for (const std::string& name : names) {
        try {
            Ddl("DROP TABLE \"" + name + "\"");
        } catch (const DatabaseError& e) {
            if (e.Fatal()) throw;
        }
    }
    // The engine makes an external table's file, and its folder, again as it drops the table:
    // the killed run's folder goes once more.
    if (!names.empty()) RemoveLeftLoadFolders(ExternalLoadFolder().parent_path());
}

const std::pair<std::string, unsigned>& ExternalFileLoad::Charset(unsigned id) {
    auto found = charsets_.find(id);
    if (found != charsets_.end()) return found->second;
    std::pair<std::string, unsigned> set{"", 0};
    ddl_->Start();
    try {
        Query q(*single_.database_, *ddl_);
        q.ParamCheck = false;
        q.SetText(
            "SELECT RDB$CHARACTER_SET_NAME, RDB$BYTES_PER_CHARACTER FROM RDB$CHARACTER_SETS "
            "WHERE RDB$CHARACTER_SET_ID = " +
            std::to_string(id));
        q.Execute();
        if (!q.Eof()) set = {Trimmed(q.FieldAsText(0)), static_cast<unsigned>(q.FieldAsInteger(1))};
        q.Close();
        ddl_->Commit();
    } catch (...) {
        if (ddl_->Active()) ddl_->Rollback();
        throw;
    }
    // A set this program cannot name safely, or of no known width, is not loaded through a
    // file: its rows go alone.
    if (!PlainName(set.first) || set.second < 1 || set.second > 4) set = {"", 0};
    return charsets_.emplace(id, set).first->second;
}

void ExternalFileLoad::Prepare(int rows) {
    const std::string bare = single_.database_->CodePageWithoutCharset();
    const std::string& connection = single_.database_->CodePage();
    const InputMessage& message = single_.Message();
    for (int r = 0; r < rows; ++r) {
        bool alone = false;
        for (int c = 0; c < width_ && !alone; ++c) {
            const std::size_t at = static_cast<std::size_t>(r * width_ + c);
            const ParamValue& v = values_[at];
            Slot& s = slots_[at];
            s = Slot{};
            InputMessage::Travel t;
            try {
                t = message.TravelOfValue(v, static_cast<unsigned>(c), bare, connection,
                                          converted_[at], s.bytes);
            } catch (const DatabaseError& e) {
                if (e.Fatal()) throw;
                alone = true;  // the one-row INSERT says why, as it would alone
                break;
            }
            if (t.null) continue;
            s.null = false;
            switch (t.type) {
                case SQL_VARYING: {
                    s.type = ExternalType::kVarchar;
                    s.charset = t.charset;
                    const unsigned width = Charset(t.charset).second;
                    const bool blob = message.DeclaredAt(static_cast<unsigned>(c)).type == SQL_BLOB;
                    alone = width == 0 || (blob && s.bytes.size() > kInlineBytes) ||
                            s.bytes.size() > InputMessage::kMaxStringLength / width * width;
                    break;
                }
                case SQL_INT64:
                    s.type = ExternalType::kBigint;
                    s.scale = -t.scale;
                    break;
                case SQL_DOUBLE:
                    s.type = ExternalType::kDouble;
                    break;
                case SQL_TYPE_DATE:
                    s.type = ExternalType::kDate;
                    break;
                case SQL_TYPE_TIME:
                    s.type = ExternalType::kTime;
                    break;
                case SQL_TIMESTAMP:
                    s.type = ExternalType::kTimestamp;
                    break;
                case SQL_BOOLEAN:
                    s.type = ExternalType::kBoolean;
                    break;
                case SQL_SHORT:
                    s.type = ExternalType::kSmallint;
                    break;
                default:
                    alone = true;  // a blob: written by the one-row INSERT
                    break;
            }
        }
        alone_[static_cast<std::size_t>(r)] = alone ? 1 : 0;
    }
}

void ExternalFileLoad::Start(bool then_commit) {
    if (job_.Started()) throw std::logic_error("rows were started before the last were collected");
    values_.swap(filling_);
    const int rows = size_;
    size_ = 0;
    if (rows == 0 && !then_commit) return;
    job_.Start([this, rows, then_commit] {
        SendRows(rows);
        if (!then_commit) return;
        Transaction& rows_transaction = *single_.transaction_;
        rows_transaction.Commit();
        rows_transaction.Start();
    });
}

std::vector<std::optional<std::string>> ExternalFileLoad::Collect() {
    if (!job_.Started()) return {};
    job_.Wait();
    return std::exchange(outcomes_, {});
}

const std::vector<std::optional<std::string>>& ExternalFileLoad::Send() {
    Start(false);
    sent_ = Collect();
    return sent_;
}

void ExternalFileLoad::SendRows(int rows) {
    outcomes_.assign(static_cast<std::size_t>(rows), std::nullopt);
    if (rows == 0) return;
    if (!loading_) {
        for (int r = 0; r < rows; ++r)
            SendAlone(r);
        return;
    }
    Prepare(rows);
    Segment segment(*this);
    auto load = [&] {
        LoadSegment(segment);
        segment.Clear();
    };
    for (int r = 0; r < rows; ++r) {
        if (alone_[static_cast<std::size_t>(r)]) {
            load();
            SendAlone(r);
        } else if (!segment.Take(r)) {
            load();
            if (!segment.Take(r)) SendAlone(r);
        }
    }
    load();
}

void ExternalFileLoad::SendAlone(int row) {
    try {
        single_.Execute(std::span<const ParamValue>(
            values_.data() + static_cast<std::size_t>(row) * static_cast<std::size_t>(width_),
            static_cast<std::size_t>(width_)));
    } catch (const DatabaseError& e) {
        if (e.Fatal()) throw;
        outcomes_[static_cast<std::size_t>(row)] = e.what();
    } catch (const std::exception& e) {
        outcomes_[static_cast<std::size_t>(row)] = e.what();
    }
}

void ExternalFileLoad::LoadSegment(const Segment& segment) {
    const std::vector<int>& rows = segment.Rows();
    if (rows.empty()) return;
    bool refused = false;  // the engine would not take the rows in one
    std::string refusal;
    if (loading_) {
        try {
            // None: a shape too many, or one whose statement the engine would not prepare.
            if (Loader* loader = LoaderFor(segment)) {
                try {
                    Insert(*loader, segment);
                    rows_loaded_ += static_cast<std::int64_t>(rows.size());
                    return;
                } catch (const DatabaseError& e) {
                    if (e.Fatal()) throw;
                    refused = true;
                    refusal = e.what();
                }
            }
        } catch (const DatabaseError& e) {
            if (e.Fatal()) throw;
        } catch (const std::system_error& e) {
            StopLoading(e.what());  // the folder or its file failed: no more loads
        }
    }
    // A row the engine will not take is among them. Halves are loaded again, so each row
    // gets the answer it would get alone after the rows before it.
    if (refused && loading_ && rows.size() >= kAloneBelow) {
        const auto half = static_cast<std::ptrdiff_t>(rows.size() / 2);
        for (const auto& part : {std::vector<int>(rows.begin(), rows.begin() + half),
                                 std::vector<int>(rows.begin() + half, rows.end())}) {
            Segment piece(*this);
            piece.Assign(part, segment.Columns());  // the same shape: the same table
            LoadSegment(piece);
        }
        return;
    }
    bool any_failed = false;
    for (int r : rows) {
        SendAlone(r);
        any_failed = any_failed || outcomes_[static_cast<std::size_t>(r)].has_value();
    }
    // Every row went in alone: the engine refused the load, not a row.
    if (refused && !any_failed) StopLoading(refusal);
}

// The field of column `c` over a run of rows, of the room its longest text needs.
ExternalField ExternalFileLoad::FieldOf(const Column& col, std::size_t c) {
    ExternalField f;
    f.type = col.type;
    f.scale = col.type == ExternalType::kBigint ? col.scale : 0;
    if (col.type == ExternalType::kVarchar) {
        const auto& [name, width] = Charset(col.charset);
        f.charset = name;
        // A text column holds no longer value than its declared length.
        const InputMessage::Declared& d = single_.Message().DeclaredAt(static_cast<unsigned>(c));
        const bool text = d.type == SQL_TEXT || d.type == SQL_VARYING;
        f.room = Segment::Room(col, width, text ? std::min(d.length, kLeastRoom) : kLeastMemoRoom);
        f.chars = f.room / width;
    }
    return f;
}

ExternalFileLoad::Loader* ExternalFileLoad::LoaderFor(const Segment& segment) {
    const std::vector<Column>& columns = segment.Columns();
    std::vector<std::optional<ExternalField>> shape(columns.size());
    for (std::size_t c = 0; c < columns.size(); ++c) {
        if (columns[c].has_value) shape[c] = FieldOf(columns[c], c);
    }
    // A table whose fields hold these values serves: a column all NULL here goes as NULL
    // whatever the table has for it, a text into a field of as much room or more.
    for (const auto& loader : loaders_) {
        bool fits = true;
        for (std::size_t c = 0; c < shape.size() && fits; ++c) {
            const bool nullable = loader->null_field[c] >= 0;
            if (!shape[c]) {
                fits = nullable || loader->value_field[c] < 0;
                continue;
            }
            const std::optional<ExternalField>& has = loader->shape[c];
            fits = has && has->type == shape[c]->type && has->scale == shape[c]->scale &&
                   has->charset == shape[c]->charset && has->room >= shape[c]->room &&
                   (nullable || !columns[c].has_null);
        }
        if (fits) return loader->statement ? loader.get() : nullptr;
    }
    if (loaders_.size() >= kMaxLoaders) return nullptr;

    // A NULL indicator where the run has a NULL: the engine spends on each indicator it
    // reads, and columns without NULLs are the most.
    std::vector<ExternalField> fields;
    std::vector<int> value_field(columns.size(), -1), null_field(columns.size(), -1);
    for (std::size_t c = 0; c < shape.size(); ++c) {
        if (!shape[c]) continue;
        value_field[c] = static_cast<int>(fields.size());
        fields.push_back(*shape[c]);
    }
    for (std::size_t c = 0; c < shape.size(); ++c) {
        if (!shape[c] || !columns[c].has_null) continue;
        null_field[c] = static_cast<int>(fields.size());
        fields.push_back(ExternalField{});  // BOOLEAN: the value is NULL
    }
    // The number of the load that wrote the record: a record of an earlier load that the
    // engine still held is never taken for one of this.
    ExternalField serial;
    serial.type = ExternalType::kBigint;
    fields.push_back(serial);

    auto loader = std::make_unique<Loader>();
    loader->shape = shape;
    const unsigned n = next_table++;
    loader->name = std::string(kTablePrefix) + std::to_string(::getpid()) + "_" + std::to_string(n);
    loader->file = ExternalLoadFolder() /
                   ("load-" + std::to_string(::getpid()) + "-" + std::to_string(n) + ".dat");
    loader->value_field = value_field;
    loader->null_field = null_field;
    loader->record = std::make_unique<ExternalRecord>(fields);
    // The file is this program's alone: made new, never followed through a link.
    loader->fd =
        ::open(loader->file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (loader->fd < 0)
        throw std::system_error(errno, std::generic_category(), loader->file.string());

    std::string definition;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const bool indicator = std::find(null_field.begin(), null_field.end(),
                                         static_cast<int>(i)) != null_field.end();
        const std::string name = i + 1 == fields.size() ? "S"
                                 : indicator            ? "N" + std::to_string(i)
                                                        : "F" + std::to_string(i);
        definition += (i == 0 ? "" : ", ") + name + " " + ExternalTypeText(fields[i]);
    }
    std::string select, column_list;
    for (std::size_t c = 0; c < columns.size(); ++c) {
        column_list += (c == 0 ? "" : ", ") + columns_[c];
        std::string value = "NULL";
        if (value_field[c] >= 0) {
            value = "F" + std::to_string(value_field[c]);
            if (null_field[c] >= 0)
                value = "CASE WHEN N" + std::to_string(null_field[c]) + " THEN NULL ELSE " + value +
                        " END";
        }
        select += (c == 0 ? "" : ", ") + value;
    }
    try {
        Ddl("CREATE TABLE \"" + loader->name + "\" EXTERNAL FILE " +
            QuotedSqlText(loader->file.string()) + " (" + definition + ")");
    } catch (const DatabaseError& e) {
        std::error_code ignored;
        std::filesystem::remove(loader->file, ignored);
        if (e.Fatal()) throw;
        StopLoading(e.what());  // the engine will not read files here: every row goes alone
        return nullptr;
    }
    Loader& made = *loaders_.emplace_back(std::move(loader));
    auto statement = std::make_unique<Query>(*single_.database_, *single_.transaction_);
    statement->ParamCheck = false;
    statement->SetText("INSERT INTO " + table_ + " (" + column_list + ") SELECT " + select +
                       " FROM \"" + made.name + "\" WHERE S = ?");
    made.drain = std::make_unique<Query>(*single_.database_, *single_.transaction_);
    made.drain->ParamCheck = false;
    made.drain->SetText("SELECT COUNT(*) FROM \"" + made.name + "\"");
    statement->Prepare();  // refused: the rows go again, and a later run of this shape too
    made.statement = std::move(statement);
    return &made;
}

void ExternalFileLoad::WriteFile(const Loader& loader, const Segment& segment) {
    const ExternalRecord& record = *loader.record;
    const unsigned length = record.Length();
    const std::size_t per_write = std::max<std::size_t>(1, kWriteBytes / length);
    buffer_.resize(per_write * length);
    std::size_t filled = 0;
    off_t at_file = 0;  // the file was emptied after the last load
    auto flush = [&] {
        std::size_t done = 0;
        while (done < filled) {
            const ssize_t n = ::pwrite(loader.fd, buffer_.data() + done, filled - done,
                                       at_file + static_cast<off_t>(done));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0)
                throw std::system_error(errno, std::generic_category(), loader.file.string());
            done += static_cast<std::size_t>(n);
        }
        at_file += static_cast<off_t>(filled);
        filled = 0;
    };
    const std::vector<Column>& columns = segment.Columns();
    for (int r : segment.Rows()) {
        if (filled + length > buffer_.size()) flush();
        unsigned char* at = buffer_.data() + filled;
        std::memset(at, 0, length);
        for (std::size_t c = 0; c < columns.size(); ++c) {
            const int field = loader.value_field[c];
            if (field < 0) continue;
            const std::size_t index = static_cast<std::size_t>(r) * columns.size() + c;
            const Slot& s = slots_[index];
            const auto i = static_cast<std::size_t>(field);
            if (s.null) {
                record.PutBoolean(at, static_cast<std::size_t>(loader.null_field[c]), true);
                continue;
            }
            const ParamValue& v = values_[index];
            switch (s.type) {
                case ExternalType::kVarchar:
                    record.PutText(at, i, s.bytes);
                    break;
                case ExternalType::kBigint:
                    record.PutInteger(at, i, Scaled(v.integer, columns[c].scale - s.scale));
                    break;
                case ExternalType::kSmallint:
                    record.PutInteger(at, i, v.integer != 0 ? 1 : 0);
                    break;
                case ExternalType::kDouble:
                    record.PutDouble(at, i, v.number);
                    break;
                case ExternalType::kDate:
                    record.PutDate(at, i, static_cast<std::int32_t>(v.integer));
                    break;
                case ExternalType::kTime:
                    record.PutTime(at, i, static_cast<std::uint32_t>(v.integer));
                    break;
                case ExternalType::kTimestamp:
                    record.PutTimestamp(at, i, static_cast<std::int32_t>(v.integer), v.time);
                    break;
                case ExternalType::kBoolean:
                    record.PutBoolean(at, i, v.integer != 0);
                    break;
            }
        }
        record.PutInteger(at, record.Fields().size() - 1, serial_);
        filled += length;
    }
    flush();
}

void ExternalFileLoad::Insert(Loader& loader, const Segment& segment) {
    ++serial_;
    // Emptied whatever happens.
    struct Emptier {
        const Loader& loader;
        ~Emptier() {
            try {
                loader.Empty();
            } catch (const std::system_error&) {
                // Removed with its table at the latest.
            }
        }
    } emptier{loader};
    WriteFile(loader, segment);
    if (!savepoint_) {
        savepoint_ = std::make_unique<Query>(*single_.database_, *single_.transaction_);
        savepoint_->ParamCheck = false;
        savepoint_->SetText("SAVEPOINT DORVASK_LOAD");
    }
    savepoint_->Execute();
    try {
        loader.statement->Params(0).SetInteger(serial_);
        loader.statement->Execute();
    } catch (const DatabaseError& e) {
        if (e.Fatal()) throw;
        loader.Empty();
        loader.drain->Execute();
        loader.drain->Close();
        throw;
    }
    const std::uint64_t loaded = loader.statement->AffectedRecords();
    if (loaded != segment.Rows().size()) {
        // The engine read other records than these: nothing of it may stay, and the rows go
        // one by one from here on.
        const std::string why = "The external file load read " + std::to_string(loaded) +
                                " rows of " + std::to_string(segment.Rows().size());
        StopLoading(why);
        Query undo(*single_.database_, *single_.transaction_);
        undo.ParamCheck = false;
        undo.SetText("ROLLBACK TO SAVEPOINT DORVASK_LOAD");
        undo.Execute();
        throw DatabaseError(why);
    }
}

void ExternalFileLoad::StopLoading(const std::string& why) {
    loading_ = false;
    if (fallback_.empty()) fallback_ = why.empty() ? "the engine refused the load" : why;
}

void ExternalFileLoad::Finish() {
    try {
        job_.Wait();  // rows never collected: their transaction has ended with them
    } catch (const std::exception&) {
    }
    if (loaders_.empty()) return;
    savepoint_.reset();
    std::vector<std::unique_ptr<Loader>> loaders = std::move(loaders_);
    loaders_.clear();
    std::string first_error;
    for (auto& loader : loaders) {
        loader->statement.reset();
        loader->drain.reset();
        try {
            if (single_.database_ != nullptr && single_.database_->Connected())
                Ddl("DROP TABLE \"" + loader->name + "\"");
        } catch (const std::exception& e) {
            if (first_error.empty()) first_error = e.what();
        }
        std::error_code ignored;
        std::filesystem::remove(loader->file, ignored);
    }
    if (!first_error.empty()) throw DatabaseError(first_error);
}

}  // namespace dorvask::dest
