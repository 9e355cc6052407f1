#pragma once
// Reading the field and index definitions of every used table into the structure model.

#include <memory>
#include <string>

#include "model/data_list.h"
#include "model/warnings.h"
#include "source/engine.h"

namespace dorvask {

// The window's one source table object: where tables are opened from, and the table open.
struct SourceTableObject {
    source::SourceId DatabaseName;
    std::string TableName;  // cp1251
    std::unique_ptr<source::SourceTable> Table;

    void Close() { Table.reset(); }
    bool Active() const { return Table != nullptr; }
};

// Rebuilds Fields, Indexes and Relations from the used tables of Tables, and the warnings of
// those tables in `warnings`. A table that cannot be read keeps the records appended before
// the failure and gets a warning naming the error; the others are read as usual. With
// `window`, a code-page doubt advises the Tables page's column instead of the command line.
void ReadFieldsAndIndexes(const source::SourceEngine& engine, SourceTableObject& table1,
                          const source::SourceId& source, const TTableDataList& tables,
                          TFieldDataList& fields, TIndexDataList& indexes,
                          TRelationDataList& relations, bool upper_case, WarningList& warnings,
                          bool window = false);

// A source value as an SQL literal for a default or a check (cp1251): a number as it is, text
// and dates between single quotes, a logical value as the 1 or 0 its CHAR(1) column holds.
// Empty for NULL and binary values, which have none.
std::string SqlLiteral(const source::Value& value);
// The rules of a field definition in the structure model's form.
void TakeFieldRules(const source::FieldRules& rules, TFieldData& field);

}  // namespace dorvask
