#pragma once
// A statement bound to a Database and a Transaction, the wizard's IBQuery1. With parameter
// checking on, named markers (":name", "?name") and plain "?" become parameters that can be
// set by 0-based position or by name. All text crossing this class is UTF-8.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace dorvask::dest {

class Database;
class Transaction;
class Query;
class BatchInsert;
class InputMessage;
struct ParamValue;

// One parameter, or every marker that carries one name. Dates are days from 30 December
// 1899 with the time as the fraction of a day.
class Param {
  public:
    void SetNull();
    void SetText(std::string_view utf8);
    void SetInteger(std::int64_t value);
    void SetFloat(double value);
    // An exact decimal text such as "-12.3400".
    void SetDecimal(std::string_view decimal);
    void SetDate(double days);
    void SetTime(double day_fraction);
    void SetDateTime(double days_and_fraction);
    void SetBoolean(bool value);
    // Raw bytes for a binary blob.
    void SetBlob(std::string_view bytes);
    void SetBlob(const void* data, std::size_t size);
    // UTF-8 text for a text blob, readable whatever the column's character set.
    void SetTextBlob(std::string_view utf8);

  private:
    friend class Query;
    friend class BatchInsert;
    friend class RowSink;
    Param(std::vector<ParamValue>& values, int position) : values_(&values), first_(position) {}
    template <typename Set>
    void Each(Set&& set);

    std::vector<ParamValue>* values_;
    int first_;
    std::vector<int> more_;  // the further positions of a name
};

class Query {
  public:
    Query(Database& database, Transaction& transaction);
    ~Query();
    Query(const Query&) = delete;
    Query& operator=(const Query&) = delete;

    bool ParamCheck = true;

    // Closes the open result; the statement stays prepared.
    void Close();
    // A new text unprepares the statement and forgets the parameter values.
    void SetText(const std::vector<std::string>& lines);
    void SetText(std::string_view text);
    const std::vector<std::string>& Lines() const { return lines_; }
    // The lines joined, each followed by CR LF.
    std::string Text() const;

    // Both need the connection open and the transaction active.
    void Prepare();
    bool Prepared() const;
    // Prepares first when needed. A query's result is open on its first row after it.
    void Execute();

    bool Eof() const;
    void Next();
    int FieldCount() const;
    std::string FieldName(int index) const;
    std::string FieldAsText(int index) const;
    std::int64_t FieldAsInteger(int index) const;  // 0 for NULL
    bool FieldIsNull(int index) const;

    int ParamCount() const;
    // True when the prepared statement takes the parameter as CHAR or VARCHAR text.
    bool ParamIsText(int position) const;
    // How the prepared statement takes a parameter that is a number: a whole number scaled
    // by its decimal places (SMALLINT, INTEGER, BIGINT, NUMERIC, DECIMAL), a binary float
    // (FLOAT, DOUBLE PRECISION), or not as a number.
    struct NumberParam {
        enum class Kind { kNone, kExact, kFloat, kDouble } kind = Kind::kNone;
        int places = 0;  // of an exact number
    };
    NumberParam ParamNumber(int position) const;
    // True when the parameter's column has no character set (NONE, OCTETS): its text is kept
    // in the database's code page (Database::CodePageWithoutCharset) as it is sent.
    bool ParamKeepsBytes(int position) const;
    // The first position of the name (letter case of Latin letters ignored), -1 for none.
    int ParamIndex(std::string_view name) const;
    // Raises DatabaseError for a position beyond the statement's parameters.
    Param Params(int position);
    // Raises DatabaseError for a name no marker carries.
    Param ParamByName(std::string_view name);

  private:
    friend class Database;
    friend class Transaction;
    friend class BatchInsert;
    friend class ExternalFileLoad;
    struct State;

    // Executes with these values in place of the ones set through Params.
    void Execute(std::span<const ParamValue> values);
    // The statement's input as declared: its message length and how many blobs it holds.
    unsigned DeclaredMessageLength() const;
    std::size_t DeclaredBlobCount() const;
    // Blob values of up to this many bytes travel as strings, from the next preparation on.
    void InlineBlobsUpTo(unsigned bytes);
    // The input message of the prepared statement, and the rows its last execution changed.
    const InputMessage& Message() const;
    std::uint64_t AffectedRecords() const;
    void FreeStatement();
    void RequireReady(const char* action) const;
    void Fetch();
    void CheckIndex(int index) const;
    void CheckField(int index) const;

    Database* database_;
    Transaction* transaction_;
    std::vector<std::string> lines_;
    std::unique_ptr<State> state_;
};

}  // namespace dorvask::dest
