#pragma once
// A small writer of Visual FoxPro database containers (.DBC with its .DCT memo) for tests:
// the database object, one table object per table with its fields, and the relations between
// them, each object's properties in the container's binary form. Texts are written as given.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace dorvask::testkit {

struct DbcFieldSpec {
    std::string name;  // the long name
    std::string default_value = {};
    std::string rule = {};
    std::string caption = {};
};

struct DbcTableSpec {
    std::string name;  // the table's name in the container
    std::string path;  // the table's file, relative to the container ("orders.dbf")
    std::vector<DbcFieldSpec> fields;
    std::string primary_tag = {};
    std::string row_rule = {};
};

struct DbcRelationSpec {
    std::string child_table;  // names of the container's tables
    std::string child_tag;
    std::string parent_table;
    std::string parent_tag;
    std::string rules = "RRI";  // update, delete, insert: C cascade, R restrict, I ignore
};

// One property record: its whole length, the id's length (1), the id, the value.
std::string DbcProperty(std::uint8_t id, const std::string& value);

void WriteDbc(const std::filesystem::path& dbc, const std::vector<DbcTableSpec>& tables,
              const std::vector<DbcRelationSpec>& relations = {});

}  // namespace dorvask::testkit
