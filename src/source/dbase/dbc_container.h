#pragma once
// What a Visual FoxPro database container (.DBC, its memo .DCT) keeps about one of its
// tables: the long field names, the fields' defaults, rules and captions, the row rule, the
// primary key's tag and the relations whose child the table is. The container is itself a
// table: one record per object (database, table, field, index, relation), each object's
// properties in a binary memo.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "source/engine.h"

namespace dorvask::source {

// Ids of the properties read from the container's objects.
enum DbcPropertyId : std::uint8_t {
    kDbcPath = 1,
    kDbcRuleExpression = 9,
    kDbcDefaultValue = 11,
    kDbcChildTag = 13,
    kDbcParentTable = 18,
    kDbcParentTag = 19,
    kDbcPrimaryKey = 20,
    kDbcCaption = 56,
};

// The properties of one field, texts in UTF-8 as the container keeps them.
struct ContainerField {
    std::string name;  // the long name
    std::string default_value, rule, caption;
};

// A relation whose child the table is: the child's tag holds the key, which names a row of
// the parent table by its tag. rules is the referential integrity builder's choice, one letter
// each for update, delete and insert: C cascade, R restrict, I ignore.
struct ContainerRelation {
    std::string child_tag, parent_file, parent_tag, rules;
};

struct ContainerTable {
    std::vector<ContainerField> fields;  // in the table's field order
    std::string row_rule;
    std::string primary_tag;
    std::vector<ContainerRelation> relations;
};

// The container the table's header links back to (the bytes after the field list of a Visual
// FoxPro table, a path relative to the table's directory); empty when the table is free or the
// container is not there.
std::filesystem::path ContainerOf(const std::filesystem::path& table, const std::string& backlink);

// Reads what the container keeps about the table stored in the file `table`. Raises
// SourceError naming the container when it is damaged or does not list the table.
ContainerTable ReadContainer(const std::filesystem::path& container,
                             const std::filesystem::path& table);

// Gives the table's fields (those of its records, in order) their long names and rules. A
// container that lists another number of fields than the table has changes nothing and says
// so in `notes`.
void ApplyContainerFields(const ContainerTable& container, std::vector<FieldDef>& fields,
                          std::vector<SourceWarning>& notes);
// Marks the primary key's tag among the table's indexes and gives the relations whose child
// the table is, each keyed by the fields of its child tag; a relation whose tag is no plain key
// of fields, or whose parent the container does not list, is left out with a note. The row
// rule has no form the destination keeps: it is only noted.
std::vector<RelationDef> ApplyContainerKeys(const ContainerTable& container,
                                            std::vector<IndexDef>& indexes,
                                            std::vector<SourceWarning>& notes);

// The rules of a field as the destination can carry them: a default that is a constant, a
// rule that compares the field with constants ("qty >= 1 AND qty <= 100", "BETWEEN(qty, 1,
// 100)"), the caption; what is more than that goes to Unmapped.
FieldRules RulesOfField(const ContainerField& field, const std::string& short_name);

}  // namespace dorvask::source
