#pragma once
// What the copy does, once the rows are in, for the rules the source keeps beside its data:
// the generator of an autoincrement field goes past the highest value copied and its trigger
// is created, so the next insert gets the next number; a check constraint or foreign key that
// waited for the data is added when no row breaks it, and when rows do, they are named and
// the rule is refused: the rows stay, the rule is told as not carried.

#include <cstdint>
#include <string>
#include <vector>

#include "model/data_list.h"
#include "model/data_rules.h"

namespace dorvask {

namespace dest {
class Transaction;
class Query;
}  // namespace dest

// Sets the generator of each autoincrement field of the table at position t, whose rows went
// into its own destination table, past the highest value of the field; a generator the
// database lacks is passed over. Returns the report's lines. Raises DatabaseError.
std::vector<std::string> AdvanceGenerators(dest::Transaction& transaction, dest::Query& query,
                                           const TTableDataList& tables,
                                           const TFieldDataList& fields, std::int32_t t);

// What became of one constraint or trigger that waited for the data.
struct ConstraintOutcome {
    std::string table;  // the table it is on, as the statement writes it (UTF-8)
    // "Foreign key FK_ORDERS_CUSTOMER", "Check CHK_ORDERS_QTY", "Trigger BI_ORDERS_ID"
    std::string item;
    bool added = false;
    // The rows that break it (the first ones), then what became of it: the report's lines.
    std::vector<std::string> lines;
    std::string refusal;  // why it was not added, one line; empty when it was
};

// The most rows named for one constraint; the rest are counted.
inline constexpr int kRowsNamed = 20;

// Checks the rows of each statement's table against its constraint (ParseConstraintStatement)
// and adds it when none breaks it, each in a transaction of its own; a statement that is no
// such constraint is passed over. Raises DatabaseError only when the connection fails.
std::vector<ConstraintOutcome> AddConstraintsAfterData(dest::Transaction& transaction,
                                                       dest::Query& query,
                                                       const std::vector<std::string>& statements);

// Creates a held-back autoincrement trigger (HeldBackStatement::Kind::Trigger) on its table,
// in a transaction of its own, after setting its field's generator past the highest value the
// table holds: whether or not the table was copied, no new row gets a number a row has.
// Raises DatabaseError only when the connection fails.
ConstraintOutcome CreateTriggerAfterData(dest::Transaction& transaction, dest::Query& query,
                                         const TTableDataList& tables, const TFieldDataList& fields,
                                         const HeldBackStatement& trigger);

// A table name as a statement writes it, as the database keeps it: an unquoted name in
// capitals, a quoted one without its quotes.
std::string StoredName(const std::string& written);

}  // namespace dorvask
