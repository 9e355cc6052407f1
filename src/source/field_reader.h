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

// Rebuilds Fields and Indexes from the used tables of Tables, and the warnings of those
// tables in `warnings`. A table that cannot be read keeps the records appended before the
// failure and gets a warning naming the error; the others are read as usual.
void ReadFieldsAndIndexes(const source::SourceEngine& engine, SourceTableObject& table1,
                          const source::SourceId& source, const TTableDataList& tables,
                          TFieldDataList& fields, TIndexDataList& indexes, bool upper_case,
                          WarningList& warnings);

}  // namespace dorvask
