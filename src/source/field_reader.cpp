/*
 * Turns the tables marked for use into flat lists of fields, indexes and relations, tied to their
 * table by its position in the table list. Tables are opened one at a time: the fields go in
 * first, then relations and indexes refer to them by position in the shared field list, counted
 * from where that table's fields start. Source defaults and checks become SQL literals and
 * conditions on the way. What cannot be carried over is collected as notes and reported as
 * warnings, and a failure in one table does not stop the rest.
 */
#include "source/field_reader.h"

#include "model/data_rules.h"
#include "model/text.h"
#include "source/codepage_check.h"

namespace dorvask {

namespace {

// Finds the position by arithmetic, not by searching the shared list: the i-th source field was
// appended at start + i. With start 12, the third field (i = 2) is 14. This holds as long as the
// caller appends one record per source field, in source order.
void ReadRelations(const source::SourceTable& table, std::int32_t table_index, std::int32_t start,
                   TRelationDataList& relations) {
    const auto& defs = table.Fields();
    for (const source::RelationDef& def : table.Relations()) {
        TRelationData r;
        r.TableIndex = table_index;
        r.MasterTable = def.MasterTable;
        r.UpdateRule = def.CascadeUpdate ? kCascade : kRestrict;
        r.DeleteRule = def.CascadeDelete ? kCascade : kRestrict;
        for (const std::string& name : def.Fields) {
            for (std::size_t i = 0; i < defs.size(); ++i) {
                if (text::EqualIgnoringLatinCase(defs[i].Name, name)) {
                    r.FieldList.Add(start + static_cast<std::int32_t>(i));
                    break;
                }
            }
        }
        // A relation with an unmatched field name is dropped whole, since a shorter field list
        // would describe a different relation.
        if (r.FieldList.size() == def.Fields.size()) relations.Add(r);
    }
}

// The positions in `fields` (from `start` on) of the fields an index names, in key order;
// nothing when it is an expression or names a field the table lacks.
std::vector<std::int32_t> IndexFieldPositions(const source::IndexDef& def,
                                              const TFieldDataList& fields, std::int32_t start) {
    std::vector<std::int32_t> positions;
    // The names come as one text parted by semicolons, such as "LAST;FIRST". Each pass takes the
    // text before the next semicolon; when there is none, substr takes the rest and the loop ends.
    // Empty pieces, as in "LAST;;FIRST", are skipped.
    std::string_view pieces = def.Fields;
    while (!pieces.empty()) {
        std::size_t semi = pieces.find(';');
        std::string_view piece = pieces.substr(0, semi);
        pieces = semi == std::string_view::npos ? std::string_view() : pieces.substr(semi + 1);
        if (piece.empty()) continue;
        std::int32_t found = -1;
        // The search runs from start to the end of the list, which covers just this table while
        // its fields are the last ones appended.
        for (std::int32_t p = start; p < fields.Count() && found < 0; ++p) {
            if (text::UpperLatin(fields[p].SourceName.str()) == text::UpperLatin(piece)) found = p;
        }
        // One unknown name voids the whole index, so the caller never gets a partial key.
        if (found < 0) return {};
        positions.push_back(found);
    }
    return positions;
}

// What is said of an index the table keeps that names no fields plainly (cp1251).
std::string IndexNotCarried(const source::IndexDef& def) {
    const bool key = (def.Options & (kIndexPrimary | kIndexUnique)) != 0;
    std::string name = def.Name.empty() ? std::string("the primary key") : def.Name;
    std::string what = def.Expression.empty() ? def.Fields : def.Expression;
    return std::string(key ? "key" : "index") + " on an expression not carried: " + name +
           (what.empty() ? std::string() : " (" + what + ")") +
           (key ? "; the table is created and copied without it" : "");
}

// Adds the table's indexes that name its fields; the others are told in `notes` (cp1251).
void ReadIndexes(const source::SourceTable& table, std::int32_t table_index, std::int32_t start,
                 TFieldDataList& fields, TIndexDataList& indexes, std::vector<std::string>& notes) {
    const auto& index_defs = table.Indexes();
    for (std::size_t j = 0; j < index_defs.size(); ++j) {
        const source::IndexDef& def = index_defs[j];
        const std::vector<std::int32_t> positions = IndexFieldPositions(def, fields, start);
        // A key on anything but fields would come out as a key on none, or on some of its
        // fields, which refuses rows the source holds apart.
        if (positions.empty()) {
            notes.push_back(IndexNotCarried(def));
            continue;
        }
        TIndexData x;
        x.TableIndex = table_index;
        x.IndexNo = static_cast<std::int32_t>(j) + 1;
        x.Name = def.Name;
        // The index now stands on plain fields, so the expression flag no longer applies to it.
        x.Options = def.Options & ~kIndexExpression;
        x.Checked = true;
        for (std::int32_t p : positions) {
            x.FieldList.Add(p);
            if (def.Options & kIndexPrimary) fields[p].InPrimaryKey = true;
        }
        // Reached when the source gives both an expression and the fields behind it. The key is
        // carried on the bare fields, which may treat rows differently, so the user is told.
        if (!def.Expression.empty() && (def.Options & (kIndexPrimary | kIndexUnique))) {
            notes.push_back("key " + (def.Name.empty() ? std::string("of the table") : def.Name) +
                            " on " + def.Expression +
                            " is kept on its fields as they are: values differing in letter "
                            "case alone are no longer refused");
        }
        indexes.Add(x);
    }
}

void ReadOneTable(const source::SourceEngine& engine, SourceTableObject& table1,
                  std::int32_t table_index, TFieldDataList& fields, TIndexDataList& indexes,
                  TRelationDataList& relations, bool upper_case, std::vector<std::string>& notes) {
    // The table stays open in table1 after this function returns, because the caller still reads
    // its warnings and code page.
    table1.Table = engine.OpenTable(table1.DatabaseName, table1.TableName);
    // Must be taken before the first field is added: relations and indexes count their positions
    // from here.
    const std::int32_t start = fields.Count();
    const auto& defs = table1.Table->Fields();
    for (std::size_t i = 0; i < defs.size(); ++i) {
        const source::FieldDef& def = defs[i];
        TFieldData f;
        f.TableIndex = table_index;
        f.FieldNo = static_cast<std::int32_t>(i) + 1;
        f.DomainIndex = -1;
        f.SourceName = def.Name;
        f.NewName = upper_case ? text::UpperLatin(def.Name) : def.Name;
        f.FieldType = def.Type;
        f.Size = static_cast<std::uint16_t>(def.Size);
        f.Scale = static_cast<std::uint16_t>(def.Precision);
        // Keeps the size and scale as read, because the Fields page may later overwrite Size and
        // Scale.
        f.SourceSize = f.Size;
        f.SourceScale = f.Scale;
        f.Required = def.Required;
        f.Checked = true;
        TakeFieldRules(def.Rules, f);
        fields.Add(f);
    }
    ReadRelations(*table1.Table, table_index, start, relations);
    // Needs the fields already in the list: it looks their names up there and marks the primary
    // key ones.
    ReadIndexes(*table1.Table, table_index, start, fields, indexes, notes);
}

}  // namespace

std::string SqlLiteral(const source::Value& value) {
    using Kind = source::Value::Kind;
    std::string text = source::FormatValue(value);
    switch (value.kind) {
        case Kind::Null:
        case Kind::Binary:
            // An empty result means there is no literal; TakeFieldRules relies on this to leave
            // out a check.
            return {};
        case Kind::Boolean:
            return value.integer ? "'1'" : "'0'";
        case Kind::Integer:
        case Kind::Float:
        case Kind::Currency:
        case Kind::Bcd:
            return text;
        case Kind::DateTime:
            // Position 10 follows a ten-character date, so "2024-01-05T10:20:30" becomes
            // "2024-01-05 10:20:30".
            if (text.size() > 10 && text[10] == 'T') text[10] = ' ';
            return SqlString(text);
        case Kind::Date:
        case Kind::Time:
            return SqlString(text);
        case Kind::Text:
            return SqlString(text::Utf8ToCp1251(text));
    }
    return {};
}

// Replaces the four rule members of the field instead of adding to them, so it can be run again on
// the same record.
void TakeFieldRules(const source::FieldRules& rules, TFieldData& field) {
    field.Default = SqlLiteral(rules.Default);
    field.Check.clear();
    for (const source::Comparison& c : rules.Checks) {
        const std::string literal = SqlLiteral(c.value);
        if (literal.empty()) continue;
        if (!field.Check.empty()) field.Check += " AND ";
        // Conditions are joined with AND: checks ">=" 0 and "<=" 100 give "VALUE >= 0 AND VALUE <=
        // 100".
        field.Check += "VALUE " + c.op + " " + literal;
    }
    field.Caption = text::Utf8ToCp1251(rules.Caption);
    field.Unmapped.clear();
    for (const std::string& note : rules.Unmapped)
        field.Unmapped += (field.Unmapped.empty() ? "" : "; ") + text::Utf8ToCp1251(note);
}

void ReadFieldsAndIndexes(const source::SourceEngine& engine, SourceTableObject& table1,
                          const source::SourceId& source, const TTableDataList& tables,
                          TFieldDataList& fields, TIndexDataList& indexes,
                          TRelationDataList& relations, bool upper_case, WarningList& warnings,
                          bool window) {
    fields.Clear();
    indexes.Clear();
    relations.Clear();
    warnings.Clear();
    // Drops a table left open from earlier before the source it belongs to is replaced.
    table1.Close();
    table1.DatabaseName = source;
    for (std::int32_t t = 0; t < tables.Count(); ++t) {
        // Skipped tables still count in t, so TableIndex is the place in the whole table list, not
        // among the used ones.
        if (!tables[t].Use) continue;
        table1.TableName = tables[t].SourceName.str();
        const std::string listed = text::Cp1251ToUtf8(table1.TableName);
        std::vector<std::string> notes;
        try {
            ReadOneTable(engine, table1, t, fields, indexes, relations, upper_case, notes);
            for (const std::string& note : notes)
                warnings.Add(listed, text::Cp1251ToUtf8(note), false);
            // Runs before Close, since the warnings belong to the open table.
            for (const source::SourceWarning& w : table1.Table->Warnings()) {
                warnings.Add(listed,
                             window ? source::WindowWarningText(w, listed, table1.Table->CodePage())
                                    : w.text,
                             w.data_loss);
            }
        } catch (const std::exception& e) {
            // A table that cannot be read keeps what was read before the failure; the user
            // sees it on the Fields page and in the warnings, and the other tables go on.
            warnings.Add(listed, e.what(), true);
        }
        // Reached after success and after a caught error alike, so the next table starts with none
        // open.
        table1.Close();
    }
}

}  // namespace dorvask
