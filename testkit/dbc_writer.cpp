#include "testkit/dbc_writer.h"

#include "source/dbase/dbc_container.h"
#include "testkit/dbase_writer.h"
#include "testkit/fixtures.h"

namespace dorvask::testkit {

namespace {

// A property whose value is given, a text ending in its NUL.
std::string TextProperty(std::uint8_t id, const std::string& value) {
    return value.empty() ? std::string() : DbcProperty(id, value + std::string(1, '\0'));
}

}  // namespace

std::string DbcProperty(std::uint8_t id, const std::string& value) {
    const std::uint32_t length = static_cast<std::uint32_t>(7 + value.size());
    std::string out;
    for (int i = 0; i < 4; ++i)
        out += static_cast<char>((length >> (8 * i)) & 0xFF);
    out += std::string("\x01\x00", 2);
    out += static_cast<char>(id);
    return out + value;
}

void WriteDbc(const std::filesystem::path& dbc, const std::vector<DbcTableSpec>& tables,
              const std::vector<DbcRelationSpec>& relations) {
    // Memo fields of 4 bytes; PROPERTY and CODE hold binary data. A container without its
    // index (.DCX): the table flags say memo and database only.
    DbfWriter w({0x30,
                 0x03,
                 0x06,
                 {{"OBJECTID", 'I', 4},
                  {"PARENTID", 'I', 4},
                  {"OBJECTTYPE", 'C', 10},
                  {"OBJECTNAME", 'C', 128},
                  {"PROPERTY", 'M', 4, 0, 0x04},
                  {"CODE", 'M', 4, 0, 0x04},
                  {"RIINFO", 'C', 6},
                  {"USER", 'M', 4}}});
    std::int32_t next = 1;
    auto add = [&](std::int32_t parent, const char* type, const std::string& name,
                   const std::string& properties, const std::string& riinfo = "") {
        const std::int32_t id = next++;
        w.Add({Int32LE(id), Int32LE(parent), type, name, properties, std::nullopt, riinfo,
               std::nullopt});
        return id;
    };
    add(1, "Database", "Database", "");
    add(1, "Database", "TransactionLog", "");
    add(1, "Database", "StoredProceduresSource", "");
    add(1, "Database", "StoredProceduresObject", "");
    std::vector<std::int32_t> ids;
    for (const DbcTableSpec& t : tables) {
        const std::int32_t table = add(1, "Table", t.name,
                                       TextProperty(source::kDbcPath, t.path) +
                                           TextProperty(source::kDbcPrimaryKey, t.primary_tag) +
                                           TextProperty(source::kDbcRuleExpression, t.row_rule));
        ids.push_back(table);
        for (const DbcFieldSpec& f : t.fields) {
            add(table, "Field", f.name,
                TextProperty(source::kDbcRuleExpression, f.rule) +
                    TextProperty(source::kDbcDefaultValue, f.default_value) +
                    TextProperty(source::kDbcCaption, f.caption));
        }
    }
    for (const DbcRelationSpec& r : relations) {
        std::int32_t child = 0;
        for (std::size_t i = 0; i < tables.size(); ++i) {
            if (tables[i].name == r.child_table) child = ids[i];
        }
        add(child, "Relation", "Relation " + std::to_string(next),
            TextProperty(source::kDbcChildTag, r.child_tag) +
                TextProperty(source::kDbcParentTable, r.parent_table) +
                TextProperty(source::kDbcParentTag, r.parent_tag),
            r.rules);
    }
    WriteFile(dbc, w.TableBytes());
    std::filesystem::path memo = dbc;
    WriteFile(memo.replace_extension(".DCT"), w.MemoBytes());
}

}  // namespace dorvask::testkit
