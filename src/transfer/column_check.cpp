#include "transfer/column_check.h"

#include <algorithm>

#include "model/text.h"
#include "model/types.h"

namespace dorvask {

namespace {

// The kinds of value a column's type takes, as far as a field's fitting goes.
enum class ValueKind { Text, Bytes, Number, Date, Time, Stamp, Boolean, Other };

ValueKind ColumnKind(const dest::DestinationColumn& c) {
    switch (c.type) {
        case 14:
        case 37:
            return ValueKind::Text;
        case 261:
            return c.sub_type == 1 ? ValueKind::Text : ValueKind::Bytes;
        case 7:
        case 8:
        case 10:
        case 16:
        case 26:
        case 27:
            return ValueKind::Number;
        case 12:
            return ValueKind::Date;
        case 13:
            return ValueKind::Time;
        case 35:
            return ValueKind::Stamp;
        case 23:
            return ValueKind::Boolean;
        default:
            return ValueKind::Other;
    }
}

std::string ColumnTypeName(const dest::DestinationColumn& c) {
    switch (c.type) {
        case 7:
        case 8:
        case 16:
            if (c.scale < 0) return "NUMERIC";
            return c.type == 7 ? "SMALLINT" : c.type == 8 ? "INTEGER" : "BIGINT";
        case 10:
            return "FLOAT";
        case 27:
            return "DOUBLE PRECISION";
        case 12:
            return "DATE";
        case 13:
            return "TIME";
        case 35:
            return "TIMESTAMP";
        case 14:
            return "CHAR";
        case 37:
            return "VARCHAR";
        case 261:
            return c.sub_type == 1 ? "BLOB SUB_TYPE TEXT" : "BLOB";
        case 23:
            return "BOOLEAN";
        default:
            return "type " + std::to_string(c.type);
    }
}

// Whether a column of that kind takes values of the field type at all: the server turns text
// into anything and anything into text, value by value, and a value that does not fit fails
// its row with the reason. No value of a number fits a date, nor a date a number.
bool Takes(ValueKind column, std::uint8_t field_type) {
    if (column == ValueKind::Other || column == ValueKind::Text) return true;
    switch (field_type) {
        case ftString:
        case ftMemo:
        case ftFmtMemo:
        case ftUnknown:
            return true;
        case ftSmallint:
        case ftInteger:
        case ftWord:
        case ftFloat:
        case ftCurrency:
        case ftBCD:
        case ftAutoInc:
            return column == ValueKind::Number;
        case ftBoolean:
            return column == ValueKind::Number || column == ValueKind::Boolean;
        case ftDate:
            return column == ValueKind::Date || column == ValueKind::Stamp;
        case ftTime:
            return column == ValueKind::Time;
        case ftDateTime:
            return column == ValueKind::Stamp || column == ValueKind::Date;
        default:
            return column == ValueKind::Bytes;
    }
}

// A name as the database compares unquoted names: Latin and Cyrillic letters upper-cased
// (cp1251).
std::string Folded(std::string name) {
    for (char& c : name) {
        const auto b = static_cast<unsigned char>(c);
        if (b >= 'a' && b <= 'z') c = static_cast<char>(b - 32);
        if (b >= 0xE0) c = static_cast<char>(b - 0x20);
        if (b == 0xB8) c = static_cast<char>(0xA8);
    }
    return name;
}

}  // namespace

std::string ColumnMismatch(const std::vector<dest::DestinationColumn>& columns,
                           const TFieldDataList& fields, std::int32_t t) {
    if (columns.empty()) return {};
    std::vector<std::string> names;
    for (const dest::DestinationColumn& c : columns)
        names.push_back(Folded(text::Utf8ToCp1251(c.name)));
    std::string out;
    auto differs = [&out](const std::string& what) { out += (out.empty() ? "" : "; ") + what; };
    std::size_t next = 0;
    for (const TFieldData& f : fields) {
        if (f.TableIndex != t) continue;
        const std::string name = Folded(f.NewName.str());
        const auto found = std::find(names.begin(), names.end(), name);
        // A field of no destination type that the table lacks is left out of the copy too.
        if (ColumnTypeFromField(f).TypeCode == tcUnknown && found == names.end()) continue;
        const std::size_t at = next++;
        const std::string shown = text::Cp1251ToUtf8(f.NewName.str());
        if (found == names.end()) {
            differs("no column " + shown);
            continue;
        }
        if (found != names.begin() + static_cast<std::ptrdiff_t>(at)) {
            differs(shown + " is column " + std::to_string(found - names.begin() + 1) +
                    ", the copy fills column " + std::to_string(at + 1) + " with it");
            continue;
        }
        const dest::DestinationColumn& column = columns[at];
        if (!Takes(ColumnKind(column), f.FieldType)) {
            differs(column.name + " is " + ColumnTypeName(column) + ", which cannot take the " +
                    std::string(FieldTypeName(f.FieldType)) + " field " + shown);
        }
    }
    return out;
}

std::string OtherColumnsMessage(const std::string& table, const std::string& mismatch,
                                const std::string& source) {
    return table + " exists with other columns: " + mismatch +
           "; its rows are untouched and no record of " + source + " was copied into it";
}

}  // namespace dorvask
