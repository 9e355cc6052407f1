#include "script/ddl.h"

#include "model/data_rules.h"
#include "model/typed_types.h"
#include "model/types.h"

namespace dorvask {

namespace {

// The new names of the fields an index lists, joined by ", ".
std::string ColumnList(const TIndexData& index, const TFieldDataList& fields) {
    std::string out;
    for (std::int32_t p : index.FieldList) {
        if (!fields.Contains(p)) continue;
        if (!out.empty()) out += ", ";
        out += fields[p].NewName.str();
    }
    return out;
}

// The domain a column is declared with, or nullptr for its own type. A domain index that
// names no domain (the list was replaced from the description file) counts as no domain, and
// so does a domain of no known type, which is never created.
const TDomainData* ColumnDomain(const TFieldData& f, const TDomainDataList& domains) {
    if (f.DomainIndex >= 0 && domains.Contains(f.DomainIndex) && domains[f.DomainIndex].Checked &&
        domains[f.DomainIndex].TypeCode != tcUnknown) {
        return &domains[f.DomainIndex];
    }
    return nullptr;
}

// The column's type text: its domain's name, or its own type. Empty when the field has no
// type the server knows.
std::string ColumnType(const TFieldData& f, const TDomainDataList& domains) {
    if (const TDomainData* domain = ColumnDomain(f, domains)) return domain->Name.str();
    const TDomainData own = ColumnTypeFromField(f);
    return own.TypeCode == tcUnknown ? std::string() : TypeText(own);
}

// What a person is told of a field whose declared type cannot hold all its values; empty
// when it can.
std::string LossyMapping(const TFieldData& f, const TDomainDataList& domains,
                         const std::string& table) {
    const TDomainData* domain = ColumnDomain(f, domains);
    TDomainData type = domain ? *domain : ColumnTypeFromField(f);
    if (HoldsEveryValue(f.FieldType, f.Size, type)) return {};
    type.NotNull = false;
    return "Lossy mapping: field " + f.NewName.str() + " (" +
           std::string(FieldTypeName(f.FieldType)) + ", size " + std::to_string(f.Size) +
           ") of table " + table + " is declared " + TypeText(type) +
           (domain ? " (domain " + domain->Name.str() + ")" : std::string()) +
           ", which cannot hold every value it has: rows whose value does not fit fail";
}

// A text as a script comment: a ";" would end a statement where the script is split, "*/"
// the comment.
std::string ScriptComment(std::string text) {
    for (std::size_t at; (at = text.find(';')) != std::string::npos;)
        text[at] = ',';
    for (std::size_t at; (at = text.find("*/")) != std::string::npos;)
        text.replace(at, 2, "* /");
    return "/* " + text + " */";
}

// Marks the lines from `first` on as a statement that waits for the data.
void HoldBack(HeldBackStatement::Kind kind, const std::string& table, const std::string& name,
              std::size_t first, GeneratedText& out) {
    HeldBackStatement held{kind, {}, table, name};
    for (std::size_t i = first; i < out.lines.size(); ++i)
        held.statement += (i == first ? "" : "\r\n") + out.lines[i];
    out.held_back.push_back(std::move(held));
}

// What is said of a key or index that names no column of its table: it is left out.
std::string NoColumnsNote(const char* what, const TIndexData& x, const std::string& table) {
    return std::string(what) + " " + x.Name.str() + " of table " + table +
           " names no column: left out";
}

// The primary key columns of the table at position t, empty when it has none.
std::string PrimaryKeyColumns(std::int32_t t, const TIndexDataList& indexes,
                              const TFieldDataList& fields, std::size_t& count) {
    for (const TIndexData& x : indexes) {
        if (x.TableIndex != t || !(x.Options & kIndexPrimary)) continue;
        count = x.FieldList.size();
        return ColumnList(x, fields);
    }
    count = 0;
    return {};
}

// The statements after a table's CREATE TABLE that give its columns their defaults and
// captions: each one on its own, so a default the column refuses costs nothing else.
void GenerateColumnRules(std::int32_t t, const std::string& table, const TFieldDataList& fields,
                         GeneratedText& out) {
    bool any = false;
    for (const TFieldData& f : fields) {
        if (f.TableIndex != t) continue;
        const std::string column = table + "." + f.NewName.str();
        if (!f.Default.empty()) {
            out.lines.push_back("ALTER TABLE " + table + " ALTER COLUMN " + f.NewName.str() +
                                " SET DEFAULT " + f.Default + ";");
            out.items.push_back("Default " + column);
            any = true;
        }
        if (!f.Caption.empty()) {
            out.lines.push_back("COMMENT ON COLUMN " + column + " IS " + SqlString(f.Caption) +
                                ";");
            out.items.push_back("Comment " + column);
            any = true;
        }
        if (!f.Unmapped.empty()) {
            out.notes.push_back("Field " + f.NewName.str() + " of table " + table + ": " +
                                f.Unmapped + " (no SQL form: not carried)");
        }
    }
    if (any) out.lines.emplace_back();
}

}  // namespace

void GenerateCreateDomain(const TDomainData& domain, GeneratedText& out) {
    // A domain of no known type would be refused; its fields get their own types.
    if (domain.TypeCode == tcUnknown) {
        out.warnings.push_back("Domain " + domain.Name.str() +
                               " is left out: its type has no destination type");
        return;
    }
    out.lines.push_back("CREATE DOMAIN " + domain.Name.str() + " AS " + TypeText(domain) + ";");
    out.lines.emplace_back();
    out.items.push_back("Domain " + domain.Name.str());
}

void GenerateCreateTable(std::int32_t t, const TTableDataList& tables, const TFieldDataList& fields,
                         const TIndexDataList& indexes, const TDomainDataList& domains,
                         GeneratedText& out) {
    const std::string table = tables[t].NewName.str();
    out.lines.push_back("CREATE TABLE " + table + " (");
    const std::size_t warnings_before = out.warnings.size();
    const std::size_t lossy_before = out.lossy.size();
    const std::size_t notes_before = out.notes.size();
    // Each line is held back until the next is known, so every line but the last gets a comma.
    std::string held;
    for (const TFieldData& f : fields) {
        if (f.TableIndex != t) continue;
        const std::string type = ColumnType(f, domains);
        if (type.empty()) {
            // One field the server cannot take must not cost the whole table.
            out.warnings.push_back("Field " + f.NewName.str() + " (" +
                                   std::string(FieldTypeName(f.FieldType)) + ") of table " + table +
                                   " is left out: it has no destination type");
            continue;
        }
        const std::string lossy = LossyMapping(f, domains, table);
        if (!lossy.empty()) out.lossy.push_back(lossy);
        if (!held.empty()) out.lines.push_back(held + ",");
        held = "  " + f.NewName.str() + " " + type;
        // A column of a domain that allows NULL takes the field's own "not Null" mark; one
        // whose domain forbids NULL cannot be freed of it, which is said beside the table.
        const TDomainData* domain = ColumnDomain(f, domains);
        const bool nullable_domain = domain && !domain->NotNull;
        if ((f.InPrimaryKey && !f.Required) || (f.Required && nullable_domain)) held += " NOT NULL";
        if (domain && domain->NotNull && !f.Required && !f.InPrimaryKey) {
            out.notes.push_back("Field " + f.NewName.str() + " of table " + table +
                                " takes no NULL all the same: its domain " + domain->Name.str() +
                                " is NOT NULL (clear not Null of the domain on the Domains page)");
        }
    }
    for (const TIndexData& x : indexes) {
        if (x.TableIndex != t || !(x.Options & kIndexPrimary)) continue;
        const std::string columns = ColumnList(x, fields);
        // A key on no column would cost the whole table its CREATE.
        if (columns.empty()) {
            out.notes.push_back(NoColumnsNote("Primary key", x, table));
            continue;
        }
        out.lines.push_back(held + ",");
        held = "  CONSTRAINT " + x.Name.str() + " PRIMARY KEY " + " ( " + columns + ")";
    }
    out.lines.push_back(held);
    out.lines.push_back("  );");
    for (std::size_t w = warnings_before; w < out.warnings.size(); ++w)
        out.lines.push_back("/* " + out.warnings[w] + " */");
    for (std::size_t w = lossy_before; w < out.lossy.size(); ++w)
        out.lines.push_back("/* " + out.lossy[w] + " */");
    out.lines.emplace_back();
    out.items.push_back("Table " + table);
    GenerateColumnRules(t, table, fields, out);
    for (std::size_t w = notes_before; w < out.notes.size(); ++w)
        out.lines.push_back(ScriptComment(out.notes[w]));
    if (out.notes.size() > notes_before) out.lines.emplace_back();
}

void GenerateCreateIndexes(std::int32_t t, const TTableDataList& tables,
                           const TFieldDataList& fields, const TIndexDataList& indexes,
                           GeneratedText& out) {
    const std::string table = tables[t].NewName.str();
    const std::size_t notes_before = out.notes.size();
    for (const TIndexData& x : indexes) {
        if (x.TableIndex != t || (x.Options & kIndexPrimary)) continue;
        const std::string columns = ColumnList(x, fields);
        if (columns.empty()) {
            out.notes.push_back(NoColumnsNote("Index", x, table));
            continue;
        }
        std::string line = "CREATE ";
        if (x.Options & kIndexUnique) line += "UNIQUE ";
        if (x.Options & kIndexDescending) line += "DESC ";
        line += "INDEX " + x.Name.str() + " ON " + table + " ( " + columns + ");";
        out.lines.push_back(line);
        out.items.push_back("Index " + x.Name.str());
    }
    for (std::size_t w = notes_before; w < out.notes.size(); ++w)
        out.lines.push_back(ScriptComment(out.notes[w]));
    out.lines.emplace_back();
}

void GenerateCreateGenerators(std::int32_t t, const TTableDataList& tables,
                              const TFieldDataList& fields, GeneratedText& out) {
    const std::string table = tables[t].NewName.str();
    for (const TFieldData& f : fields) {
        if (f.TableIndex != t || f.Generator.empty()) continue;
        const std::string generator = f.Generator.str(), column = f.NewName.str();
        out.lines.push_back("CREATE GENERATOR " + generator + ";");
        out.lines.emplace_back();
        out.items.push_back("Generator " + generator);
        const std::size_t trigger_start = out.lines.size();
        out.lines.emplace_back(kSetTermOpen);
        out.lines.push_back("CREATE TRIGGER " + f.Trigger.str() + " FOR " + table);
        out.lines.emplace_back("ACTIVE BEFORE INSERT POSITION 0");
        out.lines.emplace_back("AS");
        out.lines.emplace_back("BEGIN");
        out.lines.push_back("  IF (NEW." + column + " IS NULL) THEN NEW." + column + " = GEN_ID(" +
                            generator + ", 1);");
        out.lines.emplace_back("END^");
        out.lines.emplace_back(kSetTermClose);
        HoldBack(HeldBackStatement::Kind::Trigger, table, f.Trigger.str(), trigger_start, out);
        out.lines.emplace_back();
        out.items.push_back("Trigger " + f.Trigger.str());
    }
}

void GenerateConstraints(std::int32_t t, const TTableDataList& tables, const TFieldDataList& fields,
                         const TIndexDataList& indexes, const TRelationDataList& relations,
                         GeneratedText& out) {
    const std::string table = tables[t].NewName.str();
    const std::size_t notes_before = out.notes.size();
    bool any = false;
    for (const TFieldData& f : fields) {
        if (f.TableIndex != t || f.Check.empty() || f.CheckName.empty()) continue;
        out.lines.push_back("ALTER TABLE " + table + " ADD CONSTRAINT " + f.CheckName.str() +
                            " CHECK (" + CheckCondition(f.Check, f.NewName.str()) + ");");
        HoldBack(HeldBackStatement::Kind::Constraint, table, f.CheckName.str(),
                 out.lines.size() - 1, out);
        out.items.push_back("Check " + f.CheckName.str());
        any = true;
    }
    for (const TRelationData& r : relations) {
        if (r.TableIndex != t || r.Name.empty()) continue;
        const std::string rule = "The master/detail rule of table " + table + " to " +
                                 r.MasterTable.str() + " is not carried: ";
        const std::int32_t master = MasterTableOf(r, tables);
        if (master < 0) {
            out.notes.push_back(rule + "the master table is not migrated");
            continue;
        }
        std::size_t key_size = 0;
        const std::string key = PrimaryKeyColumns(master, indexes, fields, key_size);
        std::string detail;
        for (std::int32_t p : r.FieldList) {
            if (!fields.Contains(p)) continue;
            if (!detail.empty()) detail += ", ";
            detail += fields[p].NewName.str();
        }
        if (key.empty()) {
            out.notes.push_back(rule + "the master table has no primary key");
            continue;
        }
        if (key_size != r.FieldList.size() || detail.empty()) {
            out.notes.push_back(rule + "its fields do not match the master's primary key");
            continue;
        }
        std::string line = "ALTER TABLE " + table + " ADD CONSTRAINT " + r.Name.str() +
                           " FOREIGN KEY ( " + detail + ") REFERENCES " +
                           tables[master].NewName.str() + " ( " + key + ")";
        if (r.UpdateRule == kCascade) line += " ON UPDATE CASCADE";
        if (r.DeleteRule == kCascade) line += " ON DELETE CASCADE";
        out.lines.push_back(line + ";");
        HoldBack(HeldBackStatement::Kind::Constraint, table, r.Name.str(), out.lines.size() - 1,
                 out);
        out.items.push_back("Foreign key " + r.Name.str());
        any = true;
    }
    for (std::size_t w = notes_before; w < out.notes.size(); ++w) {
        out.lines.push_back(ScriptComment(out.notes[w]));
        any = true;
    }
    if (any) out.lines.emplace_back();
}

}  // namespace dorvask
