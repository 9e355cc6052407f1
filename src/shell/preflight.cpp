/*
 * Sums up, for each used table, what a copy would lose, round or widen, and turns the sums into
 * text. Preflight() joins a table to its profile and warnings, DescribeFields() adds the per-field
 * findings by setting the column type against the profiled values, and PreflightLines() prints the
 * result with a total. It works on the lists and profiles it is given, so these must be filled
 * beforehand.
 */
#include "shell/preflight.h"

#include <algorithm>
#include <cstdio>

#include "model/text.h"
#include "model/types.h"

namespace dorvask {

namespace {

// A domain counts only when it is checked and has a known type; otherwise the field's column is
// typed on its own.
bool HasDomain(const TFieldData& f, const TDomainDataList& domains) {
    return domains.Contains(f.DomainIndex) && domains[f.DomainIndex].Checked &&
           domains[f.DomainIndex].TypeCode != tcUnknown;
}

// The type a field's column gets: its domain's, or its own when it has no domain the script
// creates.
TDomainData FinalType(const TFieldData& f, const TDomainDataList& domains) {
    return HasDomain(f, domains) ? domains[f.DomainIndex] : ColumnTypeFromField(f);
}

// The type the program derives for the field, as a domain or as a column of its own, with or
// without what its values need.
TDomainData DerivedType(TFieldData f, bool as_domain, bool with_values) {
    // f is a copy, so clearing what the values need leaves the caller's field alone.
    if (!with_values) f.ValueWhole = -1;
    if (!as_domain) return ColumnTypeFromField(f);
    TDomainData d;
    d.FieldType = f.FieldType;
    d.Size = f.Size;
    d.Scale = f.Scale;
    DomainTypeFromFieldType(d);
    WidenForValues(d, f);
    return d;
}

// Tells apart only double from non-double, the size and the scale, so a SMALLINT and an INTEGER of
// equal size and scale count as the same.
bool SameType(const TDomainData& a, const TDomainData& b) {
    return (a.TypeCode == tcDouble) == (b.TypeCode == tcDouble) && a.Size == b.Size &&
           a.Scale == b.Scale;
}

// The numbers of the field that a column of `type` keeps only as its nearest value.
std::int64_t Rounded(const TFieldData& f, const TDomainData& type, const source::FieldProfile& p) {
    switch (type.TypeCode) {
        case tcSmallint:
        case tcInteger:
        case tcBigint:
            return p.MorePlacesThan(0);
        case tcNumeric:
        case tcDecimal:
            // With a scale of 2, 1.234 is counted and 1.25 is not.
            return p.MorePlacesThan(type.Scale);
        case tcDouble:
            // Only currency and BCD fields are checked for numbers too long for a double; any
            // other field gives 0.
            return f.FieldType == ftCurrency || f.FieldType == ftBCD ? p.long_numbers : 0;
        default:
            return 0;
    }
}

std::string TypeOnly(TDomainData type) {
    type.NotNull = false;
    return TypeText(type);
}

void DescribeFields(std::int32_t t, const TFieldDataList& fields, const TDomainDataList& domains,
                    const source::TableProfile& profile, TablePreflight& out) {
    for (const TFieldData& f : fields) {
        if (f.TableIndex != t) continue;
        // Each test adds 0 or 1: a field with a default and a caption but no check adds 2. This
        // stands before the range check so that fields without a profile are counted too.
        out.rules_carried += !f.Default.empty() + !f.Check.empty() + !f.Caption.empty();
        // FieldNo starts at 1. A 0 becomes -1 and, cast to an unsigned type, a huge index that the
        // next line rejects.
        const auto at = static_cast<std::size_t>(f.FieldNo - 1);
        if (at >= profile.fields.size()) continue;
        const source::FieldProfile& p = profile.fields[at];
        out.damaged += p.damaged;
        const TDomainData type = FinalType(f, domains);
        const std::string name = text::Cp1251ToUtf8(f.NewName.str());
        // Widened: the classic derivation would have given a narrower type.
        const bool as_domain = HasDomain(f, domains);
        const TDomainData classic = DerivedType(f, as_domain, false);
        // Compares two derivations and not the final type, so a type edited by hand is not by
        // itself reported as widened.
        if (!SameType(classic, DerivedType(f, as_domain, true))) {
            out.widened.push_back(name + " " + TypeOnly(type) + ", not " + TypeOnly(classic) +
                                  ": its values need it");
        }
        const std::int64_t rounded = Rounded(f, type, p);
        if (rounded > 0) {
            out.rounded += rounded;
            out.roundings.push_back(name + ": " + std::to_string(rounded) +
                                    (rounded == 1 ? " value" : " values") +
                                    " to the nearest value of " + TypeOnly(type));
        }
    }
}

}  // namespace

// A widened type alone is no change, nor is a warning without data_loss.
bool TablePreflight::Changes() const {
    return damaged > 0 || replaced_characters > 0 || rounded > 0 || !error.empty() ||
           std::any_of(warnings.begin(), warnings.end(),
                       [](const Warning& w) { return w.data_loss; });
}

std::vector<TablePreflight> Preflight(const TTableDataList& tables, const TFieldDataList& fields,
                                      const TDomainDataList& domains,
                                      const TRelationDataList& relations,
                                      const std::vector<source::TableProfile>& profiles,
                                      const WarningList& warnings) {
    std::vector<TablePreflight> out;
    for (std::int32_t t = 0; t < tables.Count(); ++t) {
        if (!tables[t].Use) continue;
        TablePreflight table;
        table.source = text::Cp1251ToUtf8(tables[t].SourceName.str());
        table.destination = text::Cp1251ToUtf8(tables[t].NewName.str());
        // Warnings are looked up by the UTF-8 name, while the profiles below are matched by the
        // unconverted source name.
        table.warnings = warnings.For(table.source);
        for (const TRelationData& r : relations)
            table.rules_carried += r.TableIndex == t;
        const auto profile = std::find_if(
            profiles.begin(), profiles.end(),
            [&](const source::TableProfile& p) { return p.table == tables[t].SourceName.str(); });
        if (profile == profiles.end()) {
            // The error makes Changes() true, so a table whose values were not read is not
            // reported as arriving whole.
            table.error = "its values were not read";
        } else {
            table.records = profile->records;
            // The starting value, to which DescribeFields() adds each field's damaged values;
            // assigned after that call, it would wipe them.
            table.damaged = profile->damaged_records;
            table.replaced_characters = profile->replaced_characters;
            table.error = profile->error;
            table.seconds = profile->seconds;
            DescribeFields(t, fields, domains, *profile, table);
        }
        out.push_back(std::move(table));
    }
    return out;
}

std::vector<std::string> PreflightLines(const std::vector<TablePreflight>& tables) {
    std::vector<std::string> lines;
    std::int64_t records = 0, damaged = 0, replaced = 0, rounded = 0;
    int changing = 0;
    for (const TablePreflight& t : tables) {
        std::string head = t.source + " -> " + t.destination + ": ";
        // For a table with an error the counts are left out of its line but still go into the
        // totals.
        if (!t.error.empty()) {
            head += "cannot be read: " + t.error;
        } else {
            head += std::to_string(t.records) + " records, " + std::to_string(t.damaged) +
                    " damaged values, " + std::to_string(t.rounded) + " values rounded";
            if (t.replaced_characters > 0)
                head += ", " + std::to_string(t.replaced_characters) + " characters replaced";
            head += ", " + std::to_string(t.rules_carried) + " rules carried";
        }
        lines.push_back(head);
        for (const std::string& w : t.widened)
            lines.push_back("  widened: " + w);
        for (const std::string& r : t.roundings)
            lines.push_back("  rounded: " + r);
        for (const Warning& w : t.warnings)
            lines.push_back("  " + std::string(w.data_loss ? "warning: " : "note: ") + w.text);
        records += t.records;
        damaged += t.damaged;
        replaced += t.replaced_characters;
        rounded += t.rounded;
        // Changes() adds 0 or 1, so a table with several losses counts once; the closing line says
        // that every record arrives whole only when the sum is 0.
        changing += t.Changes();
    }
    lines.push_back(
        std::to_string(tables.size()) + " tables: " + std::to_string(records) + " records, " +
        std::to_string(damaged) + " damaged values, " + std::to_string(rounded) +
        " values rounded, " + std::to_string(replaced) + " characters replaced; " +
        (changing == 0 ? std::string("every record would arrive whole")
                       : std::to_string(changing) + " tables would lose or change something"));
    return lines;
}

}  // namespace dorvask
