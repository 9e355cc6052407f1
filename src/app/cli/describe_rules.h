#pragma once
// The part of describe that shows the rules a table keeps beside its data: defaults, checks,
// captions, autoincrement fields and master/detail rules, in the form migrate carries them,
// and what has no SQL form and is only reported.

#include <ostream>
#include <string>
#include <vector>

#include "source/engine.h"

namespace dorvask::cli {

using Rows = std::vector<std::vector<std::string>>;

// A title row, then one row per field that keeps a rule; the title alone when none does.
Rows RuleRows(const source::SourceTable& table);
// A title row, then one row per master/detail rule whose detail the table is.
Rows RelationRows(const source::SourceTable& table);
// The line under the rules that says what becomes of an autoincrement field; empty when the
// table has none.
std::string GeneratorNote(const source::SourceTable& table);

// The "rules" (one object per field that keeps any) and "relations" members of describe's
// JSON object, each followed by a comma.
void DescribeRulesJson(std::ostream& out, const source::SourceTable& table);

}  // namespace dorvask::cli
