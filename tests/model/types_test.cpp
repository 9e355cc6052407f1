#include "model/types.h"

#include <gtest/gtest.h>

namespace dorvask {
namespace {

TEST(Types, TypeCodeFromName) {
    struct Case {
        const char* name;
        int code;
    } cases[] = {
        {"  double precision \t", 4},
        {"DATETIME", 10},
        {"DATETIME (TIMESTAMP)", 10},  // the alias as the type list shows it
        {"bigint", 15},
        {"CHARACTER VARYING", 11},
        {"blob sub_type 1", 13},
        {"Character", 7},
        {"VARCHAR", 11},
        {"UNKNOWN", 0},
        {"", 0},
        {"VarBytes", 0},
        {"DOUBLEPRECISION", 0},
        // Only the first 31 characters count.
        {"INTEGER                                  X", 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TypeCodeFromName(c.name), c.code) << c.name;
}

TEST(Types, ServerTypeNumbers) {
    struct Case {
        int number, code;
    } cases[] = {{7, 1},  {8, 2},   {10, 3},  {11, 4}, {12, 5},   {13, 6}, {14, 7},  {16, 8},
                 {27, 4}, {35, 10}, {37, 11}, {40, 7}, {261, 12}, {9, 0},  {100, 0}, {-1, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(TypeCodeFromServerType(static_cast<std::int16_t>(c.number)), c.code) << c.number;
    }
}

TEST(Types, FieldTypeFromTypeCode) {
    const int expected[] = {ftUnknown,  ftSmallint, ftInteger, ftFloat,    ftFloat,
                            ftDate,     ftTime,     ftString,  ftCurrency, ftCurrency,
                            ftDateTime, ftString,   ftBlob,    ftMemo,     ftBlob};
    for (int code = 0; code < 15; ++code)
        EXPECT_EQ(FieldTypeFromTypeCode(code), expected[code]) << code;
    EXPECT_EQ(FieldTypeFromTypeCode(15), ftUnknown);
}

TEST(Types, NamesOfCodesAndFieldTypes) {
    EXPECT_EQ(TypeName(13), "BLOB SUB_TYPE 1");
    EXPECT_EQ(TypeName(tcBigint), "BIGINT");
    EXPECT_EQ(TypeName(99), "UNKNOWN");
    EXPECT_EQ(FieldTypeName(ftParadoxOle), "ftParadoxOle");
    EXPECT_EQ(FieldTypeName(22), "ftCursor");
    EXPECT_EQ(FieldTypeFromName("ftFmtMemo"), ftFmtMemo);
    EXPECT_EQ(FieldTypeFromName("ftNothing"), -1);
}

// Column type (no domain) and derived-domain type of one source field.
struct Derivation {
    int field_type, size, scale;
    bool required;
    const char* column;
    const char* domain;
};

TEST(Types, ColumnAndDomainTypesOfSourceFields) {
    const Derivation cases[] = {
        {ftString, 20, 0, false, "CHAR ( 20)", "CHAR ( 20)"},
        {ftString, 21, 0, false, "VARCHAR ( 21)", "VARCHAR ( 21)"},
        {ftString, 40, 0, true, "VARCHAR ( 40) NOT NULL", "VARCHAR ( 40) NOT NULL"},
        {ftCurrency, 0, 0, false, "DECIMAL ( 10, 2 )", "DECIMAL ( 9, 2 )"},
        // A money or BCD field's size is its decimal places; the type keeps every one.
        {ftCurrency, 4, 0, false, "DECIMAL ( 18, 4 )", "DECIMAL ( 18, 4 )"},
        {ftBCD, 2, 32, false, "NUMERIC ( 10, 2 )", "DECIMAL ( 9, 2 )"},
        {ftBCD, 0, 32, false, "NUMERIC ( 10, 2 )", "DECIMAL ( 9, 2 )"},
        {ftBCD, 4, 32, false, "NUMERIC ( 18, 4 )", "DECIMAL ( 18, 4 )"},
        {ftBCD, 8, 32, true, "NUMERIC ( 18, 8 ) NOT NULL", "DECIMAL ( 18, 8 ) NOT NULL"},
        {ftBCD, 9, 32, false, "DOUBLE PRECISION", "DOUBLE PRECISION"},
        {ftBoolean, 0, 0, false, "CHAR ( 1)", "CHAR ( 1)"},
        {ftAutoInc, 0, 0, true, "INTEGER NOT NULL", "INTEGER NOT NULL"},
        {ftWord, 0, 0, false, "INTEGER", "INTEGER"},
        {ftFloat, 8, 0, false, "DOUBLE PRECISION", "DOUBLE PRECISION"},
        {ftDateTime, 0, 0, false, "TIMESTAMP", "TIMESTAMP"},
        {ftVarBytes, 10, 0, false, "BLOB", "BLOB"},
        {ftFmtMemo, 240, 0, false, "BLOB SUB_TYPE 1", "BLOB SUB_TYPE 1"},
        {ftCursor, 0, 0, false, "UNKNOWN", "UNKNOWN"},
        {40, 0, 0, false, "UNKNOWN", "UNKNOWN"},
    };
    for (const Derivation& c : cases) {
        TFieldData f;
        f.FieldType = static_cast<std::uint8_t>(c.field_type);
        f.Size = static_cast<std::uint16_t>(c.size);
        f.Scale = static_cast<std::uint16_t>(c.scale);
        f.Required = c.required;
        f.NewName = "X";
        TDomainData column = ColumnTypeFromField(f);
        EXPECT_EQ(TypeText(column), c.column) << c.field_type;
        EXPECT_EQ(column.FieldType, 0) << "a column type carries no source type";
        EXPECT_TRUE(column.Name.empty());

        TDomainData d;
        d.FieldType = f.FieldType;
        d.Size = f.Size;
        d.Scale = f.Scale;
        d.NotNull = c.required;
        DomainTypeFromFieldType(d);
        EXPECT_EQ(TypeText(d), c.domain) << c.field_type;
    }
}

// A money or BCD field whose values were read: the derived types widen only as far as a
// value needs, and keep today's types when every value fits.
struct Widening {
    int field_type, size;
    int whole, places, digits;  // the widest values read; whole -1: not read
    const char* column;
    const char* domain;
};

TEST(Types, DerivedMoneyAndBcdTypesHoldEveryValueRead) {
    const Widening cases[] = {
        {ftCurrency, 0, -1, 0, 0, "DECIMAL ( 10, 2 )", "DECIMAL ( 9, 2 )"},  // not read
        {ftCurrency, 0, 7, 2, 9, "DECIMAL ( 10, 2 )", "DECIMAL ( 9, 2 )"},   // fits
        {ftCurrency, 0, 8, 0, 8, "DECIMAL ( 10, 2 )", "DECIMAL ( 18, 2 )"},  // 49,999,999.00
        {ftCurrency, 0, 2, 3, 5, "DECIMAL ( 10, 3 )", "DECIMAL ( 9, 3 )"},   // 12.582
        {ftCurrency, 0, 7, 3, 10, "DECIMAL ( 10, 3 )", "DECIMAL ( 18, 3 )"},
        {ftCurrency, 0, 9, 0, 9, "DECIMAL ( 18, 2 )", "DECIMAL ( 18, 2 )"},
        {ftCurrency, 0, 1, 6, 7, "DECIMAL ( 10, 4 )", "DECIMAL ( 9, 4 )"},  // a float's noise
        {ftCurrency, 4, 3, 4, 7, "DECIMAL ( 18, 4 )", "DECIMAL ( 18, 4 )"},
        {ftCurrency, 0, 17, 2, 19, "DECIMAL ( 18, 1 )", "DECIMAL ( 18, 1 )"},
        {ftCurrency, 0, 20, 0, 20, "DOUBLE PRECISION", "DOUBLE PRECISION"},
        {ftBCD, 2, 3, 2, 5, "NUMERIC ( 10, 2 )", "DECIMAL ( 9, 2 )"},
        {ftBCD, 2, 12, 2, 14, "NUMERIC ( 18, 2 )", "DECIMAL ( 18, 2 )"},
        {ftBCD, 6, 5, 6, 11, "NUMERIC ( 18, 6 )", "DECIMAL ( 18, 6 )"},
        {ftBCD, 10, 3, 4, 7, "DOUBLE PRECISION", "DOUBLE PRECISION"},  // a double holds them
        // 12345678901.123456789: no double keeps it; 18 digits keep all but the last two.
        {ftBCD, 10, 11, 9, 20, "NUMERIC ( 18, 7 )", "DECIMAL ( 18, 7 )"},
        {ftBCD, 20, 0, 18, 18, "NUMERIC ( 18, 18 )", "DECIMAL ( 18, 18 )"},
        {ftInteger, 0, 12, 0, 12, "INTEGER", "INTEGER"},  // no number but money and BCD
    };
    for (const Widening& c : cases) {
        TFieldData f;
        f.FieldType = static_cast<std::uint8_t>(c.field_type);
        f.Size = static_cast<std::uint16_t>(c.size);
        f.ValueWhole = static_cast<std::int16_t>(c.whole);
        f.ValuePlaces = static_cast<std::int16_t>(c.places);
        f.ValueDigits = static_cast<std::int16_t>(c.digits);
        EXPECT_EQ(TypeText(ColumnTypeFromField(f)), c.column)
            << c.field_type << " " << c.whole << "." << c.places;
        TDomainData d;
        d.FieldType = f.FieldType;
        d.Size = f.Size;
        DomainTypeFromFieldType(d);
        WidenForValues(d, f);
        EXPECT_EQ(TypeText(d), c.domain) << c.field_type << " " << c.whole << "." << c.places;
        EXPECT_EQ(IsDoubleDomain(d), std::string(c.domain) == "DOUBLE PRECISION");
    }
}

TEST(Types, TypeText) {
    auto text = [](int code, int size, int scale, bool not_null) {
        TDomainData d;
        d.TypeCode = static_cast<std::uint8_t>(code);
        d.Size = static_cast<std::uint16_t>(size);
        d.Scale = static_cast<std::uint16_t>(scale);
        d.NotNull = not_null;
        return TypeText(d);
    };
    EXPECT_EQ(text(tcChar, 0, 0, false), "CHAR");
    EXPECT_EQ(text(tcChar, 10, 0, false), "CHAR ( 10)");
    EXPECT_EQ(text(tcVarchar, 40, 0, true), "VARCHAR ( 40) NOT NULL");
    EXPECT_EQ(text(tcNumeric, 10, 2, false), "NUMERIC ( 10, 2 )");
    EXPECT_EQ(text(tcDecimal, 9, 0, false), "DECIMAL ( 9 )");
    EXPECT_EQ(text(tcInteger, 4, 0, true), "INTEGER NOT NULL");
    EXPECT_EQ(text(tcBlobText, 80, 0, false), "BLOB SUB_TYPE 1");
    EXPECT_EQ(text(tcVarchar, 65535, 0, false), "VARCHAR ( 65535)");
}

TEST(Types, BinaryFieldTypes) {
    for (int t = 0; t < kFieldTypeCount; ++t) {
        bool binary = t == ftBytes || t == ftVarBytes || (t >= ftBlob && t <= ftTypedBinary);
        EXPECT_EQ(IsBinaryFieldType(t), binary) << t;
    }
    EXPECT_FALSE(IsBinaryFieldType(ftAutoInc));
}

}  // namespace
}  // namespace dorvask
