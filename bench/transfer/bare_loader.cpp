/*
 * Measures two ways of filling a Firebird table, to set a limit for slower loaders. LoadBare
 * attaches, prepares an INSERT from the source's field names, and uses the first row's values to
 * describe one input message. It then refills that message row by row and executes the statement.
 * The column kinds and buffer offsets found in the layout step steer the later loop, so the layout
 * must be finished before any row is sent. CopyInEngine sends no rows from the client: the server
 * reads one table and writes the other in one statement. Both give back the row count and the
 * seconds taken, and turn engine errors into std::runtime_error.
 */
#include "bare_loader.h"

#include <firebird/Interface.h>

#include <chrono>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "dest/day_numbers.h"
#include "dest/param_value.h"
#include "model/text.h"
#include "source/paradox/paradox_table.h"

namespace dorvask::bench {

namespace {

using Status = Firebird::ThrowStatusWrapper;
using source::Value;

constexpr unsigned kTextCapacity = 4000;  // bytes of the widest text the message holds
constexpr unsigned kCharsetUtf8 = 4;
constexpr unsigned kCharsetWin1251 = 52;

// What the row loop needs to know of one parameter. The kind comes from the first row, and later
// values are read by this kind rather than by their own, so a column must keep one kind through
// the table. The offsets are bytes from the start of the message buffer.
struct Column {
    Value::Kind kind = Value::Kind::Null;
    bool memo = false;
    unsigned offset = 0, null_offset = 0;
};

// Writes exactly sizeof(T) bytes, through memcpy because the target is a plain byte buffer.
// Callers name T where the argument has another type: Put<ISC_SHORT> of -1 writes two bytes, while
// a deduced int would write four and run over the neighbouring field.
template <typename T>
void Put(unsigned char* at, T value) {
    std::memcpy(at, &value, sizeof value);
}

}  // namespace

// Needs at least one row, since the message is described from the first one. With commit_every at
// 10, a table of 25 rows is committed after rows 10 and 20, and the commit after the loop stores
// the last five.
BareResult LoadBare(const std::filesystem::path& paradox_table, const std::string& database,
                    const std::string& table, int commit_every) {
    auto src = source::OpenParadoxTable(paradox_table, {});
    const int count = src->FieldCount();
    Firebird::IMaster* master = Firebird::fb_get_master_interface();
    Firebird::IStatus* raw = master->getStatus();
    // This wrapper throws FbException when a call leaves an error in the status, which is why the
    // calls below are not checked one by one.
    Status status(raw);
    Firebird::IAttachment* att = nullptr;
    Firebird::ITransaction* tra = nullptr;
    Firebird::IStatement* stmt = nullptr;
    Firebird::IMessageMetadata* meta = nullptr;
    BareResult result;
    try {
        Firebird::IXpbBuilder* dpb = master->getUtilInterface()->getXpbBuilder(
            &status, Firebird::IXpbBuilder::DPB, nullptr, 0);
        // No password is put in the block; the client library takes it from ISC_PASSWORD when the
        // server asks for one.
        dpb->insertString(&status, isc_dpb_user_name, "SYSDBA");
        dpb->insertString(&status, isc_dpb_lc_ctype, "WIN1251");
        att = master->getDispatcher()->attachDatabase(
            &status, database.c_str(), dpb->getBufferLength(&status), dpb->getBuffer(&status));
        dpb->dispose();
        tra = att->startTransaction(&status, 0, nullptr);

        std::string sql = "INSERT INTO " + table + " (", marks;
        for (int i = 0; i < count; ++i) {
            std::string name = src->Fields()[static_cast<std::size_t>(i)].Name;
            // Changes ASCII letters alone. The names go into the SQL without quotes, so they have
            // to be plain identifiers.
            for (char& c : name)
                if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
            sql += (i ? ", " : "") + name;
            // Names and marks grow together so that parameter i belongs to field i. Three fields
            // A, B and C give "(A, B, C) VALUES (?, ?, ?)".
            marks += i ? ", ?" : "?";
        }
        sql += ") VALUES (" + marks + ")";
        // Prepared once for the whole load. The statement belongs to the attachment, not to the
        // transaction, so it stays usable after the commits in the row loop.
        stmt = att->prepare(&status, tra, 0, sql.c_str(), 3, 0);

        // The message, laid out from the first row's kinds.
        src->First();
        if (src->Eof()) throw std::runtime_error("the table is empty");
        std::vector<Column> columns(static_cast<std::size_t>(count));
        Firebird::IMetadataBuilder* builder = master->getMetadataBuilder(&status, count);
        for (int i = 0; i < count; ++i) {
            const Value v = src->GetValue(i);
            auto u = static_cast<unsigned>(i);
            columns[u].kind = v.kind;
            switch (v.kind) {
                case Value::Kind::Integer:
                case Value::Kind::Bcd:
                case Value::Kind::Currency:
                    // In Firebird's type codes the low bit marks a nullable value, hence the + 1
                    // on each type here. Without it the null indicators written later would not
                    // count.
                    builder->setType(&status, u, SQL_INT64 + 1);
                    builder->setLength(&status, u, 8);
                    // Decimals and money travel as integers counted in ten-thousandths; the row
                    // loop brings their digits to the same scale.
                    builder->setScale(&status, u, v.kind == Value::Kind::Integer ? 0 : -4);
                    break;
                case Value::Kind::Float:
                    builder->setType(&status, u, SQL_DOUBLE + 1);
                    builder->setLength(&status, u, 8);
                    break;
                case Value::Kind::Date:
                    builder->setType(&status, u, SQL_TYPE_DATE + 1);
                    builder->setLength(&status, u, 4);
                    break;
                case Value::Kind::DateTime:
                    builder->setType(&status, u, SQL_TIMESTAMP + 1);
                    builder->setLength(&status, u, 8);
                    break;
                case Value::Kind::Boolean:
                    builder->setType(&status, u, SQL_SHORT + 1);
                    builder->setLength(&status, u, 2);
                    break;
                case Value::Kind::Text:
                    // A memo as well: its text goes as a string and the engine makes the blob
                    // of it, as a programmer sends a short memo, in the connection's character
                    // set, which the engine stores without converting it.
                    columns[u].memo = src->Type(i) >= 12 && src->Type(i) <= 16;
                    builder->setType(&status, u, SQL_VARYING + 1);
                    builder->setCharSet(&status, u,
                                        columns[u].memo ? kCharsetWin1251 : kCharsetUtf8);
                    // Counts the text's bytes alone. The two-byte length that precedes them in the
                    // buffer comes on top, and the metadata allows for it.
                    builder->setLength(&status, u, kTextCapacity);
                    break;
                default:
                    throw std::runtime_error("a kind the bare loader does not send");
            }
        }
        // The offsets and the message length exist only once the builder has produced the
        // metadata, so the buffer and the columns are filled in after this call.
        meta = builder->getMetadata(&status);
        builder->release();
        std::vector<unsigned char> buffer(meta->getMessageLength(&status));
        for (int i = 0; i < count; ++i) {
            auto u = static_cast<unsigned>(i);
            columns[u].offset = meta->getOffset(&status, u);
            columns[u].null_offset = meta->getNullOffset(&status, u);
        }

        // Attaching, preparing and laying out the message stay outside the timing. The layout loop
        // never moved the source, so it still stands on the first row and that row is loaded too.
        auto start = std::chrono::steady_clock::now();
        for (; !src->Eof(); src->Next()) {
            for (int i = 0; i < count; ++i) {
                const Column& c = columns[static_cast<std::size_t>(i)];
                const Value v = src->GetValue(i);
                unsigned char* at = buffer.data() + c.offset;
                const bool null = v.IsNull();
                // The indicator is written for nulls and values alike, because the buffer is
                // reused and would otherwise keep the previous row's flag. For a null, the old
                // value bytes stay in place and the engine ignores them.
                Put<ISC_SHORT>(buffer.data() + c.null_offset, null ? -1 : 0);
                if (null) continue;
                switch (c.kind) {
                    case Value::Kind::Integer:
                        Put<ISC_INT64>(at, v.integer);
                        break;
                    case Value::Kind::Bcd:
                    case Value::Kind::Currency: {
                        dest::ParamValue d = dest::DecimalValue(v.text);
                        ISC_INT64 scaled = d.integer;
                        // Pads the number up to the four decimals declared in the message. An
                        // integer of 1250 with scale 2 is multiplied by 10 twice, giving 125000,
                        // which the engine reads as 12.5. The loop only scales up, so it relies on
                        // values of at most four decimals.
                        for (int s = d.scale; s < 4; ++s)
                            scaled *= 10;
                        Put<ISC_INT64>(at, scaled);
                        break;
                    }
                    case Value::Kind::Float:
                        Put<double>(at, v.real);
                        break;
                    case Value::Kind::Date:
                        Put<ISC_DATE>(at, dest::ServerDate(v.real));
                        break;
                    case Value::Kind::DateTime: {
                        dest::ServerDateTime ts = dest::ServerTimestamp(v.real);
                        Put(at, ISC_TIMESTAMP{ts.date, ts.time});
                        break;
                    }
                    case Value::Kind::Boolean:
                        Put<ISC_SHORT>(at, v.integer ? 1 : 0);
                        break;
                    case Value::Kind::Text: {
                        const std::string bytes = c.memo ? text::Utf8ToCp1251(v.text) : v.text;
                        // Checked after the conversion, since the capacity counts bytes as sent. A
                        // memo of 3,000 Cyrillic letters takes 6,000 bytes in UTF-8 but 3,000 in
                        // Windows-1251, and so fits. The check also keeps the length within the
                        // two-byte count below.
                        if (bytes.size() > kTextCapacity)
                            throw std::runtime_error("a text longer than the bare loader sends");
                        auto n = static_cast<ISC_USHORT>(bytes.size());
                        // A varying value is a two-byte length followed by the bytes, with no
                        // terminator: "text" is stored as 4 and then its four characters.
                        Put(at, n);
                        std::memcpy(at + sizeof n, bytes.data(), n);
                        break;
                    }
                    default:
                        // Not reached: the layout step has already refused the kinds that have no
                        // case here.
                        break;
                }
            }
            stmt->execute(&status, tra, meta, buffer.data(), nullptr, nullptr);
            ++result.rows;
            if (commit_every > 0 && result.rows % commit_every == 0) {
                tra->commit(&status);
                // The next execute needs an active transaction, so a new one follows each commit
                // at once. When the row count is a multiple of commit_every, the last one is
                // committed empty.
                tra = att->startTransaction(&status, 0, nullptr);
            }
        }
        tra->commit(&status);
        tra = nullptr;
        // Read after the final commit, so the cost of making the last rows permanent is counted,
        // but freeing the statement and detaching are not.
        result.seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        meta->release();
        meta = nullptr;
        stmt->free(&status);
        stmt = nullptr;
        att->detach(&status);
        att = nullptr;
    } catch (const Firebird::FbException& e) {
        char text[512];
        master->getUtilInterface()->formatStatus(text, sizeof text, e.getStatus());
        raw->dispose();
        throw std::runtime_error(std::string("bare loader: ") + text);
    }
    raw->dispose();
    return result;
}

// Columns are matched by position through SELECT *, so both tables must have them in the same
// order. The names are pasted into the SQL as given.
BareResult CopyInEngine(const std::string& database, const std::string& from,
                        const std::string& to) {
    Firebird::IMaster* master = Firebird::fb_get_master_interface();
    Firebird::IStatus* raw = master->getStatus();
    Status status(raw);
    BareResult result;
    try {
        Firebird::IXpbBuilder* dpb = master->getUtilInterface()->getXpbBuilder(
            &status, Firebird::IXpbBuilder::DPB, nullptr, 0);
        dpb->insertString(&status, isc_dpb_user_name, "SYSDBA");
        Firebird::IAttachment* att = master->getDispatcher()->attachDatabase(
            &status, database.c_str(), dpb->getBufferLength(&status), dpb->getBuffer(&status));
        dpb->dispose();
        const std::string sql = "INSERT INTO " + to + " SELECT * FROM " + from;
        // Starts before the prepare, unlike in LoadBare, so the time covers the transaction's
        // start, the prepare, the execution and the commit.
        auto start = std::chrono::steady_clock::now();
        Firebird::ITransaction* tra = att->startTransaction(&status, 0, nullptr);
        Firebird::IStatement* stmt = att->prepare(&status, tra, 0, sql.c_str(), 3,
                                                  Firebird::IStatement::PREPARE_PREFETCH_NONE);
        stmt->execute(&status, tra, nullptr, nullptr, nullptr, nullptr);
        // Asked before the statement is freed, since the count belongs to it.
        result.rows = static_cast<std::int64_t>(stmt->getAffectedRecords(&status));
        stmt->free(&status);
        tra->commit(&status);
        result.seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        att->detach(&status);
    } catch (const Firebird::FbException& e) {
        char text[512];
        master->getUtilInterface()->formatStatus(text, sizeof text, e.getStatus());
        raw->dispose();
        throw std::runtime_error(std::string("INSERT INTO ... SELECT: ") + text);
    }
    raw->dispose();
    return result;
}

}  // namespace dorvask::bench
