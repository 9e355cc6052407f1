/*
 * Pairs the saved edits with freshly read fields by position within their table, then rebuilds
 * each domain's member list from the resulting domain indexes. Entries that no longer fit their
 * field are passed over, leaving it as derived.
 */
#include "shell/field_edits.h"

#include <algorithm>
#include <unordered_map>

namespace dorvask {

void ApplyFieldEdits(const std::map<std::string, std::vector<FieldEdit>>& edits,
                     const TTableDataList& tables, TFieldDataList& fields,
                     TDomainDataList& domains) {
    std::unordered_map<std::string, std::int32_t> domain_at;
    // Walking down lets the lowest index win when two domains share a name.
    for (std::int32_t j = domains.Count() - 1; j >= 0; --j)
        domain_at[domains[j].Name.str()] = j;
    std::vector<std::size_t> next(static_cast<std::size_t>(std::max(tables.Count(), 0)), 0);
    for (TFieldData& f : fields) {
        if (!tables.Contains(f.TableIndex)) continue;
        auto table = edits.find(tables[f.TableIndex].SourceName.str());
        if (table == edits.end()) continue;
        // Counts the field before the checks below, so one mismatch does not shift the entries of
        // the fields after it.
        const std::size_t k = next[static_cast<std::size_t>(f.TableIndex)]++;
        if (k >= table->second.size()) continue;
        const FieldEdit& e = table->second[k];
        if (e.source_name != f.SourceName.str() || e.field_type != f.FieldType) continue;
        if (!e.new_name.empty()) f.NewName = e.new_name;
        f.Required = e.required;
        f.InPrimaryKey = e.in_primary_key;
        f.Checked = e.checked;
        if (e.source_size == f.SourceSize && e.source_scale == f.SourceScale) {
            f.Size = e.size;
            f.Scale = e.scale;
        }
        if (e.domain.empty()) {
            f.DomainIndex = -1;
        } else if (auto found = domain_at.find(e.domain); found != domain_at.end()) {
            f.DomainIndex = found->second;
        }
    }
    for (TDomainData& d : domains)
        d.FieldList.Clear();
    // Runs over all fields, edited or not, because the lists were just emptied.
    for (std::int32_t k = 0; k < fields.Count(); ++k) {
        if (domains.Contains(fields[k].DomainIndex))
            domains[fields[k].DomainIndex].FieldList.Add(k);
    }
}

}  // namespace dorvask
