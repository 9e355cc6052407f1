/*
 * Carries what a Visual FoxPro database container records about one table over to that table's
 * field, index and relation definitions. ContainerOf turns the link in the table's header into a
 * path, and ReadContainer loads the container's objects into memory, finds the table among them by
 * file name and collects its child objects. ApplyContainerFields and ApplyContainerKeys then work
 * from the resulting ContainerTable without opening the container again. Default and rule texts
 * pass through a small recognizer for constants and simple comparisons; a text it does not accept
 * is kept as written in Unmapped. A damaged container raises SourceError, while a disagreement
 * with the table's own definitions only adds a note.
 */
#include "source/dbase/dbc_container.h"

#include <optional>

#include "model/records.h"
#include "model/text.h"
#include "source/dbase/dbase_table.h"
#include "source/dbase/file_access.h"
#include "source/source_text.h"

namespace dorvask::source {

namespace {

namespace fs = std::filesystem;

constexpr std::size_t kPropertyHeader = 6;  // the record's length (4 bytes), the id's (2)

// Adds the bytes from the last to the first, so the first ends up lowest: 2C 01 gives 0x012C, 300.
// The result holds 32 bits, so callers must pass no more than four bytes; ParseProperties checks
// the id's length for that reason.
std::uint32_t LittleEndian(std::string_view bytes) {
    std::uint32_t v = 0;
    for (std::size_t i = bytes.size(); i-- > 0;)
        v = (v << 8) | static_cast<unsigned char>(bytes[i]);
    return v;
}

// An object's properties: each a record of its whole length (4 bytes), the length of its id
// (2 bytes), the id, then the value; a text value ends at its NUL.
struct Properties {
    std::vector<std::pair<std::uint32_t, std::string>> values;

    // The first property with the id wins, and a missing one reads as an empty text, so callers
    // cannot tell "absent" from "empty". A value without a NUL is returned whole.
    std::string Text(std::uint32_t id) const {
        for (const auto& [key, value] : values) {
            if (key == id) return value.substr(0, value.find('\0'));
        }
        return {};
    }
};

// Walks the memo record by record. An empty memo gives no properties; a damaged one raises
// SourceError, with `where` telling which object it belongs to.
Properties ParseProperties(const std::string& bytes, const std::string& where) {
    Properties out;
    for (std::size_t pos = 0; pos < bytes.size();) {
        const std::string_view rest = std::string_view(bytes).substr(pos);
        if (rest.size() < kPropertyHeader) throw SourceError(where + ": a property is cut short");
        const std::uint32_t length = LittleEndian(rest.substr(0, 4));
        const std::uint32_t id_length = LittleEndian(rest.substr(4, 2));
        // These bounds keep the substr calls below inside the record and make every step advance
        // by at least 7 bytes, so the loop ends. For example, length 12 with an id of 1 byte
        // leaves a value of 12 - 6 - 1 = 5 bytes, starting at offset 7.
        if (id_length == 0 || id_length > 4 || length < kPropertyHeader + id_length ||
            length > rest.size()) {
            throw SourceError(where + ": a property has the length " + std::to_string(length));
        }
        out.values.emplace_back(LittleEndian(rest.substr(kPropertyHeader, id_length)),
                                std::string(rest.substr(kPropertyHeader + id_length,
                                                        length - kPropertyHeader - id_length)));
        pos += length;
    }
    return out;
}

// One record of the container. parent holds the id of the object it belongs to, which is how
// fields and relations are tied to their table; riinfo stays empty when the container has no such
// field.
struct Object {
    std::int64_t id = 0, parent = 0;
    std::string type, name, riinfo;
    Properties properties;
};

// Looks the field up by name, so the order of the container's fields does not matter. A table that
// lacks one of the required fields is rejected here, before its records are read.
int FieldAt(const SourceTable& table, const char* name, const std::string& where) {
    for (int i = 0; i < table.FieldCount(); ++i) {
        if (text::EqualIgnoringLatinCase(table.Fields()[static_cast<std::size_t>(i)].Name, name))
            return i;
    }
    throw SourceError(where + " has no field " + name + ": it is no database container");
}

std::vector<Object> ReadObjects(const fs::path& container) {
    const std::string where = "the database container " + EscapeControl(container.string());
    std::unique_ptr<SourceTable> table = OpenDbaseTable(container, {});
    const int id = FieldAt(*table, "OBJECTID", where), parent = FieldAt(*table, "PARENTID", where),
              type = FieldAt(*table, "OBJECTTYPE", where),
              name = FieldAt(*table, "OBJECTNAME", where),
              property = FieldAt(*table, "PROPERTY", where);
    // RIINFO is optional, unlike the fields above: -1 means it is absent, and relations then come
    // out with empty rules, which later means no cascading.
    int riinfo = -1;
    for (int i = 0; i < table->FieldCount(); ++i) {
        if (text::EqualIgnoringLatinCase(table->Fields()[static_cast<std::size_t>(i)].Name,
                                         "RIINFO"))
            riinfo = i;
    }
    std::vector<Object> objects;
    for (table->First(); !table->Eof(); table->Next()) {
        Object o;
        o.id = table->GetValue(id).integer;
        o.parent = table->GetValue(parent).integer;
        // Character fields are padded with blanks to their full width, and the later comparisons
        // of type and name would fail on the padding.
        o.type = text::TrimBlanks(table->GetValue(type).text);
        o.name = text::TrimBlanks(table->GetValue(name).text);
        if (riinfo >= 0) o.riinfo = text::TrimBlanks(table->GetValue(riinfo).text);
        o.properties =
            ParseProperties(table->Binary(property), where + ", object " + std::to_string(o.id));
        objects.push_back(std::move(o));
    }
    return objects;
}

// The file name a path of the container names, written with either kind of slash.
std::string FileNameOf(const std::string& path) {
    // Cutting at the colon as well handles a drive without a slash: "c:orders.dbf" gives
    // "orders.dbf". A path that ends in a separator gives an empty name.
    const std::size_t slash = path.find_last_of("\\/:");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The pointer returned points into `objects`, so it holds only while that vector lives unchanged.
// It is null when no table has the name.
const Object* TableNamed(const std::vector<Object>& objects, const std::string& name) {
    for (const Object& o : objects) {
        if (text::EqualIgnoringLatinCase(o.type, "Table") &&
            text::EqualIgnoringLatinCase(o.name, name))
            return &o;
    }
    return nullptr;
}

// The empty text is refused on purpose: that is what makes Constant turn down a lone sign, "5."
// and ".5".
bool IsDigits(std::string_view s) {
    return !s.empty() && s.find_first_not_of("0123456789") == std::string_view::npos;
}

// A constant of the expression language: a number, a quoted text, a logical value.
std::optional<Value> Constant(std::string expression) {
    const std::string e = text::TrimBlanks(expression);
    if (e.size() >= 2) {
        const char open = e.front(), close = e.back();
        const bool quoted = (open == '\'' && close == '\'') || (open == '"' && close == '"') ||
                            (open == '[' && close == ']');
        // A closing quote inside means the text is an expression and not one constant: 'a' + 'b'
        // also begins and ends with a quote, but must not become a single string.
        if (quoted && e.substr(1, e.size() - 2).find(close) == std::string::npos)
            return Value::Str(e.substr(1, e.size() - 2));
    }
    const std::string upper = text::UpperLatin(e);
    if (upper == ".T." || upper == ".Y.") return Value::Bool(true);
    if (upper == ".F." || upper == ".N.") return Value::Bool(false);
    std::string_view digits = e;
    if (!digits.empty() && (digits.front() == '-' || digits.front() == '+'))
        digits.remove_prefix(1);
    const std::size_t point = digits.find('.');
    const std::string_view whole = digits.substr(0, point);
    // Eighteen digits always fit a 64-bit integer, so std::stoll below cannot overflow. A longer
    // number is treated as no constant.
    if (!IsDigits(whole) || whole.size() > 18) return std::nullopt;
    if (point == std::string_view::npos) return Value::Int(std::stoll(e));
    if (!IsDigits(digits.substr(point + 1))) return std::nullopt;
    // The number is passed on as text, so nothing is rounded through a binary double here; only a
    // leading plus is dropped.
    return Value::Decimal(Value::Kind::Bcd, e.front() == '+' ? e.substr(1) : e);
}

// Bytes from 0x80 up count as letters because the texts are UTF-8: an AND that touches a non-Latin
// letter is part of a name, not an operator.
bool IsWordChar(char c) {
    return c == '_' || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
           static_cast<unsigned char>(c) >= 0x80;
}

// The parts of an expression joined by AND (or .AND.) outside quoted text.
std::vector<std::string> AndParts(const std::string& e) {
    // Splits "qty>=1 AND qty<=100" into "qty>=1 " and " qty<=100"; the blanks are left for the
    // callers to trim. Without an AND the whole expression is the only part, and a quote that is
    // never closed hides the rest of the text from the split.
    std::vector<std::string> parts;
    std::size_t start = 0;
    char quote = 0;
    for (std::size_t i = 0; i < e.size(); ++i) {
        const char c = e[i];
        if (quote) {
            if (c == quote) quote = 0;
            continue;
        }
        if (c == '\'' || c == '"') {
            quote = c;
        } else if (c == '[') {
            // A bracketed text closes with a different character than it opens with, so the
            // closing one is remembered.
            quote = ']';
        } else if (text::UpperLatin(e.substr(i, 5)) == ".AND.") {
            // The dotted form has to be tested before the bare word, otherwise the split would
            // fall inside the dots and leave them on the neighbouring parts.
            parts.push_back(e.substr(start, i - start));
            start = i + 5;
            // The loop's own ++i adds the fifth character of the operator.
            i += 4;
        } else if (text::UpperLatin(e.substr(i, 3)) == "AND" && (i == 0 || !IsWordChar(e[i - 1])) &&
                   (i + 3 >= e.size() || !IsWordChar(e[i + 3]))) {
            parts.push_back(e.substr(start, i - start));
            start = i + 3;
            i += 2;
        }
    }
    parts.push_back(e.substr(start));
    return parts;
}

// An expression may use the long or the short name. The empty check matters because a container
// field may have no name, and an expression side with nothing in it would then match it.
bool NamesField(std::string name, const ContainerField& field, const std::string& short_name) {
    name = text::TrimBlanks(name);
    return !name.empty() && (text::EqualIgnoringLatinCase(name, field.name) ||
                             text::EqualIgnoringLatinCase(name, short_name));
}

// "field op constant", "constant op field" or "BETWEEN(field, low, high)", as comparisons.
bool Comparisons(const std::string& part, const ContainerField& field,
                 const std::string& short_name, std::vector<Comparison>& out) {
    // Returns false for whatever form it does not know, and the caller then has to drop the whole
    // rule. Parts added to `out` by earlier calls stay there.
    const std::string p = text::TrimBlanks(part);
    // The 8 is the length of "BETWEEN(". "BETWEEN(qty, 1, 100)" becomes qty >= 1 and qty <= 100.
    // Commas are split without regard to quotes, so a quoted bound with a comma yields more than
    // three arguments and is refused.
    if (text::UpperLatin(p.substr(0, 8)) == "BETWEEN(" && p.back() == ')') {
        std::vector<std::string> args;
        std::size_t start = 8;
        for (std::size_t comma; (comma = p.find(',', start)) != std::string::npos;
             start = comma + 1)
            args.push_back(p.substr(start, comma - start));
        args.push_back(p.substr(start, p.size() - 1 - start));
        if (args.size() != 3 || !NamesField(args[0], field, short_name)) return false;
        const std::optional<Value> low = Constant(args[1]), high = Constant(args[2]);
        if (!low || !high) return false;
        out.push_back({">=", *low});
        out.push_back({"<=", *high});
        return true;
    }
    // Two-character operators first, so that "<=" is not read as "<".
    static constexpr std::pair<const char*, const char*> kOperators[] = {
        {">=", ">="}, {"<=", "<="}, {"<>", "<>"}, {"!=", "<>"}, {"==", "="},
        {"#", "<>"},  {"=", "="},   {"<", "<"},   {">", ">"}};
    // Used when the constant stands on the left: "100 >= qty" becomes qty <= 100. It has to cover
    // each operator kOperators can yield, or a comparison would be lost while the function still
    // returned true.
    static constexpr std::pair<const char*, const char*> kMirrored[] = {
        {">=", "<="}, {"<=", ">="}, {"<", ">"}, {">", "<"}, {"=", "="}, {"<>", "<>"}};
    for (const auto& [written, op] : kOperators) {
        const std::size_t at = p.find(written);
        if (at == std::string::npos) continue;
        const std::string left = p.substr(0, at),
                          right = p.substr(at + std::string(written).size());
        if (NamesField(left, field, short_name)) {
            const std::optional<Value> c = Constant(right);
            if (!c) return false;
            out.push_back({op, *c});
            return true;
        }
        if (NamesField(right, field, short_name)) {
            const std::optional<Value> c = Constant(left);
            if (!c) return false;
            for (const auto& [from, to] : kMirrored) {
                if (std::string(op) == from) out.push_back({to, *c});
            }
            return true;
        }
        // The first operator found in table order decides; when neither side is the bare field
        // name, no other operator is tried.
        return false;
    }
    return false;
}

}  // namespace

// Only the file name of the link is used, its directories are dropped, and the container is looked
// for beside the table. An empty link gives an empty path.
fs::path ContainerOf(const fs::path& table, const std::string& backlink) {
    const std::string link = text::TrimBlanks(backlink.substr(0, backlink.find('\0')));
    const std::string name = FileNameOf(link);
    if (name.empty()) return {};
    return FindSibling(table.parent_path() / name, ".DBC");
}

ContainerTable ReadContainer(const fs::path& container, const fs::path& table) {
    const std::vector<Object> objects = ReadObjects(container);
    const std::string file = table.filename().string();
    // The table is matched by the file name in its path property, not by its object name, since
    // the two may differ.
    const Object* mine = nullptr;
    for (const Object& o : objects) {
        if (text::EqualIgnoringLatinCase(o.type, "Table") &&
            text::EqualIgnoringLatinCase(FileNameOf(o.properties.Text(kDbcPath)), file))
            mine = &o;
    }
    if (!mine) {
        throw SourceError("the database container " + EscapeControl(container.string()) +
                          " does not list the table " + EscapeControl(file));
    }
    ContainerTable out;
    out.row_rule = mine->properties.Text(kDbcRuleExpression);
    out.primary_tag = mine->properties.Text(kDbcPrimaryKey);
    for (const Object& o : objects) {
        if (o.parent != mine->id) continue;
        if (text::EqualIgnoringLatinCase(o.type, "Field")) {
            out.fields.push_back({o.name, o.properties.Text(kDbcDefaultValue),
                                  o.properties.Text(kDbcRuleExpression),
                                  o.properties.Text(kDbcCaption)});
        } else if (text::EqualIgnoringLatinCase(o.type, "Relation")) {
            // The relation names its parent by object name, so the parent's file is looked up
            // through its own table object. An unlisted parent leaves parent_file empty, which
            // ApplyContainerKeys takes as the sign to skip the relation.
            const Object* parent = TableNamed(objects, o.properties.Text(kDbcParentTable));
            out.relations.push_back({o.properties.Text(kDbcChildTag),
                                     parent ? FileNameOf(parent->properties.Text(kDbcPath)) : "",
                                     o.properties.Text(kDbcParentTag), o.riinfo});
        }
    }
    return out;
}

void ApplyContainerFields(const ContainerTable& container, std::vector<FieldDef>& fields,
                          std::vector<SourceWarning>& notes) {
    // Fields are paired by position alone, so with differing counts names and rules could land on
    // the wrong fields.
    if (container.fields.size() != fields.size()) {
        notes.push_back({"its database container lists " + std::to_string(container.fields.size()) +
                             " fields for it, the table has " + std::to_string(fields.size()) +
                             "; the long names, defaults and rules there are left out",
                         false});
        return;
    }
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const ContainerField& c = container.fields[i];
        FieldDef& f = fields[i];
        // This must come before the name is replaced below: f.Name is still the short name here,
        // and a rule may be written with it.
        f.Rules = RulesOfField(c, f.Name);
        if (c.name.empty()) continue;
        f.Name = CleanName(text::Utf8ToCp1251(c.name));
        f.Utf8Name = c.name;
    }
}

std::vector<RelationDef> ApplyContainerKeys(const ContainerTable& container,
                                            std::vector<IndexDef>& indexes,
                                            std::vector<SourceWarning>& notes) {
    // Container texts are UTF-8, so the name is converted before it is compared with the index
    // names. An empty name finds nothing; without that check it could match an unnamed index.
    auto tag = [&](const std::string& name) -> IndexDef* {
        for (IndexDef& x : indexes) {
            if (!name.empty() && text::EqualIgnoringLatinCase(x.Name, text::Utf8ToCp1251(name)))
                return &x;
        }
        return nullptr;
    };
    if (IndexDef* primary = tag(container.primary_tag)) primary->Options |= kIndexPrimary;
    if (!text::TrimBlanks(container.row_rule).empty()) {
        notes.push_back({"the row rule " + text::TrimBlanks(container.row_rule) +
                             " of its database container has no SQL form: not carried",
                         false});
    }
    std::vector<RelationDef> out;
    for (const ContainerRelation& r : container.relations) {
        const IndexDef* child = tag(r.child_tag);
        const std::string rule = "the relation to " +
                                 (r.parent_file.empty() ? std::string("a table") : r.parent_file) +
                                 " in its database container is not carried: ";
        if (r.parent_file.empty()) {
            notes.push_back({rule + "the container does not list its parent table", false});
            continue;
        }
        if (!child || child->Fields.empty()) {
            notes.push_back(
                {rule + "its tag " + r.child_tag + " is no index of the table's fields", false});
            continue;
        }
        RelationDef def;
        def.Name = text::Utf8ToCp1251(r.child_tag);
        for (std::size_t start = 0;;) {
            const std::size_t end = child->Fields.find(';', start);
            // On the last field `end` is npos, and substr clips the huge count to the rest of the
            // text: "A;B" gives "A", then "B".
            def.Fields.push_back(child->Fields.substr(start, end - start));
            if (end == std::string::npos) break;
            start = end + 1;
        }
        def.MasterTable = text::Utf8ToCp1251(r.parent_file);
        // The first letter governs updates and the second deletes: "CRI" cascades updates but not
        // deletes. A letter other than C, or a missing one, leaves the flag false.
        def.CascadeUpdate = !r.rules.empty() && (r.rules[0] == 'C' || r.rules[0] == 'c');
        def.CascadeDelete = r.rules.size() > 1 && (r.rules[1] == 'C' || r.rules[1] == 'c');
        out.push_back(std::move(def));
    }
    return out;
}

FieldRules RulesOfField(const ContainerField& field, const std::string& short_name) {
    FieldRules rules;
    rules.Caption = field.caption;
    if (!text::TrimBlanks(field.default_value).empty()) {
        if (std::optional<Value> v = Constant(field.default_value)) {
            rules.Default = *v;
        } else {
            rules.Unmapped.push_back("default " + text::TrimBlanks(field.default_value));
        }
    }
    if (!text::TrimBlanks(field.rule).empty()) {
        std::vector<Comparison> checks;
        bool plain = true;
        // A rule is taken whole or not at all. In "qty >= 1 AND qty < price" the first part
        // converts, but the second compares with no constant, so the collected check is discarded
        // and the full text goes to Unmapped.
        for (const std::string& part : AndParts(field.rule))
            plain = plain && Comparisons(part, field, short_name, checks);
        if (plain) {
            rules.Checks = std::move(checks);
        } else {
            rules.Unmapped.push_back("rule " + text::TrimBlanks(field.rule));
        }
    }
    return rules;
}

}  // namespace dorvask::source
