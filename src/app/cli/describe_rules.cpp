/*
 * Shows a table's field rules and its master/detail relations in two forms: rows of text for the
 * terminal and members of a JSON object. Both forms get a field's rules from RulesOf and skip
 * fields without any, so they agree on what is listed. Names, defaults and checks are converted
 * from code page 1251 to UTF-8 on the way; after that the row functions pass texts through
 * TerminalText and the JSON function through Json.
 */
#include "app/cli/describe_rules.h"

#include "app/cli/json.h"
#include "app/cli/source_command.h"
#include "app/cli/terminal_text.h"
#include "model/data_rules.h"
#include "model/records.h"
#include "model/text.h"
#include "model/types.h"
#include "source/field_reader.h"

namespace dorvask::cli {

namespace {

// A field's rules as migrate carries them (UTF-8): the default as an SQL literal, the check
// as a condition on the field's name.
struct ShownRules {
    std::string name, default_value, check, caption;
    bool generator = false;
    std::vector<std::string> not_carried;
    // The name is left out of the test, since having one is not a rule.
    bool Any() const {
        return generator || !default_value.empty() || !check.empty() || !caption.empty() ||
               !not_carried.empty();
    }
};

ShownRules RulesOf(const source::FieldDef& def) {
    TFieldData f;
    TakeFieldRules(def.Rules, f);
    ShownRules r;
    r.name = ShownName(def);
    r.default_value = text::Cp1251ToUtf8(f.Default);
    // The condition is written on the field's shown name, so r.name must be set before this line.
    r.check = CheckCondition(text::Cp1251ToUtf8(f.Check), r.name);
    // Taken as it is, unlike the default and the check, which are converted from code page 1251.
    r.caption = def.Rules.Caption;
    r.generator = def.Type == ftAutoInc;
    r.not_carried = def.Rules.Unmapped;
    return r;
}

// The separator is added only once out holds something, so "a" and "b" with ", " give "a, b", and
// an empty list gives an empty text.
std::string Joined(const std::vector<std::string>& items, const char* separator) {
    std::string out;
    for (const std::string& item : items)
        out += (out.empty() ? "" : separator) + item;
    return out;
}

std::vector<std::string> RelationFields(const source::RelationDef& r) {
    std::vector<std::string> names;
    for (const std::string& name : r.Fields)
        names.push_back(text::Cp1251ToUtf8(name));
    return names;
}

const char* Action(bool cascade) {
    return cascade ? "cascade" : "restrict";
}

void JsonList(std::ostream& out, const std::vector<std::string>& items) {
    out << "[";
    for (std::size_t i = 0; i < items.size(); ++i)
        out << (i ? "," : "") << Json(items[i]);
    out << "]";
}

}  // namespace

Rows RuleRows(const source::SourceTable& table) {
    Rows rows = {{"#", "Field", "Default", "Check", "Caption", "Generator", "Not carried"}};
    int no = 0;
    for (const source::FieldDef& def : table.Fields()) {
        // Counted before the skip, so the number is the field's place in the table: rules on
        // fields 2 and 5 alone are listed as 2 and 5.
        ++no;
        const ShownRules r = RulesOf(def);
        if (!r.Any()) continue;
        rows.push_back({std::to_string(no), r.name, TerminalText(r.default_value),
                        TerminalText(r.check), TerminalText(r.caption), r.generator ? "yes" : "",
                        TerminalText(Joined(r.not_carried, "; "))});
    }
    return rows;
}

Rows RelationRows(const source::SourceTable& table) {
    Rows rows = {{"Name", "Fields", "Master", "On update", "On delete"}};
    for (const source::RelationDef& r : table.Relations()) {
        rows.push_back({TerminalText(text::Cp1251ToUtf8(r.Name)),
                        TerminalText(Joined(RelationFields(r), ", ")),
                        TerminalText(text::Cp1251ToUtf8(r.MasterTable)), Action(r.CascadeUpdate),
                        Action(r.CascadeDelete)});
    }
    return rows;
}

std::string GeneratorNote(const source::SourceTable& table) {
    // The first autoincrement field settles it; the note is the same however many there are.
    for (const source::FieldDef& def : table.Fields()) {
        if (def.Type == ftAutoInc)
            return "A generator and a trigger number every new row that comes without a value, "
                   "from past the highest value copied (migrate --no-generators leaves them "
                   "out).";
    }
    return {};
}

void DescribeRulesJson(std::ostream& out, const source::SourceTable& table) {
    out << "\"rules\":[";
    bool first = true;
    for (const source::FieldDef& def : table.Fields()) {
        const ShownRules r = RulesOf(def);
        if (!r.Any()) continue;
        out << (first ? "" : ",") << "{\"field\":" << Json(r.name)
            << ",\"default\":" << Json(r.default_value) << ",\"check\":" << Json(r.check)
            << ",\"caption\":" << Json(r.caption)
            << ",\"generator\":" << (r.generator ? "true" : "false") << ",\"not_carried\":";
        JsonList(out, r.not_carried);
        out << "}";
        // Cleared only after an object is written, so skipped fields leave no stray comma.
        first = false;
    }
    out << "],\"relations\":[";
    // Set again because the relations form a new array, whose first object takes no comma either.
    first = true;
    for (const source::RelationDef& r : table.Relations()) {
        out << (first ? "" : ",") << "{\"name\":" << Json(text::Cp1251ToUtf8(r.Name))
            << ",\"fields\":";
        JsonList(out, RelationFields(r));
        out << ",\"master\":" << Json(text::Cp1251ToUtf8(r.MasterTable))
            << ",\"on_update\":" << Json(Action(r.CascadeUpdate))
            << ",\"on_delete\":" << Json(Action(r.CascadeDelete)) << "}";
        first = false;
    }
    out << "],";
}

}  // namespace dorvask::cli
