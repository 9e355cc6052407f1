#include "transfer/after_copy.h"

#include "dest/database.h"
#include "dest/database_error.h"
#include "dest/query.h"
#include "dest/transaction.h"
#include "model/data_rules.h"
#include "model/text.h"
#include "model/types.h"
#include "transfer/transfer_page.h"

namespace dorvask {

namespace {

// Runs `work` in a transaction of its own: committed when it ends, rolled back when it raises.
template <typename Work>
void InTransaction(dest::Transaction& transaction, Work&& work) {
    if (transaction.Active()) transaction.Commit();
    transaction.Start();
    try {
        work();
    } catch (...) {
        try {
            if (transaction.Active()) transaction.Rollback();
        } catch (const std::exception&) {
            // The first error is the one to tell.
        }
        throw;
    }
    transaction.Commit();
}

// The first row of a query of one value, nothing when it is NULL or there is no row.
std::optional<std::int64_t> SingleNumber(dest::Query& query, const std::string& sql) {
    query.Close();
    query.SetText(sql);
    query.Execute();
    if (query.Eof() || query.FieldIsNull(0)) return std::nullopt;
    return query.FieldAsInteger(0);
}

// The primary key columns of a table, as the database keeps them.
std::vector<std::string> PrimaryKeyOf(dest::Query& query, const std::string& table) {
    query.Close();
    query.SetText(
        "SELECT s.RDB$FIELD_NAME FROM RDB$RELATION_CONSTRAINTS c JOIN RDB$INDEX_SEGMENTS s "
        "ON s.RDB$INDEX_NAME = c.RDB$INDEX_NAME WHERE c.RDB$RELATION_NAME = ? AND "
        "c.RDB$CONSTRAINT_TYPE = 'PRIMARY KEY' ORDER BY s.RDB$FIELD_POSITION");
    query.Params(0).SetText(StoredName(table));
    query.Execute();
    std::vector<std::string> columns;
    for (; !query.Eof(); query.Next())
        columns.push_back(text::TrimBlanks(query.FieldAsText(0)));
    query.Close();
    return columns;
}

std::string Quoted(const std::string& stored) {
    std::string out = "\"";
    for (char c : stored) {
        out += c;
        if (c == '"') out += '"';
    }
    return out + "\"";
}

std::string Joined(const std::vector<std::string>& items, const std::string& prefix,
                   const char* separator) {
    std::string out;
    for (const std::string& item : items)
        out += (out.empty() ? "" : separator) + prefix + item;
    return out;
}

// "NAME=value, ..." of the current row, from column `first` on.
std::string RowText(dest::Query& query, const std::vector<std::string>& names, int first) {
    std::string out;
    for (std::size_t i = 0; i < names.size(); ++i) {
        const int at = first + static_cast<int>(i);
        out += (i ? ", " : "") + names[i] + "=" +
               (query.FieldIsNull(at) ? std::string("NULL") : query.FieldAsText(at));
    }
    return out;
}

// Names the rows that `where` finds in `from` (with its alias `alias`): the count, and the
// first rows by their key (or by `shown` when the table has none).
std::int64_t NameBreakingRows(dest::Query& query, const std::string& table, const std::string& from,
                              const std::string& alias, const std::string& where,
                              const std::vector<std::string>& shown, const std::string& why,
                              std::vector<std::string>& lines) {
    const std::int64_t count =
        SingleNumber(query, "SELECT COUNT(*) FROM " + from + " WHERE " + where).value_or(0);
    if (count == 0) return 0;
    std::vector<std::string> key = PrimaryKeyOf(query, table);
    std::vector<std::string> key_columns;
    for (const std::string& k : key)
        key_columns.push_back(alias + Quoted(k));
    std::vector<std::string> columns = key_columns;
    for (const std::string& s : shown)
        columns.push_back(alias + s);
    if (!columns.empty()) {
        query.Close();
        query.SetText("SELECT FIRST " + std::to_string(kRowsNamed) + " " +
                      Joined(columns, "", ", ") + " FROM " + from + " WHERE " + where);
        query.Execute();
        for (; !query.Eof(); query.Next()) {
            std::string row = table + " row";
            if (!key.empty()) row += " " + RowText(query, key, 0);
            if (!shown.empty())
                row += (key.empty() ? " " : ": ") +
                       RowText(query, shown, static_cast<int>(key.size()));
            lines.push_back(row + " " + why);
        }
        query.Close();
    }
    if (count > kRowsNamed && !columns.empty())
        lines.push_back("... and " + std::to_string(count - kRowsNamed) + " more rows of " + table);
    return count;
}

ConstraintOutcome AddOne(dest::Transaction& transaction, dest::Query& query,
                         const std::string& statement, const ConstraintStatement& c) {
    const bool check = c.kind == ConstraintStatement::Kind::Check;
    ConstraintOutcome out;
    out.table = c.table;
    out.item = (check ? "Check " : "Foreign key ") + c.name;
    std::int64_t breaking = 0;
    InTransaction(transaction, [&] {
        if (check) {
            breaking =
                NameBreakingRows(query, c.table, c.table, "", "NOT (" + c.condition + ")", {},
                                 "breaks " + out.item + " (" + c.condition + ")", out.lines);
            return;
        }
        // A detail row whose key is wholly given and has no master row.
        std::string where, match;
        for (std::size_t i = 0; i < c.columns.size(); ++i) {
            where += "d." + c.columns[i] + " IS NOT NULL AND ";
            match += (i ? " AND " : "") + std::string("m.") + c.master_columns[i] + " = d." +
                     c.columns[i];
        }
        where += "NOT EXISTS (SELECT 1 FROM " + c.master + " m WHERE " + match + ")";
        breaking = NameBreakingRows(query, c.table, c.table + " d", "d.", where, c.columns,
                                    "has no master row in " + c.master, out.lines);
    });
    if (breaking > 0) {
        const bool one = breaking == 1;
        out.refusal =
            out.item + " of " + c.table + " is not added: " + std::to_string(breaking) +
            (check ? (one ? " row breaks it" : " rows break it")
                   : (one ? " row has" : " rows have") + (" no master row in " + c.master)) +
            "; the rows arrived, the rule is not carried";
        out.lines.push_back(out.refusal);
        return out;
    }
    try {
        InTransaction(transaction, [&] {
            query.Close();
            query.SetText(statement);
            query.Execute();
        });
        out.added = true;
        out.lines.push_back(out.item + " of " + c.table + " added");
    } catch (const dest::DatabaseError& e) {
        if (e.Fatal()) throw;
        out.refusal = out.item + " of " + c.table + " is refused: " + dest::ReasonLine(e.what());
        out.lines.push_back(out.refusal);
    }
    return out;
}

}  // namespace

std::string StoredName(const std::string& written) {
    if (written.size() >= 2 && written.front() == '"' && written.back() == '"') {
        std::string inner;
        for (std::size_t i = 1; i + 1 < written.size(); ++i) {
            inner += written[i];
            if (written[i] == '"') ++i;  // a doubled quote stands for one
        }
        return inner;
    }
    return text::UpperLatin(written);
}

namespace {

// Sets the generator past the highest value of the column (in the caller's transaction) and
// returns where it stands; nothing when the database lacks the generator.
std::optional<std::int64_t> AdvanceGenerator(dest::Query& query, const std::string& generator,
                                             const std::string& table, const std::string& column) {
    query.Close();
    query.SetText("SELECT COUNT(*) FROM RDB$GENERATORS WHERE RDB$GENERATOR_NAME = ?");
    query.Params(0).SetText(StoredName(generator));
    query.Execute();
    const bool exists = !query.Eof() && query.FieldAsInteger(0) > 0;
    query.Close();
    if (!exists) return std::nullopt;
    const std::int64_t highest =
        SingleNumber(query, "SELECT MAX(" + column + ") FROM " + table).value_or(0);
    const std::int64_t now =
        SingleNumber(query, "SELECT GEN_ID(" + generator + ", 0) FROM RDB$DATABASE").value_or(0);
    // A generator already further (numbers handed out before) is never turned back.
    if (highest > now) {
        SingleNumber(query, "SELECT GEN_ID(" + generator + ", " + std::to_string(highest - now) +
                                ") FROM RDB$DATABASE");
    }
    query.Close();
    return std::max(highest, now);
}

}  // namespace

std::vector<std::string> AdvanceGenerators(dest::Transaction& transaction, dest::Query& query,
                                           const TTableDataList& tables,
                                           const TFieldDataList& fields, std::int32_t t) {
    std::vector<std::string> lines;
    for (const TFieldData& f : fields) {
        if (f.TableIndex != t || f.Generator.empty() || f.FieldType != ftAutoInc) continue;
        const std::string generator = text::Cp1251ToUtf8(f.Generator.str());
        const std::string column = text::Cp1251ToUtf8(f.NewName.str());
        const std::string table = text::Cp1251ToUtf8(tables[t].NewName.str());
        InTransaction(transaction, [&] {
            if (const std::optional<std::int64_t> at =
                    AdvanceGenerator(query, generator, table, column)) {
                lines.push_back("Generator " + generator + " is at " + std::to_string(*at) +
                                ": a new row without " + column + " gets " +
                                std::to_string(*at + 1));
            }
        });
    }
    return lines;
}

ConstraintOutcome CreateTriggerAfterData(dest::Transaction& transaction, dest::Query& query,
                                         const TTableDataList& tables, const TFieldDataList& fields,
                                         const HeldBackStatement& trigger) {
    ConstraintOutcome out;
    out.table = trigger.table;
    out.item = "Trigger " + trigger.name;
    const TFieldData* field = nullptr;
    for (const TFieldData& f : fields) {
        if (tables.Contains(f.TableIndex) && text::Cp1251ToUtf8(f.Trigger.str()) == trigger.name &&
            StoredName(text::Cp1251ToUtf8(tables[f.TableIndex].NewName.str())) ==
                StoredName(trigger.table))
            field = &f;
    }
    std::string numbering;
    bool in_place = false;
    try {
        InTransaction(transaction, [&] {
            // A run into a database an earlier run filled meets its trigger there: kept, not
            // refused, so the rerun counts it as in place.
            query.Close();
            query.SetText("SELECT COUNT(*) FROM RDB$TRIGGERS WHERE RDB$TRIGGER_NAME = ?");
            query.Params(0).SetText(StoredName(trigger.name));
            query.Execute();
            in_place = !query.Eof() && query.FieldAsInteger(0) > 0;
            query.Close();
            if (field && !field->Generator.empty()) {
                const std::string column = text::Cp1251ToUtf8(field->NewName.str());
                if (const std::optional<std::int64_t> at = AdvanceGenerator(
                        query, text::Cp1251ToUtf8(field->Generator.str()), trigger.table, column)) {
                    numbering =
                        ": a new row without " + column + " gets " + std::to_string(*at + 1);
                }
            }
            if (in_place) return;
            query.Close();
            query.SetText(trigger.statement);
            query.Execute();
        });
        out.added = true;
        out.lines.push_back(out.item + " of " + trigger.table +
                            (in_place ? " is in place already" : " created") + numbering);
    } catch (const dest::DatabaseError& e) {
        if (e.Fatal()) throw;
        out.refusal = out.item + " of " + trigger.table +
                      " is refused: " + dest::ReasonLine(e.what()) +
                      "; new rows without a value are not numbered";
        out.lines.push_back(out.refusal);
    }
    return out;
}

std::vector<ConstraintOutcome> AddConstraintsAfterData(dest::Transaction& transaction,
                                                       dest::Query& query,
                                                       const std::vector<std::string>& statements) {
    std::vector<ConstraintOutcome> outcomes;
    for (const std::string& statement : statements) {
        if (std::optional<ConstraintStatement> c = ParseConstraintStatement(statement)) {
            try {
                outcomes.push_back(AddOne(transaction, query, statement, *c));
            } catch (const dest::DatabaseError& e) {
                if (e.Fatal()) throw;
                // The rows could not be checked (a column or table the script did not make).
                ConstraintOutcome out;
                out.table = c->table;
                out.item =
                    (c->kind == ConstraintStatement::Kind::Check ? "Check " : "Foreign key ") +
                    c->name;
                out.refusal =
                    out.item + " of " + c->table +
                    " is not added: its rows cannot be checked: " + dest::ReasonLine(e.what());
                out.lines.push_back(out.refusal);
                outcomes.push_back(std::move(out));
            }
        }
    }
    return outcomes;
}

void TransferPage::AdvanceTableGenerators(std::int32_t t, const std::string& dest_table,
                                          const std::string& source_utf8) {
    // Only the table the script made has the field's trigger.
    if (!tables_.Contains(t) ||
        !text::EqualIgnoringLatinCase(dest_table, text::Cp1251ToUtf8(tables_[t].NewName.str())))
        return;
    try {
        for (const std::string& line : AdvanceGenerators(transaction_, query_, tables_, fields_, t))
            memReport.Lines.push_back(line);
    } catch (const std::exception& e) {
        const std::string text =
            std::string("The generators of ") + dest_table +
            " were not set past the copied rows: " + dest::ReasonLine(e.what());
        memReport.Lines.push_back(text);
        warnings_.Add(source_utf8, text, false);
    }
}

std::vector<ConstraintOutcome> TransferPage::AddPendingConstraints(bool all) {
    if (!PendingConstraints || PendingConstraints->empty()) return {};
    std::vector<HeldBackStatement> ready, waiting;
    auto copied = [this](const std::string& table) { return copied_.count(StoredName(table)) > 0; };
    for (const HeldBackStatement& held : *PendingConstraints) {
        bool now = all;
        if (held.kind == HeldBackStatement::Kind::Trigger) {
            now = now || copied(held.table);
        } else if (const std::optional<ConstraintStatement> c =
                       ParseConstraintStatement(held.statement)) {
            now = now || (copied(c->table) &&
                          (c->kind == ConstraintStatement::Kind::Check || copied(c->master)));
        }
        (now ? ready : waiting).push_back(held);
    }
    *PendingConstraints = waiting;
    if (ready.empty()) return {};
    if (!database_.Connected()) database_.Open();
    std::vector<ConstraintOutcome> outcomes;
    for (const HeldBackStatement& held : ready) {
        if (held.kind == HeldBackStatement::Kind::Trigger) {
            outcomes.push_back(
                CreateTriggerAfterData(transaction_, query_, tables_, fields_, held));
        } else {
            for (ConstraintOutcome& o :
                 AddConstraintsAfterData(transaction_, query_, {held.statement}))
                outcomes.push_back(std::move(o));
        }
    }
    for (const ConstraintOutcome& o : outcomes) {
        memReport.Lines.insert(memReport.Lines.end(), o.lines.begin(), o.lines.end());
        if (o.added) continue;
        // Told against the source table whose destination holds the rule.
        std::string source;
        for (std::int32_t t = 0; t < tables_.Count(); ++t) {
            if (StoredName(SafeTableName(text::Cp1251ToUtf8(tables_[t].NewName.str()))) ==
                StoredName(o.table))
                source = text::Cp1251ToUtf8(SourceNameAt(t));
        }
        warnings_.Add(source, o.refusal, false);
    }
    return outcomes;
}

}  // namespace dorvask
