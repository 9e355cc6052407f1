#include "model/types.h"

#include <algorithm>
#include <array>
#include <utility>

#include "model/text.h"

namespace dorvask {

namespace {

constexpr std::array<std::string_view, kTypeCodeCount> kTypeNames = {
    "UNKNOWN",   "SMALLINT", "INTEGER", "FLOAT",           "DOUBLE",
    "DATE",      "TIME",     "CHAR",    "NUMERIC",         "DECIMAL",
    "TIMESTAMP", "VARCHAR",  "BLOB",    "BLOB SUB_TYPE 1", "BLOB SUB_TYPE 2",
    "BIGINT",
};

constexpr std::array<std::string_view, kFieldTypeCount> kFieldTypeNames = {
    "ftUnknown", "ftString",     "ftSmallint", "ftInteger",     "ftWord",   "ftBoolean",
    "ftFloat",   "ftCurrency",   "ftBCD",      "ftDate",        "ftTime",   "ftDateTime",
    "ftBytes",   "ftVarBytes",   "ftAutoInc",  "ftBlob",        "ftMemo",   "ftGraphic",
    "ftFmtMemo", "ftParadoxOle", "ftDBaseOle", "ftTypedBinary", "ftCursor",
};

// Accepted input names, searched in this order.
constexpr std::array<std::pair<std::string_view, std::uint8_t>, 20> kAcceptedNames = {{
    {"BIGINT", tcBigint},
    {"BLOB", tcBlob},
    {"BLOB SUB_TYPE 1", tcBlobText},
    {"BLOB SUB_TYPE 2", tcBlobBinary},
    {"CHAR", tcChar},
    {"CHARACTER", tcChar},
    {"CHARACTER VARYING", tcVarchar},
    {"DATE", tcDate},
    {"DATETIME", tcTimestamp},
    {"DATETIME (TIMESTAMP)", tcTimestamp},
    {"DECIMAL", tcDecimal},
    {"DOUBLE", tcDouble},
    {"DOUBLE PRECISION", tcDouble},
    {"FLOAT", tcFloat},
    {"INTEGER", tcInteger},
    {"NUMERIC", tcNumeric},
    {"SMALLINT", tcSmallint},
    {"TIME", tcTime},
    {"TIMESTAMP", tcTimestamp},
    {"VARCHAR", tcVarchar},
}};

// The type of an exact number with `places` decimal places (a BCD field's size, a money
// field's when its format keeps more than cents). Up to 2 places the classic money types
// serve; up to 8, 18 digits with those places still leave ten for the integer part; beyond
// that no 18-digit number holds both, and a double keeps what such a field's values hold.
std::uint8_t ExactNumberCode(int places, bool for_domain, std::uint8_t column_code,
                             std::uint16_t& size, std::uint16_t& scale) {
    if (places <= 2) {
        size = for_domain ? 9 : 10;
        scale = 2;
        return for_domain ? std::uint8_t{tcDecimal} : column_code;
    }
    if (places <= kMostExactPlaces) {
        size = 18;
        scale = static_cast<std::uint16_t>(places);
        return for_domain ? std::uint8_t{tcDecimal} : column_code;
    }
    // The places stay in the scale, which a double's type text ignores: the domain is told
    // apart from the exact ones (IsDoubleDomain).
    size = 0;
    scale = static_cast<std::uint16_t>(places);
    return tcDouble;
}

// The type code a source field type maps to; money types differ between columns and domains.
std::uint8_t CodeForFieldType(const TDomainData& d, bool for_domain, std::uint16_t& size,
                              std::uint16_t& scale) {
    switch (d.FieldType) {
        case ftString:
            return d.Size <= 20 ? tcChar : tcVarchar;
        case ftSmallint:
            return tcSmallint;
        case ftInteger:
        case ftWord:
        case ftAutoInc:
            return tcInteger;
        case ftBoolean:
            size = 1;
            return tcChar;
        case ftFloat:
            return tcDouble;
        case ftCurrency:
            return ExactNumberCode(d.Size, for_domain, tcDecimal, size, scale);
        case ftBCD:
            return ExactNumberCode(d.Size, for_domain, tcNumeric, size, scale);
        case ftDate:
            return tcDate;
        case ftTime:
            return tcTime;
        case ftDateTime:
            return tcTimestamp;
        case ftBytes:
        case ftVarBytes:
        case ftBlob:
        case ftGraphic:
        case ftParadoxOle:
        case ftDBaseOle:
        case ftTypedBinary:
            return tcBlob;
        case ftMemo:
        case ftFmtMemo:
            return tcBlobText;
        default:
            return tcUnknown;
    }
}

// WidenForValues, with the code an exact type gets: NUMERIC for a BCD column, else DECIMAL.
void Widen(TDomainData& d, const TFieldData& f, std::uint8_t exact_code) {
    if (f.ValueWhole < 0 || (f.FieldType != ftCurrency && f.FieldType != ftBCD)) return;
    const int whole = f.ValueWhole, places = std::max<int>(f.ValuePlaces, 0);
    if (whole > kMostExactDigits) {
        // No exact number holds the integer part: the double nearest to each value.
        d.TypeCode = tcDouble;
        d.Size = 0;
        d.Scale = static_cast<std::uint16_t>(kMostExactDigits);
        return;
    }
    if (d.TypeCode == tcDouble) {
        if (f.ValueDigits <= kDoubleDigits) return;  // a double gives every value back
        d.TypeCode = exact_code;
        d.Size = static_cast<std::uint16_t>(kMostExactDigits);
        d.Scale = static_cast<std::uint16_t>(std::min(places, kMostExactDigits - whole));
        return;
    }
    if (d.TypeCode != tcNumeric && d.TypeCode != tcDecimal) return;
    const int most_places =
        f.FieldType == ftCurrency ? std::max<int>(d.Scale, kMostMoneyPlaces) : kMostExactDigits;
    int scale = std::max<int>(d.Scale, std::min(places, most_places));
    int precision = d.Size > 0 ? d.Size : 9;
    if (whole + scale > precision) precision = kMostExactDigits;
    // Past 18 digits the places give way to the integer part, which no value may lose.
    scale = std::min(scale, kMostExactDigits - whole);
    if (precision == d.Size && scale == d.Scale) return;
    d.Size = static_cast<std::uint16_t>(precision);
    d.Scale = static_cast<std::uint16_t>(scale);
}

}  // namespace

std::string_view TypeName(int code) {
    return code >= 0 && code < kTypeCodeCount ? kTypeNames[static_cast<std::size_t>(code)]
                                              : kTypeNames[0];
}

std::string_view FieldTypeName(int ordinal) {
    return ordinal >= 0 && ordinal < kFieldTypeCount
               ? kFieldTypeNames[static_cast<std::size_t>(ordinal)]
               : kFieldTypeNames[0];
}

int FieldTypeFromName(std::string_view name) {
    for (std::size_t i = 0; i < kFieldTypeNames.size(); ++i) {
        if (kFieldTypeNames[i] == name) return static_cast<int>(i);
    }
    return -1;
}

bool IsBinaryFieldType(int ordinal) {
    return ordinal == ftBytes || ordinal == ftVarBytes ||
           (ordinal >= ftBlob && ordinal <= ftTypedBinary);
}

std::uint8_t TypeCodeFromName(std::string_view name) {
    std::string key = text::UpperLatin(text::TrimBlanks(name.substr(0, kSqlNameCapacity)));
    for (const auto& [accepted, code] : kAcceptedNames) {
        if (accepted == key) return code;
    }
    return tcUnknown;
}

std::uint8_t TypeCodeFromServerType(std::int16_t server_type) {
    switch (server_type) {
        case 7:
            return tcSmallint;
        case 8:
            return tcInteger;
        case 10:
            return tcFloat;
        case 11:
        case 27:
            return tcDouble;
        case 12:
            return tcDate;
        case 13:
            return tcTime;
        case 14:
        case 40:
            return tcChar;
        case 16:
            return tcNumeric;
        case 35:
            return tcTimestamp;
        case 37:
            return tcVarchar;
        case 261:
            return tcBlob;
        default:
            return tcUnknown;
    }
}

std::uint8_t FieldTypeFromTypeCode(int code) {
    switch (code) {
        case tcSmallint:
            return ftSmallint;
        case tcInteger:
            return ftInteger;
        case tcFloat:
        case tcDouble:
            return ftFloat;
        case tcDate:
            return ftDate;
        case tcTime:
            return ftTime;
        case tcChar:
        case tcVarchar:
            return ftString;
        case tcNumeric:
        case tcDecimal:
            return ftCurrency;
        case tcTimestamp:
            return ftDateTime;
        case tcBlob:
        case tcBlobBinary:
            return ftBlob;
        case tcBlobText:
            return ftMemo;
        default:
            return ftUnknown;
    }
}

TDomainData ColumnTypeFromField(const TFieldData& field) {
    TDomainData d;
    d.Size = field.Size;
    d.Scale = field.Scale;
    d.NotNull = field.Required;
    d.FieldType = field.FieldType;
    d.TypeCode = CodeForFieldType(d, false, d.Size, d.Scale);
    Widen(d, field, field.FieldType == ftBCD ? tcNumeric : tcDecimal);
    d.FieldType = 0;  // the column type record carries no source type
    return d;
}

void DomainTypeFromFieldType(TDomainData& domain) {
    domain.TypeCode = CodeForFieldType(domain, true, domain.Size, domain.Scale);
}

void WidenForValues(TDomainData& domain, const TFieldData& field) {
    Widen(domain, field, tcDecimal);
}

bool IsDoubleDomain(const TDomainData& d) {
    return d.FieldType == ftFloat || ((d.FieldType == ftBCD || d.FieldType == ftCurrency) &&
                                      d.Size == 0 && d.Scale > kMostExactPlaces);
}

std::string TypeText(const TDomainData& d) {
    // The catalogue calls code 4 "DOUBLE", but the server knows the type only as DOUBLE
    // PRECISION: a statement saying DOUBLE alone is refused.
    std::string out(d.TypeCode == tcDouble ? std::string_view("DOUBLE PRECISION")
                                           : TypeName(d.TypeCode));
    if (d.Size > 0) {
        if (d.TypeCode == tcChar || d.TypeCode == tcVarchar) {
            out += " ( " + std::to_string(d.Size) + ")";
        } else if (d.TypeCode == tcNumeric || d.TypeCode == tcDecimal) {
            out += " ( " + std::to_string(d.Size);
            if (d.Scale > 0) out += ", " + std::to_string(d.Scale);
            out += " )";
        }
    }
    if (d.NotNull) out += " NOT NULL";
    return out;
}

}  // namespace dorvask
