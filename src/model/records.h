#pragma once
// The four record kinds of the structure model. Records refer to one another only by
// position in their lists. A default-constructed record is the all-zero record the steps
// start from.

#include <cstdint>

#include "model/fixed_text.h"
#include "model/position_list.h"

namespace dorvask {

// Capacities of the model's texts, in cp1251 characters.
inline constexpr std::size_t kSqlNameCapacity = 31;
inline constexpr std::size_t kSourceTableNameCapacity = 127;

using SqlName = FixedText<kSqlNameCapacity>;

// Option bits of an index.
enum IndexOption : std::uint8_t {
    kIndexPrimary = 1,
    kIndexUnique = 2,
    kIndexDescending = 4,
    kIndexCaseInsensitive = 8,
    kIndexExpression = 16,
};

struct TTableData {
    FixedText<kSourceTableNameCapacity> SourceName;  // as the source lists it, extension included
    SqlName NewName;                                 // the destination table name
    bool Use = false;                                // selected for migration
};

struct TFieldData {
    std::int32_t TableIndex = 0;   // position of the owning table in Tables
    std::int32_t FieldNo = 0;      // 1-based position in the source table
    std::int32_t DomainIndex = 0;  // position in Domains, -1 for none
    SqlName NewName;
    SqlName SourceName;
    std::uint8_t FieldType = 0;  // TFieldType ordinal
    std::uint16_t Size = 0;
    std::uint16_t Scale = 0;
    bool InPrimaryKey = false;
    bool Required = false;
    bool Checked = false;
};

struct TIndexData {
    std::int32_t TableIndex = 0;
    std::int32_t IndexNo = 0;  // 1-based position in the source table
    SqlName Name;
    PositionList FieldList;    // positions in Fields, in key order
    std::uint8_t Options = 0;  // IndexOption bits
    bool Checked = false;
};

struct TDomainData {
    SqlName Name;
    std::uint8_t TypeCode = 0;   // SQL type catalogue code 0..14
    std::uint8_t FieldType = 0;  // TFieldType ordinal it stands for
    std::uint16_t Size = 0;
    std::uint16_t Scale = 0;
    bool NotNull = false;
    bool Checked = false;
    bool Existing = false;   // read from the destination database
    PositionList FieldList;  // positions in Fields of the member fields
};

}  // namespace dorvask
