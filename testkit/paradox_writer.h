#pragma once
// A small writer of Paradox 4.x to 7.x tables for tests and benchmarks: a .DB file with the
// common field types, a .MB file for blobs that do not fit their leader, and the headers of
// secondary index (.Xnn, .XGn) and validity (.VAL) files. It writes exactly the property a
// test needs: block size, records per block, blocks stored out of order, unchained free
// blocks, stale bytes after a block's last record, and the cipher of password-protected
// tables. Writes one record at a time, so a large table costs little memory.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace dorvask::testkit {

struct PxFieldSpec {
    std::string name;   // in the table's code page
    std::uint8_t code;  // Paradox field type code (source/paradox/px_format.h)
    int size = 0;       // alpha and bytes length, blob leader bytes, BCD decimal places
};

// A value as the table stores it; text in the table's code page.
struct PxCell {
    enum class Kind { Null, Int, Real, Bytes, Bool, Decimal };
    Kind kind = Kind::Null;
    std::int64_t integer = 0;
    double real = 0;
    std::string bytes;  // text, bytes and blobs; the digits of a decimal ("-12.50")

    static PxCell Null() { return {}; }
    static PxCell Int(std::int64_t v) { return {Kind::Int, v, 0, {}}; }
    static PxCell Real(double v) { return {Kind::Real, 0, v, {}}; }
    static PxCell Text(std::string v) { return {Kind::Bytes, 0, 0, std::move(v)}; }
    static PxCell Bool(bool v) { return {Kind::Bool, v ? 1 : 0, 0, {}}; }
    static PxCell Decimal(std::string digits) { return {Kind::Decimal, 0, 0, std::move(digits)}; }
    // Paradox's own numbers for dates (day 1 is 1 January of year 1), times and timestamps.
    static PxCell Date(int year, int month, int day);
    static PxCell Time(int hour, int minute, int second, int msec = 0);
    static PxCell Stamp(int year, int month, int day, int hour, int minute, int second,
                        int msec = 0);
};

struct PxTableSpec {
    std::vector<PxFieldSpec> fields;
    int key_fields = 0;  // the first n fields form the primary key
    int version = 12;    // file version id, 5 (4.x) to 12 (7.x)
    int block_kib = 2;   // data block size in KiB
    int codepage = 1252;
    std::string sort_order = "ascii";
    std::uint32_t encryption = 0;  // cipher key of a password-protected table; 0 for none
    int records_per_block = 0;     // 0: as many as a block holds
    bool reverse_blocks = false;   // store the blocks in reverse order, chained in record order
    int free_blocks = 0;           // unchained blocks full of stale records, before the data
    int stale_byte = 0;            // fills a block's room after its last record
    std::string table_name = "table.db";  // the name kept in the header
};

class ParadoxWriter {
  public:
    ParadoxWriter(const std::filesystem::path& db_file, PxTableSpec spec);
    ~ParadoxWriter();
    ParadoxWriter(const ParadoxWriter&) = delete;
    ParadoxWriter& operator=(const ParadoxWriter&) = delete;

    void Add(const std::vector<PxCell>& record);
    // Writes the header and closes the files; the destructor does it when not called.
    void Finish();

  private:
    struct State;
    std::unique_ptr<State> s_;
};

void WriteParadoxTable(const std::filesystem::path& db_file, const PxTableSpec& spec,
                       const std::vector<std::vector<PxCell>>& records);

// The header of a secondary index file without index records: what a reader takes the index
// definition from. `fields` are 1-based field numbers of the table.
struct PxIndexSpec {
    std::vector<int> fields;
    bool composite = false;  // an .XGn file with a name; else an .Xnn file on one field
    std::string name;        // the name of a composite index
    std::uint8_t flags =
        0;  // header byte 0x55: 0x01 case-insensitive, 0x10 descending, 0x20 unique
};
void WriteParadoxIndex(const std::filesystem::path& file, const PxTableSpec& table,
                       const PxIndexSpec& index);

// The bytes a record keeps for a value of the field (a blob field's value excepted).
std::string PxStoredValue(const PxFieldSpec& field, const PxCell& value);

// A .VAL file with validity checks of fields (0-based positions) and referential integrity
// rules whose detail the table is.
struct PxCheckSpec {
    int field = 0;
    bool required = false;
    std::string picture;            // empty for none
    std::string default_value;      // the stored bytes of a default value (PxStoredValue)
    std::string minimum = {};       // the stored bytes of the least value allowed
    std::string maximum = {};       // the stored bytes of the greatest value allowed
    std::string lookup_table = {};  // the lookup table's file name
};
struct PxRelationSpec {
    std::string name;
    std::vector<int> fields;  // the detail's key fields, 1-based field numbers
    std::string master;       // the master table's file name ("CUSTOMER.DB")
    std::vector<int> master_fields;
    bool cascade_update = true;  // else prohibit
};
void WriteParadoxValidity(const std::filesystem::path& file, const PxTableSpec& table,
                          const std::vector<PxCheckSpec>& checks,
                          const std::vector<PxRelationSpec>& relations = {});

}  // namespace dorvask::testkit
