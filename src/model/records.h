#pragma once
// The four record kinds of the structure model. Records refer to one another only by
// position in their lists. A default-constructed record is the all-zero record the steps
// start from.

#include <cstdint>
#include <string>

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
    // Size and Scale as the source gave them, so that a size typed on the Fields page is told
    // from a source whose field has changed since.
    std::uint16_t SourceSize = 0;
    std::uint16_t SourceScale = 0;
    bool InPrimaryKey = false;
    bool Required = false;
    bool Checked = false;

    // The rules the source keeps beside the field's data (cp1251). Default is an SQL
    // literal; Check a condition on the field with VALUE standing for it, as a domain's check
    // is written ("VALUE >= 1 AND VALUE <= 100"); Caption becomes the column's comment;
    // Unmapped names what has no SQL form (a picture, a lookup table, a rule that compares
    // more than the field with constants) and is only reported. Empty: none.
    std::string Default;
    std::string Check;
    std::string Caption;
    std::string Unmapped;
    // Names of the objects that carry the rules (NameDataRules): the check constraint, and for
    // an autoincrement field the generator and the trigger that numbers new rows.
    SqlName CheckName;
    SqlName Generator;
    SqlName Trigger;

    // The widest number the field holds, as its values were read before the structure was
    // decided (-1: not read). A derived money or BCD type is widened to hold it.
    std::int16_t ValueWhole = -1;   // digits before the point
    std::int16_t ValuePlaces = -1;  // decimal places, trailing zeros not counted
    std::int16_t ValueDigits = -1;  // significant digits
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

// Referential actions of a master/detail rule.
enum ReferentialAction : std::uint8_t {
    kRestrict = 0,  // a master row with detail rows keeps its key and stays
    kCascade = 1,   // the detail rows follow their master's new key or go with it
};

// A master/detail rule the source keeps: a foreign key of the detail table to the master
// table's primary key.
struct TRelationData {
    std::int32_t TableIndex = 0;                      // the detail table's position in Tables
    PositionList FieldList;                           // the detail's key fields, in key order
    FixedText<kSourceTableNameCapacity> MasterTable;  // the master's source name, as listed
    SqlName Name;                                     // the constraint's name (NameDataRules)
    std::uint8_t UpdateRule = kRestrict;
    std::uint8_t DeleteRule = kRestrict;
};

}  // namespace dorvask
