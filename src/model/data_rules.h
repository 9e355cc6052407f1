#pragma once
// The rules a desktop database keeps beside its data and the destination carries: the
// generators of autoincrement fields, defaults, checks and master/detail rules, with the
// names of the objects that carry them. Texts are cp1251.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/data_list.h"

namespace dorvask {

// Names the generator and trigger of every autoincrement field, the check constraint of every
// field with a check and the foreign key of every relation, of the used tables: derived from
// the table and field names ("GEN_ORDERS_ID", "BI_ORDERS_ID", "CHK_ORDERS_QTY",
// "FK_ORDERS_CUSTOMER"), cut to 31 characters and numbered where they would clash. Constraint
// names are unique beside the index names too, since a key constraint makes an index of its
// own name.
void NameDataRules(const TTableDataList& tables, TFieldDataList& fields,
                   const TIndexDataList& indexes, TRelationDataList& relations);

// True when a used table has an autoincrement field: the generators are worth making.
bool HasAutoIncrementFields(const TTableDataList& tables, const TFieldDataList& fields);

// What the Fields page shows of a field's rules (cp1251): "generator" for an autoincrement
// field, "default 1", "check QTY >= 1 AND QTY <= 100", "caption", and what is only reported
// ("not carried: picture ..."), joined by "; "; empty for a field without rules.
std::string RulesMark(const TFieldData& field);

// The check's condition with the column's name for every VALUE outside quoted text.
std::string CheckCondition(std::string_view check, std::string_view column);

// A text as an SQL string literal: between single quotes, each quote doubled.
std::string SqlString(std::string_view text);

// The master table of a relation among the used tables, -1 when it is not used or not there.
std::int32_t MasterTableOf(const TRelationData& relation, const TTableDataList& tables);

// A statement that adds a check constraint or a foreign key to a table that exists:
// "ALTER TABLE T ADD CONSTRAINT C CHECK (cond)" or "ALTER TABLE T ADD CONSTRAINT C FOREIGN KEY
// (A, B) REFERENCES M (X, Y) ...". Such a rule is added once the data is in, after its rows
// are checked, so a stored row that breaks it is named rather than lost. Names are as
// written, quotes included.
struct ConstraintStatement {
    enum class Kind { Check, ForeignKey };
    Kind kind = Kind::Check;
    std::string table, name;
    std::string condition;             // a check's condition, as written
    std::vector<std::string> columns;  // a foreign key's columns
    std::string master;                // the table it references
    std::vector<std::string> master_columns;
};
// The statement taken apart; nothing for any other statement.
std::optional<ConstraintStatement> ParseConstraintStatement(std::string_view statement);

// A statement the script generator writes to wait for the data: a check or foreign key, added
// once no copied row breaks it, or the BEFORE INSERT trigger of an autoincrement field, created
// once its generator is past the values copied, so that no copied row gets a number the
// source never gave it. Marked where it is generated: a statement the person types or loads
// runs in its place.
struct HeldBackStatement {
    enum class Kind { Constraint, Trigger };
    Kind kind = Kind::Constraint;
    std::string statement;  // the statement as the script holds it
    std::string table;      // the table it is on, as the script writes it
    std::string name;       // the constraint's or trigger's name
};

}  // namespace dorvask
