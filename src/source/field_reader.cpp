#include "source/field_reader.h"

#include "model/text.h"

namespace dorvask {

namespace {

void ReadOneTable(const source::SourceEngine& engine, SourceTableObject& table1,
                  std::int32_t table_index, TFieldDataList& fields, TIndexDataList& indexes,
                  bool upper_case) {
    table1.Table = engine.OpenTable(table1.DatabaseName, table1.TableName);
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
        f.Required = def.Required;
        f.Checked = true;
        fields.Add(f);
    }
    const auto& index_defs = table1.Table->Indexes();
    for (std::size_t j = 0; j < index_defs.size(); ++j) {
        const source::IndexDef& def = index_defs[j];
        TIndexData x;
        x.TableIndex = table_index;
        x.IndexNo = static_cast<std::int32_t>(j) + 1;
        x.Name = def.Name;
        x.Options = def.Options;
        x.Checked = true;
        const bool primary = (def.Options & kIndexPrimary) != 0;
        std::string_view pieces = def.Fields;
        while (!pieces.empty()) {
            std::size_t semi = pieces.find(';');
            std::string_view piece = pieces.substr(0, semi);
            pieces = semi == std::string_view::npos ? std::string_view() : pieces.substr(semi + 1);
            if (piece.empty()) continue;
            for (std::int32_t p = start; p < fields.Count(); ++p) {
                if (text::UpperLatin(fields[p].SourceName.str()) == text::UpperLatin(piece)) {
                    x.FieldList.Add(p);
                    if (primary) fields[p].InPrimaryKey = true;
                    break;
                }
            }
        }
        indexes.Add(x);
    }
}

}  // namespace

void ReadFieldsAndIndexes(const source::SourceEngine& engine, SourceTableObject& table1,
                          const source::SourceId& source, const TTableDataList& tables,
                          TFieldDataList& fields, TIndexDataList& indexes, bool upper_case,
                          WarningList& warnings) {
    fields.Clear();
    indexes.Clear();
    warnings.Clear();
    table1.Close();
    table1.DatabaseName = source;
    for (std::int32_t t = 0; t < tables.Count(); ++t) {
        if (!tables[t].Use) continue;
        table1.TableName = tables[t].SourceName.str();
        const std::string listed = text::Cp1251ToUtf8(table1.TableName);
        try {
            ReadOneTable(engine, table1, t, fields, indexes, upper_case);
            for (const source::SourceWarning& w : table1.Table->Warnings())
                warnings.Add(listed, w.text, w.data_loss);
        } catch (const std::exception& e) {
            // A table that cannot be read keeps what was read before the failure; the user
            // sees it on the Fields page and in the warnings, and the other tables go on.
            warnings.Add(listed, e.what(), true);
        }
        table1.Close();
    }
}

}  // namespace dorvask
