#pragma once
// DDL text for the structure model: CREATE DOMAIN, CREATE TABLE with its primary key
// constraint, CREATE INDEX, and the rules the source keeps beside its data: defaults,
// captions, generators with their triggers, checks and foreign keys. Lines are cp1251, as the
// records hold the names.

#include <string>
#include <vector>

#include "model/data_list.h"
#include "model/data_rules.h"

namespace dorvask {

// Generated lines and the script item that names the statement.
struct GeneratedText {
    std::vector<std::string> lines;
    std::vector<std::string> items;     // "Domain D_NAME", "Table CUSTOMER", "Index BYNAME"
    std::vector<std::string> warnings;  // what was left out of the script, and why
    // Fields declared with a type that cannot hold every value they have: their rows may fail.
    std::vector<std::string> lossy;
    // Rules of the source that have no SQL form or cannot be carried: reported, no data lost.
    std::vector<std::string> notes;
    // The statements among `lines` that wait for the data, each with its own lines joined by
    // CR LF (the trigger's SET TERM lines included).
    std::vector<HeldBackStatement> held_back;
};

void GenerateCreateDomain(const TDomainData& domain, GeneratedText& out);
void GenerateCreateTable(std::int32_t t, const TTableDataList& tables, const TFieldDataList& fields,
                         const TIndexDataList& indexes, const TDomainDataList& domains,
                         GeneratedText& out);
void GenerateCreateIndexes(std::int32_t t, const TTableDataList& tables,
                           const TFieldDataList& fields, const TIndexDataList& indexes,
                           GeneratedText& out);
// The generator and the BEFORE INSERT trigger of every autoincrement field of the table: a
// new row without a value gets the generator's next number. The trigger is written between
// SET TERM lines, as its body holds ";", and held back until the table's rows are in: a copied
// row without a value stays without one. Nothing for a table without such fields.
void GenerateCreateGenerators(std::int32_t t, const TTableDataList& tables,
                              const TFieldDataList& fields, GeneratedText& out);
// The check constraints of the table's fields and the foreign keys of its relations, each an
// ALTER TABLE statement held back until the data is copied. A
// relation whose master is not migrated or has no primary key gets a note instead.
void GenerateConstraints(std::int32_t t, const TTableDataList& tables, const TFieldDataList& fields,
                         const TIndexDataList& indexes, const TRelationDataList& relations,
                         GeneratedText& out);

// The terminator lines around a statement whose body holds ";".
inline constexpr const char* kSetTermOpen = "SET TERM ^ ;";
inline constexpr const char* kSetTermClose = "SET TERM ; ^";

}  // namespace dorvask
