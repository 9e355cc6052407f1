#include "model/data_rules.h"

#include "model/identifiers.h"
#include "model/text.h"
#include "model/types.h"

namespace dorvask {

namespace {

bool Used(const TTableDataList& tables, std::int32_t t) {
    return tables.Contains(t) && tables[t].Use;
}

bool IsWordChar(char c) {
    return c == '_' || c == '$' || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') ||
           (c >= 'a' && c <= 'z') || static_cast<unsigned char>(c) >= 0x80;
}

// The words of a statement: names (a quoted one whole, quotes included), quoted texts and
// single signs; blanks and comments between them dropped. `at` is where each word starts.
struct Words {
    std::vector<std::string> words;
    std::vector<std::size_t> at;
};

Words SplitWords(std::string_view s) {
    Words out;
    std::size_t i = 0;
    while (i < s.size()) {
        const char c = s[i];
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            ++i;
        } else if (s.substr(i, 2) == "/*") {
            const std::size_t end = s.find("*/", i + 2);
            i = end == std::string_view::npos ? s.size() : end + 2;
        } else if (s.substr(i, 2) == "--") {
            const std::size_t end = s.find('\n', i);
            i = end == std::string_view::npos ? s.size() : end + 1;
        } else if (c == '"' || c == '\'') {
            std::size_t end = i + 1;
            while (end < s.size()) {
                if (s[end] == c && (end + 1 >= s.size() || s[end + 1] != c)) break;
                end += s[end] == c ? 2 : 1;
            }
            end = std::min(end + 1, s.size());
            out.words.emplace_back(s.substr(i, end - i));
            out.at.push_back(i);
            i = end;
        } else if (IsWordChar(c)) {
            std::size_t end = i;
            while (end < s.size() && IsWordChar(s[end]))
                ++end;
            out.words.emplace_back(s.substr(i, end - i));
            out.at.push_back(i);
            i = end;
        } else {
            out.words.emplace_back(1, c);
            out.at.push_back(i);
            ++i;
        }
    }
    return out;
}

bool Is(const Words& w, std::size_t k, std::string_view word) {
    return k < w.words.size() && text::UpperLatin(w.words[k]) == word;
}

// A list of names between parentheses from word k on; k moves past the ")".
std::optional<std::vector<std::string>> NameList(const Words& w, std::size_t& k) {
    if (!Is(w, k, "(")) return std::nullopt;
    std::vector<std::string> names;
    for (++k; k < w.words.size(); ++k) {
        const std::string& word = w.words[k];
        if (word == ")") {
            ++k;
            return names.empty() ? std::nullopt : std::optional(names);
        }
        if (word == ",") continue;
        if (!IsWordChar(word[0]) && word[0] != '"') return std::nullopt;
        names.push_back(word);
    }
    return std::nullopt;
}

}  // namespace

std::optional<ConstraintStatement> ParseConstraintStatement(std::string_view statement) {
    const Words w = SplitWords(statement);
    if (!Is(w, 0, "ALTER") || !Is(w, 1, "TABLE") || !Is(w, 3, "ADD") || !Is(w, 4, "CONSTRAINT") ||
        w.words.size() < 7) {
        return std::nullopt;
    }
    ConstraintStatement c;
    c.table = w.words[2];
    c.name = w.words[5];
    std::size_t k = 6;
    if (Is(w, k, "CHECK") && Is(w, k + 1, "(")) {
        // The condition runs to the parenthesis that closes the first one.
        int depth = 0;
        for (std::size_t j = k + 1; j < w.words.size(); ++j) {
            if (w.words[j] == "(") ++depth;
            if (w.words[j] == ")" && --depth == 0) {
                const std::size_t from = w.at[k + 1] + 1;
                c.condition = text::TrimBlanks(statement.substr(from, w.at[j] - from));
                c.kind = ConstraintStatement::Kind::Check;
                return c;
            }
        }
        return std::nullopt;
    }
    if (!Is(w, k, "FOREIGN") || !Is(w, k + 1, "KEY")) return std::nullopt;
    k += 2;
    auto columns = NameList(w, k);
    if (!columns || !Is(w, k, "REFERENCES") || k + 1 >= w.words.size()) return std::nullopt;
    c.master = w.words[k + 1];
    k += 2;
    auto master_columns = NameList(w, k);
    if (!master_columns || master_columns->size() != columns->size()) return std::nullopt;
    c.kind = ConstraintStatement::Kind::ForeignKey;
    c.columns = std::move(*columns);
    c.master_columns = std::move(*master_columns);
    return c;
}

void NameDataRules(const TTableDataList& tables, TFieldDataList& fields,
                   const TIndexDataList& indexes, TRelationDataList& relations) {
    // Generators, triggers and constraints are three namespaces of the server; a constraint
    // also must not take the name of an index.
    UniqueNames generators, triggers, constraints;
    for (const TIndexData& x : indexes) {
        if (Used(tables, x.TableIndex)) constraints.Reserve(x.Name.str());
    }
    for (TFieldData& f : fields) {
        f.Generator = SqlName();
        f.Trigger = SqlName();
        f.CheckName = SqlName();
        if (!Used(tables, f.TableIndex)) continue;
        const std::string stem = tables[f.TableIndex].NewName.str() + "_" + f.NewName.str();
        if (f.FieldType == ftAutoInc) {
            f.Generator = generators.Take("GEN_" + stem);
            f.Trigger = triggers.Take("BI_" + stem);
        }
        if (!f.Check.empty()) f.CheckName = constraints.Take("CHK_" + stem);
    }
    for (TRelationData& r : relations) {
        r.Name = SqlName();
        if (!Used(tables, r.TableIndex)) continue;
        const std::int32_t master = MasterTableOf(r, tables);
        const std::string master_name =
            master >= 0 ? tables[master].NewName.str() : StripExtension(r.MasterTable.str());
        r.Name = constraints.Take("FK_" + tables[r.TableIndex].NewName.str() + "_" +
                                  Transliterate(text::UpperLatin(master_name)));
    }
}

bool HasAutoIncrementFields(const TTableDataList& tables, const TFieldDataList& fields) {
    for (const TFieldData& f : fields) {
        if (f.FieldType == ftAutoInc && Used(tables, f.TableIndex)) return true;
    }
    return false;
}

std::string RulesMark(const TFieldData& field) {
    std::vector<std::string> parts;
    if (field.FieldType == ftAutoInc) parts.emplace_back("generator");
    if (!field.Default.empty()) parts.push_back("default " + field.Default);
    if (!field.Check.empty())
        parts.push_back("check " + CheckCondition(field.Check, field.NewName.str()));
    if (!field.Caption.empty()) parts.emplace_back("caption");
    if (!field.Unmapped.empty()) parts.push_back("not carried: " + field.Unmapped);
    std::string out;
    for (const std::string& part : parts)
        out += (out.empty() ? "" : "; ") + part;
    return out;
}

std::string CheckCondition(std::string_view check, std::string_view column) {
    std::string out;
    for (std::size_t i = 0; i < check.size();) {
        const char c = check[i];
        if (c == '\'') {
            // Quoted text is copied whole; a doubled quote stays inside it.
            std::size_t end = i + 1;
            while (end < check.size()) {
                if (check[end] == '\'' && (end + 1 >= check.size() || check[end + 1] != '\''))
                    break;
                end += check[end] == '\'' ? 2 : 1;
            }
            end = std::min(end + 1, check.size());
            out.append(check.substr(i, end - i));
            i = end;
        } else if (IsWordChar(c)) {
            std::size_t end = i;
            while (end < check.size() && IsWordChar(check[end]))
                ++end;
            const std::string_view word = check.substr(i, end - i);
            if (text::UpperLatin(word) == "VALUE") {
                out.append(column);
            } else {
                out.append(word);
            }
            i = end;
        } else {
            out += c;
            ++i;
        }
    }
    return out;
}

std::string SqlString(std::string_view text) {
    std::string out = "'";
    for (char c : text) {
        out += c;
        if (c == '\'') out += '\'';
    }
    return out + "'";
}

std::int32_t MasterTableOf(const TRelationData& relation, const TTableDataList& tables) {
    for (std::int32_t t = 0; t < tables.Count(); ++t) {
        if (tables[t].Use &&
            text::EqualIgnoringLatinCase(tables[t].SourceName.str(), relation.MasterTable.str()))
            return t;
    }
    return -1;
}

}  // namespace dorvask
