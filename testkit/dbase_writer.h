#pragma once
// A small writer of dBase and FoxPro tables for tests that need what the shared fixtures lack:
// deleted records, memo files in each block format, Visual FoxPro null flags and variable
// fields, chosen code pages, and production index files (.MDX, .CDX) with given tags.
//
// Values are given as stored: the text of C, N, F, D ("20240301") and L fields, the raw bytes
// of binary types (see the helpers below). A memo field's value is the memo itself; it goes
// to the memo file and the record keeps its block number. nullopt is NULL: blanks in dBase,
// a set null flag in a nullable Visual FoxPro field.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace dorvask::testkit {

struct DbfFieldSpec {
    std::string name;  // as stored, in the table's code page
    char type = 'C';
    int length = 10;
    int decimals = 0;
    std::uint8_t flags = 0;  // Visual FoxPro: 0x02 nullable, 0x04 binary, 0x0C autoincrement
};

struct DbfTableSpec {
    std::uint8_t version = 0x03;  // 0x03/0x83 dBase III, 0x8B dBase IV, 0xF5 FoxPro, 0x30 VFP
    std::uint8_t language_driver = 0;
    std::uint8_t table_flags = 0;  // 0x01: a production index exists
    std::vector<DbfFieldSpec> fields;
    std::string driver_name = {};  // dBase 7 (0x04, 0x8C): the language driver's name
    std::string backlink = {};     // Visual FoxPro: the database container the table is in
};

using DbfValues = std::vector<std::optional<std::string>>;

class DbfWriter {
  public:
    explicit DbfWriter(DbfTableSpec spec);

    void Add(DbfValues values, bool deleted = false);
    // Writes the table and, when it has memo fields, its .DBT or .FPT beside it (same stem,
    // lower-case extension when the table's is). Returns the table's path.
    std::filesystem::path Write(const std::filesystem::path& dbf) const;

    std::string TableBytes() const;
    std::string MemoBytes() const;

  private:
    struct Row {
        DbfValues values;
        bool deleted;
    };
    DbfTableSpec spec_;
    std::vector<Row> rows_;
};

// Stored forms of binary values.
std::string Int32LE(std::int32_t v);
std::string Int64LE(std::int64_t v);
std::string DoubleLE(double v);
// Visual FoxPro T: Julian day and milliseconds of the day.
std::string FoxDateTime(std::int32_t julian_day, std::int32_t msec);
// dBase 7 I, + and O: big-endian with the sign bit flipped (a negative double inverted).
std::string Dbase7Long(std::int32_t v);
std::string Dbase7Double(double v);
// dBase 7 @: milliseconds from the day before 1 January of year 1, a plain big-endian double.
std::string Dbase7Timestamp(int year, int month, int day, std::int32_t msec);

struct IndexTagSpec {
    std::string name;
    std::string expression;
    bool unique = false;
    bool descending = false;
    std::string filter = {};  // FOR condition
};

// A dBase IV production index holding the tags (without keys).
void WriteMdx(const std::filesystem::path& file, const std::vector<IndexTagSpec>& tags);
// A FoxPro compound index holding the tags (without keys). The tag directory is split into
// leaves of at most `tags_per_leaf` names under an interior root when there are more.
void WriteCdx(const std::filesystem::path& file, const std::vector<IndexTagSpec>& tags,
              std::size_t tags_per_leaf = 100);

}  // namespace dorvask::testkit
