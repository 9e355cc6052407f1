#pragma once
// The header of a Paradox data file (.DB) or secondary index file (.Xnn, .XGn): everything
// before the first data block.

#include <cstdint>
#include <string>
#include <vector>

namespace dorvask::source::paradox {

struct PxFieldInfo {
    std::uint8_t code = 0;      // FieldCode
    std::uint8_t declared = 0;  // the size byte as stored (decimals for BCD)
    std::size_t offset = 0;     // position in the record
    std::size_t stored = 0;     // bytes in the record
    std::string name;           // in the table's code page
};

struct PxHeader {
    std::size_t record_size = 0;
    std::size_t header_size = 0;
    std::uint8_t file_type = 0;
    std::size_t block_size = 0;
    std::int64_t record_count = 0;
    std::uint16_t first_block = 0;
    std::uint16_t last_block = 0;  // the chain's end, for mending a broken chain from there
    int version = 0;
    int key_fields = 0;
    std::uint8_t index_field = 0;  // .Xnn: the data file's field the index is on (1-based)
    std::uint8_t index_flags = 0;  // .Xnn/.XGn: byte 0x55 (case, descending, unique bits)
    std::uint32_t encryption = 0;  // 0 when not encrypted
    int codepage = 0;              // 0 when the header has none (3.x tables)
    std::vector<PxFieldInfo> fields;
    // What follows the field names: field numbers, the sort order name and (composite
    // indexes) the index name. Read when present; empty otherwise.
    std::vector<int> field_numbers;
    std::string sort_order;
    std::string index_name;
    // Damage that costs no record, read past: each is one warning of the table.
    std::vector<std::string> faults;
};

// Parses a header from the first bytes of a file (at least the whole header when the file is
// long enough). `file_size` is the size of the whole file. Raises SourceError naming `file`
// for anything a Paradox program could not have written.
PxHeader ParseHeader(const std::string& head, std::uint64_t file_size, const std::string& file);

// How many bytes of a file ParseHeader needs, judged from its first 0x58 bytes (or fewer when
// the file is shorter; the parser then reports the truncation).
std::size_t HeaderBytesWanted(const std::string& first_bytes);

class PxFile;
// Reads and parses the header of an open file.
PxHeader ReadHeader(PxFile& file);

}  // namespace dorvask::source::paradox
