#pragma once
// The state of one table's copy, handed from step to step: the source table opened, the
// destination's INSERT prepared, the error file and what the closing steps must put back.

#include <cstdint>
#include <exception>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "dest/row_sink.h"
#include "model/data_list.h"
#include "source/engine.h"
#include "transfer/error_file.h"

namespace dorvask {

// The source positions whose values identify a row in the log: the table's primary-key
// fields among its first 15, else the second, third and fourth fields.
struct KeyPositions {
    std::set<int> positions;
    // The fields of the real primary key. A NULL there is sent as the empty text when the
    // key column is text (a Logical field's CHAR(1) among them), which it accepts. Everywhere
    // else a NULL stays NULL, since number and date columns refuse the empty text and the
    // row would be lost.
    std::set<int> primary;
};

KeyPositions FindKeyPositions(const TFieldDataList& fields, std::int32_t t);

struct CopyRun {
    CopyRun(std::int32_t table, const std::string& destination,
            const std::filesystem::path& source_dir, const std::filesystem::path& error_dir)
        : t(table), dest_table(destination), error_file(destination, source_dir, error_dir) {}

    std::int32_t t;
    std::string dest_table;
    std::string source_utf8;
    std::string source_codepage;  // for the closing steps' warning
    source::SourceTable* src = nullptr;
    int field_count = 0;
    KeyPositions keys;
    std::vector<bool> key_field;  // whether each source field is in the key, by position
    bool dates_switch = false;    // dates before year 1 go as NULL
    bool binary_switch = false;   // the table has memo or binary fields

    // The prepared INSERT: the parameter of each source field (-1: no column), the key
    // fields whose NULL goes as the empty text, and the rows' way to the database.
    std::vector<int> param_of;
    std::vector<bool> empty_text_for_null;
    // How each source field's column takes a number: the copy's value step sends a number
    // the column cannot hold as it is as the column's nearest value, and lists it.
    std::vector<dest::Query::NumberParam> number_of;
    // The fields whose column has no character set, and the one code page the database keeps
    // such text in (empty: UTF-8).
    std::vector<bool> keeps_bytes;
    std::string database_codepage;
    std::unique_ptr<dest::RowSink> sink;
    int rows_per_commit = 1;
    std::string buffer;  // the one buffer binary values pass through

    ErrorFile error_file;
    bool error_file_failed = false;
    bool busy = false;
    bool own_fast_load = false;  // a fast load of this table alone, put back at the end
    std::int64_t committed = 0;  // rows inserted up to the last commit
    std::exception_ptr error;    // what ended the copy early, raised after the closing steps
};

}  // namespace dorvask
