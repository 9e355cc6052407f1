/*
 * Gives the Paradox tests one way to find a fixture, open a table and flatten it into strings, so
 * that whole tables can be compared in a single check. Reading moves the cursor of the table it is
 * given and leaves it at the end.
 */
#pragma once
// Helpers shared by the Paradox reader tests.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "model/text.h"
#include "source/paradox/paradox_table.h"
#include "testkit/fixtures.h"

namespace dorvask::source::paradox_test {

inline std::filesystem::path Fixture(const std::string& relative) {
    return testkit::FixturesDir() / "paradox" / relative;
}

inline std::unique_ptr<SourceTable> Open(const std::filesystem::path& file,
                                         const std::string& codepage = {}) {
    OpenOptions options;
    // An empty name leaves the choice to the reader, which then goes by the table itself.
    options.codepage = codepage;
    return OpenParadoxTable(file, options);
}

// Every record of the table as text (FormatValue), UTF-8; binary values as their size.
inline std::vector<std::vector<std::string>> ReadAll(SourceTable& t) {
    std::vector<std::vector<std::string>> rows;
    for (t.First(); !t.Eof(); t.Next()) {
        std::vector<std::string> row;
        for (int i = 0; i < t.FieldCount(); ++i) {
            Value v = t.GetValue(i);
            row.push_back(v.kind == Value::Kind::Binary ? "<" + std::to_string(v.text.size()) + ">"
                                                        : FormatValue(v));
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

inline std::string Names(const SourceTable& t) {
    std::string out;
    // Field names are held in cp1251 and compared as UTF-8.
    for (const FieldDef& f : t.Fields())
        out += (out.empty() ? "" : ",") + text::Cp1251ToUtf8(f.Name);
    return out;
}

}  // namespace dorvask::source::paradox_test
