#pragma once
// The SQL type catalogue and the source field types, with the conversions between them.

#include <cstdint>
#include <string>
#include <string_view>

#include "model/records.h"

namespace dorvask {

// Source field types, stored in records as their ordinal.
enum TFieldType : std::uint8_t {
    ftUnknown = 0,
    ftString,
    ftSmallint,
    ftInteger,
    ftWord,
    ftBoolean,
    ftFloat,
    ftCurrency,
    ftBCD,
    ftDate,
    ftTime,
    ftDateTime,
    ftBytes,
    ftVarBytes,
    ftAutoInc,
    ftBlob,
    ftMemo,
    ftGraphic,
    ftFmtMemo,
    ftParadoxOle,
    ftDBaseOle,
    ftTypedBinary,
    ftCursor,
};
inline constexpr int kFieldTypeCount = 23;

// SQL type catalogue codes.
enum TypeCode : std::uint8_t {
    tcUnknown = 0,
    tcSmallint,
    tcInteger,
    tcFloat,
    tcDouble,
    tcDate,
    tcTime,
    tcChar,
    tcNumeric,
    tcDecimal,
    tcTimestamp,
    tcVarchar,
    tcBlob,
    tcBlobText,
    tcBlobBinary,
    tcBigint,  // beyond the classic catalogue: the server's 64-bit whole number
};
inline constexpr int kTypeCodeCount = 16;

// "UNKNOWN" ... "BLOB SUB_TYPE 2", "BIGINT"; codes above 15 give "UNKNOWN".
std::string_view TypeName(int code);
// "ftUnknown" ... "ftCursor"; ordinals above 22 give "ftUnknown".
std::string_view FieldTypeName(int ordinal);
// The ordinal of a name such as "ftString"; -1 when it is no field type name.
int FieldTypeFromName(std::string_view name);

// True for the binary source types (bytes, blobs, memos, pictures, OLE).
bool IsBinaryFieldType(int ordinal);

// The code of an accepted type name: the classic ones, "BIGINT", and "DATETIME (TIMESTAMP)",
// as the type list shows the alias DATETIME. 0 for any other text.
std::uint8_t TypeCodeFromName(std::string_view name);
std::uint8_t TypeCodeFromServerType(std::int16_t server_type);
std::uint8_t FieldTypeFromTypeCode(int code);

// The most decimal places an exact number type is given for a BCD or money field; a field
// with more gets DOUBLE PRECISION (see ColumnTypeFromField).
inline constexpr int kMostExactPlaces = 8;

// The most digits an exact number type keeps, and the most decimal places a money value
// stored as a binary fraction is given: past them the fraction is the float's noise.
inline constexpr int kMostExactDigits = 18;
inline constexpr int kMostMoneyPlaces = 4;
// The most significant digits a double gives back as they were.
inline constexpr int kDoubleDigits = 15;

// Widens a derived money or BCD type (as ColumnTypeFromField or DomainTypeFromFieldType left
// it) just enough for the values `field` was read to hold (ValueWhole, ValuePlaces): to 18
// digits when the integer part needs it, to the places the values carry (at most 4 for
// money, at most 18 digits in all); a double that would lose digits becomes an exact number.
// A field whose values fit, or whose values were not read, keeps its type.
void WidenForValues(TDomainData& type, const TFieldData& field);

// The column type of a field declared without a domain. A BCD or money field's Size is its
// decimal places: up to 2 it gets the classic NUMERIC(10,2) / DECIMAL(10,2), up to 8
// NUMERIC(18,places), beyond that DOUBLE PRECISION, so that no value is rounded; widened for
// the values read (WidenForValues).
TDomainData ColumnTypeFromField(const TFieldData& field);
// Sets TypeCode from FieldType and adjusts Size and Scale, for a derived domain: as
// ColumnTypeFromField, but DECIMAL(9,2) and DECIMAL(18,places) for BCD and money fields.
void DomainTypeFromFieldType(TDomainData& domain);
// True when a derived domain, as DomainTypeFromFieldType left it, is DOUBLE PRECISION: a float,
// or a BCD or money field with more places than an exact number is given for.
bool IsDoubleDomain(const TDomainData& domain);

// The SQL text of the type, such as "CHAR ( 10)" or "NUMERIC ( 10, 2 ) NOT NULL".
std::string TypeText(const TDomainData& domain);

}  // namespace dorvask
