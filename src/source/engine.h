#pragma once
// The source engine: what the wizard needs of the desktop databases it migrates. Names of
// tables, fields and indexes are cp1251 (the structure model's code page); record text is
// UTF-8 (decoded from the table's own code page).

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "source/value.h"

namespace dorvask::source {

// A source error carries a message a person can act on: which file, what was wrong. Names
// and bytes quoted from files may hold control characters; they are escaped (\xNN) so that
// the message stays one harmless line wherever it is shown.
class SourceError : public std::runtime_error {
  public:
    explicit SourceError(const std::string& message);
};

// A file of a table (the table, its memo or blob file, an index) that is there but cannot
// be opened or read: no permission, an I/O error. The table cannot be read whole, so it is
// not read at all.
class FileAccessError : public SourceError {
  public:
    using SourceError::SourceError;
};

// A stored value that cannot be read as its field's type. It costs that value alone: the
// record's other values still read, and the reader goes on with the next record. The caller
// decides whether the record is lost or arrives with the value empty.
class ValueError : public SourceError {
  public:
    // `where` names the table and the record ("/data/T.DBF, record 7"); `field` is the field's
    // name (UTF-8); `stored` the value's bytes as the file keeps them; `reason` says what is
    // wrong with them ("is not a date").
    ValueError(const std::string& where, const std::string& field, std::string_view stored,
               const std::string& reason);
    const std::string& Field() const { return field_; }
    // The stored bytes between double quotes, every byte outside printable ASCII as \xNN,
    // cut after 64 bytes.
    const std::string& Stored() const { return stored_; }
    const std::string& Reason() const { return reason_; }

  private:
    std::string field_, stored_, reason_;
};

// A record that cannot be taken apart into its values (a text line that does not fit its
// schema). It costs that record alone; the reader goes on with the next one.
class RecordError : public SourceError {
  public:
    using SourceError::SourceError;
};

// The bytes between double quotes, every byte outside printable ASCII (and the quote and the
// backslash) as \xNN, cut after `limit` bytes with "...".
std::string QuoteStored(std::string_view bytes, std::size_t limit = 64);

// Something a reader noticed while opening or reading a table that a person must be told:
// records the header promises but the file lacks, an index file left out, a memo file
// missing, a code page that looks wrong.
struct SourceWarning {
    std::string text;        // UTF-8, one line, naming the file and what was wrong
    bool data_loss = false;  // records or values will not arrive as they are stored
    // For a code page that looks wrong: the one the text looks like (iconv name), so a
    // window can put the advice in its own words.
    std::string likely_codepage = {};
};

// A memo or blob file that the table's fields need but that cannot be found or opened.
struct MissingMemoFile {
    std::string file;         // the file expected beside the table (UTF-8)
    std::vector<int> fields;  // 0-based positions of the fields whose values it holds
};

// A comparison of a field with a constant that every stored value must pass ("<=", 100).
struct Comparison {
    std::string op;  // =, <>, <, <=, >, >=
    Value value;
};

// What a source keeps beside a field's data: a default for new records, comparisons its
// values must pass, a caption; and what has no SQL form (a picture, a lookup table, a rule
// that is more than comparisons with constants), kept to be reported.
struct FieldRules {
    Value Default;                      // Null: none
    std::vector<Comparison> Checks;     // all of them must hold
    std::string Caption;                // UTF-8
    std::vector<std::string> Unmapped;  // UTF-8, each naming the rule: picture "###"
    bool Empty() const {
        return Default.IsNull() && Checks.empty() && Caption.empty() && Unmapped.empty();
    }
};

struct FieldDef {
    std::string Name;       // cp1251
    std::string Utf8Name;   // the name as the table keeps it, decoded (UTF-8; control
                            // characters as '_'), for a person to see; empty: Name says it
    std::uint8_t Type = 0;  // TFieldType ordinal 0..22
    int Size = 0;           // see docs/source-types.md for each format
    int Precision = 0;
    bool Required = false;
    FieldRules Rules = {};
};

// A master/detail rule the source keeps on a detail table: its fields hold the key of a row of
// the master table.
struct RelationDef {
    std::string Name;                 // cp1251; may be empty
    std::vector<std::string> Fields;  // the detail's fields, as Fields() names them (cp1251)
    std::string MasterTable;          // the master's file name, as TableNames lists it (cp1251)
    bool CascadeUpdate = false;       // a changed master key changes the details' too
    bool CascadeDelete = false;       // a deleted master takes its details along
};

struct IndexDef {
    std::string Name;          // cp1251; empty for a Paradox primary key
    std::string Fields;        // field names joined by ";" (cp1251); empty for an expression
    std::uint8_t Options = 0;  // IndexOption bits (model/records.h)
    // The key expression of an expression index, as stored; beside Fields, the key that
    // upper-cased them.
    std::string Expression;
};

// One open table with a cursor over its records.
class SourceTable {
  public:
    virtual ~SourceTable() = default;

    virtual const std::vector<FieldDef>& Fields() const = 0;
    virtual const std::vector<IndexDef>& Indexes() const = 0;
    // The master/detail rules whose detail is this table.
    virtual const std::vector<RelationDef>& Relations() const;
    // The number of records as the table reports it (live records for formats that know it).
    virtual std::int64_t RecordCount() const = 0;
    int FieldCount() const { return static_cast<int>(Fields().size()); }
    // iconv name of the code page the table's text is decoded from ("CP1251", "CP866", ...).
    virtual std::string CodePage() const = 0;

    // Cursor: every live record once, in the table's own order. Damaged data raises
    // SourceError naming the file.
    virtual void First() = 0;
    virtual void Next() = 0;
    virtual bool Eof() const = 0;
    // From the next First on, the cursor goes over the `part`-th (from 0) of `parts` runs of
    // the records of about equal size, in their order, so that tables opened apart read a
    // table's parts at once. (0, 1) is every record again. False, with the cursor left over
    // every record, for a table that cannot be read in parts.
    virtual bool ReadPart(int /*part*/, int /*parts*/) { return false; }

    // Fields of the current record by 0-based position.
    virtual Value GetValue(int field) const = 0;
    virtual bool IsNull(int field) const { return GetValue(field).IsNull(); }
    // The stored content of a binary field (bytes, blob, memo, picture, OLE) exactly as kept,
    // memo text in the table's code page. Raises for a value that cannot be read.
    virtual std::string Binary(int field) const;
    // The value as text (see FormatValue); empty for NULL.
    std::string AsText(int field) const { return FormatValue(GetValue(field)); }
    // The value as a date-time (days from 30 December 1899); 0 for NULL or a non-date.
    double AsDateTime(int field) const;
    std::uint8_t Type(int field) const { return Fields().at(static_cast<std::size_t>(field)).Type; }

    // What the reader noticed about the table so far (on opening, and while reading).
    virtual std::vector<SourceWarning> Warnings() const { return warnings_; }
    // Adds a warning; control characters in its text are escaped as in SourceError.
    void AddWarning(SourceWarning warning);
    // The memo file the table needs but lacks, if any.
    virtual std::optional<MissingMemoFile> MissingMemo() const { return std::nullopt; }
    // With true, the fields of a missing memo file read as NULL (each such value counted in
    // LostMemoValues) instead of failing their record. Off by default: nothing is silently NULL.
    virtual void SetMissingMemosNull(bool /*on*/) {}
    virtual std::int64_t LostMemoValues() const { return 0; }

  protected:
    // A field name (cp1251) of the table `label` with its control characters replaced, noted
    // with a warning when there were any.
    std::string CleanFieldName(const std::string& label, const std::string& name);

  private:
    std::vector<SourceWarning> warnings_;
};

struct OpenOptions {
    // iconv name of a code page that overrides what the tables' headers say; empty: trust them.
    std::string codepage;
    // Overrides for single tables: the table's name as TableNames gives it, upper-cased
    // (Latin letters), to an iconv name. A table named here ignores `codepage`.
    std::map<std::string, std::string> table_codepages;
};

// Where the tables are: an alias (resolved through the aliases file) or a directory.
struct SourceId {
    enum class Kind { Alias, Directory };
    Kind kind = Kind::Directory;
    std::string name;  // alias name or directory path, UTF-8
    // Code pages the user chose for this source; they win over the engine's own options.
    OpenOptions codepages = {};
};

// What names one source apart from every other: "alias:" + the alias, or "dir:" + the
// directory made absolute and plain (no "." or "..", no trailing separator).
std::string SourceKey(const SourceId& source);

class SourceEngine {
  public:
    virtual ~SourceEngine() = default;
    // Known alias names, sorted.
    virtual std::vector<std::string> AliasNames() const = 0;
    // Table names of the source with their extensions, without auxiliary files. cp1251.
    virtual std::vector<std::string> TableNames(const SourceId& source) const = 0;
    // Opens the named table (a name TableNames gave) of the source.
    virtual std::unique_ptr<SourceTable> OpenTable(const SourceId& source,
                                                   std::string_view table_name) const = 0;
    // The folder that holds the source's files, whether a directory or an alias names it;
    // empty when the source has none or it cannot be told.
    virtual std::filesystem::path Folder(const SourceId& source) const {
        return source.kind == SourceId::Kind::Directory ? std::filesystem::path(source.name)
                                                        : std::filesystem::path();
    }
};

}  // namespace dorvask::source
