#include "domains/domains_page.h"

#include <algorithm>
#include <array>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "model/identifiers.h"
#include "model/text.h"
#include "model/typed_types.h"
#include "model/types.h"

namespace dorvask {

namespace {

constexpr std::array<std::string_view, kFieldTypeCount> kShortTypeNames = {
    "Unknown", "CHAR", "SMALLINT", "INTEGER",  "INTEGER", "CHAR",     "NUMERIC", "NUMERIC",
    "NUMERIC", "DATE", "TIME",     "DATETIME", "BLOB",    "VarBytes", "INTEGER", "BLOB",
    "BLOB",    "BLOB", "BLOB",     "BLOB",     "BLOB",    "BLOB",     "INTEGER",
};

std::string Utf8(std::string_view cp1251) {
    return text::Cp1251ToUtf8(cp1251);
}

// The "IB Type" cell of a derived domain. Memo text is a text blob, so the server translates
// it between character sets; bytes of any kind are a plain blob; no short name may stand for
// a type the catalogue does not know, or the domain and its table would be refused. A float,
// and a BCD field with more places than an exact number holds, is a DOUBLE domain under its
// short name NUMERIC: NUMERIC with the field's size would round away its fraction.
std::string_view DerivedTypeText(const TDomainData& d) {
    if (IsDoubleDomain(d)) return TypeName(tcDouble);
    switch (d.FieldType) {
        case ftMemo:
        case ftFmtMemo:
            return TypeName(tcBlobText);
        case ftVarBytes:
            return TypeName(tcBlob);
        default:
            return ShortTypeName(d.FieldType);
    }
}

}  // namespace

std::string_view ShortTypeName(int field_type) {
    return field_type >= 0 && field_type < kFieldTypeCount
               ? kShortTypeNames[static_cast<std::size_t>(field_type)]
               : kShortTypeNames[0];
}

DomainsPage::DomainsPage(TTableDataList& tables, TFieldDataList& fields, TDomainDataList& domains,
                         const CheckBox& server_domains, ComboBox& domain_chooser, Host& host,
                         DestinationDomainReader read_destination_domains)
    : tables_(tables),
      fields_(fields),
      domains_(domains),
      server_domains_(server_domains),
      domain_chooser_(domain_chooser),
      host_(host),
      read_destination_domains_(std::move(read_destination_domains)) {
    sgrDomains = Grid(11, 2);
    sgrDomains.Name = "sgrDomains";
    sgrDomains.EditableCells = true;
    sgrDomains.ColumnsResizable = true;
    sgrDomains.SetHeaders({"\xE2\x84\x96", "Domain Name", "IB Type", "Size", "Scale/Stype",
                           "Default", "not Null", "Char.Set", "Field Name", "F.Type", "Check"});
    lblGeneration = MakeLabel("lblGeneration", "Domain Name generation");

    rbtnPrefixNone = MakeRadio("rbtnPrefixNone", "None", "Name Prefix", false);
    rbtnPrefixTab = MakeRadio("rbtnPrefixTab", "by Table Name", "Name Prefix", false);
    rbtnPrefixFld = MakeRadio("rbtnPrefixFld", "by Field Name", "Name Prefix", false);
    rbtnPrefixUser = MakeRadio("rbtnPrefixUser", "User", "Name Prefix", true);
    edtPrefix = Named<Edit>("edtPrefix");
    edtPrefix.Text = "D_";
    rbtnDNameNone = MakeRadio("rbtnDNameNone", "None", "Name", false);
    rbtnDNameType = MakeRadio("rbtnDNameType", "by Field Type", "Name", false);
    rbtnDNameField = MakeRadio("rbtnDNameField", "by Field Name", "Name", true);
    chkDNameCharLen = MakeCheckBox("chkDNameCharLen", "by Char Length", false);
    rbtnSuffixNone = MakeRadio("rbtnSuffixNone", "None", "Suffix", true);
    rbtnSuffixNum = MakeRadio("rbtnSuffixNum", "by Number", "Suffix", false);
    rbtnSuffixLen = MakeRadio("rbtnSuffixLen", "by Char Length", "Suffix", false);
    rbtnEveryFType = MakeRadio("rbtnEveryFType", "For Every Field Type", "Mode", false);
    rbtnEveryFieldName = MakeRadio("rbtnEveryFieldName", "For Every Field Name", "Mode", true);

    cbxFieldType = Named<ComboBox>("cbxFieldType");
    cbxFieldType.Visible = false;
    cbxFieldType.Sorted = true;
    // The destination's types; DATETIME is there as what it stands for. A size, or a
    // precision and scale, may be typed after a name: "VARCHAR(40)", "NUMERIC(15,4)".
    cbxFieldType.Items = {
        "BIGINT",   "BLOB",   "BLOB SUB_TYPE 1",  "CHAR",   "DATE",    "DATETIME (TIMESTAMP)",
        "DECIMAL",  "DOUBLE", "DOUBLE PRECISION", "FLOAT",  "INTEGER", "NUMERIC",
        "SMALLINT", "TIME",   "TIMESTAMP",        "VARCHAR"};
    btnAdd = MakeButton("btnAdd", "&Add >>", "Create description from existing Table", false, true);
    btnDomainAutoCorrect =
        MakeButton("btnDomainAutoCorrect", "AutoCorrect", "Correct Domain Names");
    btnReadDomains = MakeButton("btnReadDomains", "Read From INI");
    lblDomainDifferences = MakeLabel("lblDomainDifferences", "");
    lblDomainDifferences.Visible = false;
    imgEnabled = MakePicture("imgEnabled");
}

void DomainsPage::DeriveDomains() {
    if (deriving_) return;  // the events pumped below must not start a second derivation
    struct Guard {
        bool& flag;
        Host& host;
        bool busy = false;
        ~Guard() {
            if (busy) host.SetBusy(false);
            flag = false;
        }
    } guard{deriving_, host_};
    deriving_ = true;

    domains_.Clear();
    if (server_domains_.Checked && read_destination_domains_) read_destination_domains_(domains_);
    const bool name_rule = rbtnEveryFieldName.Checked;
    host_.SetBusy(true);
    guard.busy = true;

    // A field joins the first domain, in list order, of its type, size, scale and nullness
    // (and name, by the name rule); the first of each kind is found by a hash look-up, so
    // the derivation stays linear in the number of fields.
    auto key_of = [&](const TDomainData& d) {
        std::string key(reinterpret_cast<const char*>(&d.Size), sizeof d.Size);
        key.append(reinterpret_cast<const char*>(&d.Scale), sizeof d.Scale);
        key += static_cast<char>(d.FieldType);
        key += d.NotNull ? '1' : '0';
        if (name_rule) key += d.Name.str();
        return key;
    };
    std::unordered_map<std::string, std::int32_t> first;
    // The destination's domains: by name, and the first of each declared type.
    const std::int32_t existing = domains_.Count();
    std::unordered_map<std::string, std::int32_t> existing_by_name, existing_by_type;
    // A name an earlier run numbered, because another domain had it first, by the name
    // without its number.
    std::unordered_multimap<std::string, std::int32_t> numbered;
    for (std::int32_t j = 0; j < existing; ++j) {
        const std::string& name = domains_[j].Name.str();
        existing_by_name.emplace(name, j);
        existing_by_type.emplace(DeclaredType(domains_[j]), j);
        const std::size_t digits = name.find_last_not_of("0123456789") + 1;
        if (digits > 0 && digits < name.size()) numbered.emplace(name.substr(0, digits), j);
    }
    DomainDifferences.clear();
    std::unordered_set<std::string> told;
    // The kind of field (key_of) that joined each destination domain first.
    std::unordered_map<std::int32_t, std::string> claimed;

    for (std::int32_t k = 0; k < fields_.Count(); ++k) {
        host_.ProcessEvents();
        TFieldData& field = fields_[k];
        TDomainData candidate;
        candidate.FieldType = field.FieldType;
        candidate.Size = field.Size;
        candidate.Scale = field.Scale;
        candidate.NotNull = field.Required;
        DomainTypeFromFieldType(candidate);
        WidenForValues(candidate, field);
        candidate.Name = field.NewName;
        if (existing > 0) {
            // A domain of the destination is joined when it declares the very type the field
            // needs and, by the name rule, bears the name this field's domain would get: so a
            // database an earlier run of this source made gives every field its domain back.
            // The type the domain gets once the grid is stored: the one its "IB Type" cell
            // names (a string's CHAR, a money field's NUMERIC), as an earlier run made it.
            TDomainData stored = candidate;
            ApplyTypedType(stored, ParseTypedType(DerivedTypeText(stored)));
            const std::string type = DeclaredType(stored);
            std::int32_t join = -1;
            if (name_rule) {
                std::string prefix = RunningPrefix();
                const std::string name =
                    StoredName(NameByOptions(candidate, &field, domains_.Count(), prefix),
                               domains_.Count(), {});
                // The domain of that name, then those an earlier run numbered after it, in
                // the order it made them; a domain another kind of field joined first is
                // passed over, as that run gave this kind a domain of its own.
                auto named = existing_by_name.find(name);
                std::vector<std::int32_t> same_name;
                if (named != existing_by_name.end()) same_name.push_back(named->second);
                auto [from, to] = numbered.equal_range(name);
                std::vector<std::int32_t> later;
                for (auto at = from; at != to; ++at)
                    later.push_back(at->second);
                std::sort(later.begin(), later.end(), [this](std::int32_t a, std::int32_t b) {
                    return domains_[a].Name.str().size() != domains_[b].Name.str().size()
                               ? domains_[a].Name.str().size() < domains_[b].Name.str().size()
                               : domains_[a].Name.str() < domains_[b].Name.str();
                });
                same_name.insert(same_name.end(), later.begin(), later.end());
                const std::string kind = key_of(candidate);
                std::int32_t fallback = -1;
                for (std::int32_t j : same_name) {
                    if (DeclaredType(domains_[j]) != type) continue;
                    if (fallback < 0) fallback = j;
                    auto [claim, fresh] = claimed.emplace(j, kind);
                    if (fresh || claim->second == kind) {
                        join = j;
                        break;
                    }
                }
                if (join < 0) join = fallback;
                if (join < 0 && named != existing_by_name.end()) {
                    if (told.insert(name).second) {
                        const TDomainData& held = domains_[named->second];
                        DomainDifferences.push_back(
                            Utf8(name) + " is in the database as " + Utf8(TypeText(held)) +
                            ", while " + Utf8(field.NewName.str()) + " needs " +
                            Utf8(TypeText(stored)) + ": its fields get a domain of their own");
                    }
                }
            } else if (auto typed = existing_by_type.find(type); typed != existing_by_type.end()) {
                join = typed->second;
            }
            if (join >= 0) {
                domains_[join].FieldList.Add(k);
                field.DomainIndex = join;
                continue;
            }
        }
        auto [at, added] = first.emplace(key_of(candidate), domains_.Count());
        if (added) domains_.Add(candidate);
        const std::int32_t j = at->second;
        domains_[j].FieldList.Add(k);
        field.DomainIndex = j;
    }
    std::string differences;
    for (const std::string& line : DomainDifferences)
        differences += (differences.empty() ? "" : "\n") + line;
    lblDomainDifferences.Caption = differences;
    lblDomainDifferences.Visible = !differences.empty();
}

std::string DomainsPage::DeclaredType(const TDomainData& d) {
    // What a column of the domain is: the type with the size that counts for it, and its
    // nullness. The source type and a size the type does not take do not count, so a
    // domain read back from the destination compares equal to the one derived for it.
    TDomainData type;
    type.TypeCode = d.TypeCode;
    if (type.TypeCode == tcBlobBinary) type.TypeCode = tcBlob;
    const bool sized = d.TypeCode == tcChar || d.TypeCode == tcVarchar || d.TypeCode == tcNumeric ||
                       d.TypeCode == tcDecimal;
    type.Size = sized ? d.Size : 0;
    type.Scale = d.TypeCode == tcNumeric || d.TypeCode == tcDecimal ? d.Scale : 0;
    type.NotNull = d.NotNull;
    return TypeText(type);
}

std::string DomainsPage::RecordTypeText(const TDomainData& d) {
    // The name the page shows for a derived type, while the domain keeps that type.
    if (!d.Existing) {
        const std::string_view derived = DerivedTypeText(d);
        if (TypeCodeFromName(derived) == d.TypeCode) return std::string(derived);
    }
    return std::string(TypeName(d.TypeCode));
}

void DomainsPage::LinkReadDomains() {
    for (TDomainData& d : domains_)
        d.FieldList.Clear();
    for (std::int32_t k = 0; k < fields_.Count(); ++k) {
        TFieldData& f = fields_[k];
        if (!domains_.Contains(f.DomainIndex)) {
            f.DomainIndex = -1;
            continue;
        }
        TDomainData& d = domains_[f.DomainIndex];
        if (d.FieldType == ftUnknown || d.FieldType == f.FieldType) {
            d.FieldList.Add(k);
        } else {
            f.DomainIndex = -1;
        }
    }
}

void DomainsPage::FillDomainsGrid(Fill fill) {
    // Names alone only over rows that stand for the domains.
    if (fill == Fill::Names && sgrDomains.RowCount() != domains_.Count() + 1) fill = Fill::Derived;
    std::string prefix = RunningPrefix();
    // The first field of each domain, in one pass over the fields.
    std::vector<const TFieldData*> first_fields(static_cast<std::size_t>(domains_.Count()));
    for (const TFieldData& f : fields_) {
        if (domains_.Contains(f.DomainIndex) &&
            !first_fields[static_cast<std::size_t>(f.DomainIndex)])
            first_fields[static_cast<std::size_t>(f.DomainIndex)] = &f;
    }
    std::unordered_set<std::string> taken;
    shown_names_.assign(static_cast<std::size_t>(domains_.Count()), std::string());
    for (std::int32_t i = 0; i < domains_.Count(); ++i) {
        const TDomainData& d = domains_[i];
        const int row = i + 1;
        const TFieldData* first = first_fields[static_cast<std::size_t>(i)];
        const std::string generated = NameByOptions(d, first, i, prefix);

        std::string members;
        for (std::int32_t p : d.FieldList) {
            if (!fields_.Contains(p)) continue;
            if (!members.empty()) members += ", ";
            members += fields_[p].NewName.str();
        }
        // The grid shows the name the domain really gets when the page is stored.
        const std::string name =
            d.Existing || fill == Fill::Records ? d.Name.str() : StoredName(generated, i, taken);
        taken.insert(name);
        sgrDomains.SetCell(kDomainName, row, Utf8(name));
        shown_names_[static_cast<std::size_t>(i)] = Utf8(name);
        if (fill == Fill::Names) continue;
        sgrDomains.SetCell(kNumber, row, std::to_string(row));
        sgrDomains.SetCell(kType, row,
                           fill == Fill::Records ? RecordTypeText(d)
                           : d.Existing          ? std::string(TypeName(d.TypeCode))
                                                 : std::string(DerivedTypeText(d)));
        sgrDomains.SetCell(kSize, row, std::to_string(d.Size));
        sgrDomains.SetCell(kScale, row, std::to_string(d.Scale));
        sgrDomains.SetCell(kNotNull, row, d.NotNull ? "+" : "");
        sgrDomains.SetCell(kFieldNames, row, Utf8(members));
        sgrDomains.SetCell(kFieldType, row, std::string(FieldTypeName(d.FieldType)));
        sgrDomains.SetCell(kCheck, row, fill == Fill::Records && !d.Checked ? "" : "+");
    }
    if (fill == Fill::Names) return;
    sgrDomains.SetRowCount(domains_.Count() + 1);
}

std::string DomainsPage::RunningPrefix() const {
    return rbtnPrefixUser.Checked ? edtPrefix.Text : std::string();
}

std::string DomainsPage::NameByOptions(const TDomainData& d, const TFieldData* first,
                                       std::int32_t i, std::string& prefix) const {
    std::string name_part, suffix;
    if (first) {
        std::string a = Utf8(Transliterate(text::UpperLatin(first->NewName.str())));
        if (rbtnPrefixFld.Checked) {
            prefix = a.substr(0, 3);
        } else if (rbtnPrefixTab.Checked) {
            std::string table = tables_.Contains(first->TableIndex)
                                    ? tables_[first->TableIndex].NewName.str()
                                    : std::string();
            prefix = Utf8(table.substr(0, 3)) + "_";
        }
        if (rbtnDNameField.Checked) {
            name_part = a;
        } else if (rbtnDNameType.Checked) {
            name_part = ShortTypeName(d.FieldType);
        }
    }
    if (rbtnDNameType.Checked) name_part = ShortTypeName(d.FieldType);
    if (chkDNameCharLen.Checked && d.FieldType == ftString) {
        name_part = (d.Size <= 20 ? "CHAR" : "VARCHAR") + std::to_string(d.Size);
    }
    if (rbtnSuffixNum.Checked) suffix = std::to_string(i);
    // "by Char Length" adds the length of a character domain.
    if (rbtnSuffixLen.Checked && d.FieldType == ftString) suffix = std::to_string(d.Size);
    return text::Utf8ToCp1251(prefix + name_part + suffix);
}

std::string DomainsPage::StoredName(const std::string& cell, std::int32_t position,
                                    const std::unordered_set<std::string>& taken) {
    const std::string name = ValidIdentifier(
        text::Cut(text::UpperLatin(Transliterate(cell)), kSqlNameCapacity), "D", position + 1);
    // Two domains of one name cannot both be created: the second CREATE DOMAIN fails and its
    // fields silently take the first one's type, so rows that fit their own column fail to
    // copy. A name an earlier domain already has gets the domain's position added.
    if (!taken.count(name)) return name;
    for (std::int32_t k = position;; ++k) {
        const std::string suffix = std::to_string(k);
        std::string candidate = text::Cut(name, kSqlNameCapacity - suffix.size()) + suffix;
        if (!taken.count(candidate)) return candidate;
    }
}

void DomainsPage::StoreDomainsGrid() {
    std::unordered_set<std::string> taken;
    for (std::int32_t i = 0; i < domains_.Count(); ++i) {
        TDomainData& d = domains_[i];
        const int row = i + 1;
        if (!d.Existing) {
            d.Name = StoredName(text::Utf8ToCp1251(sgrDomains.Cell(kDomainName, row)), i, taken);
            ApplyTypedType(d, ParseTypedType(text::Utf8ToCp1251(sgrDomains.Cell(kType, row))));
        }
        taken.insert(d.Name.str());
        d.Checked = !sgrDomains.Cell(kCheck, row).empty();
        d.NotNull = !sgrDomains.Cell(kNotNull, row).empty();
    }
}

void DomainsPage::NamingOptionClick() {
    if (deriving_) return;
    // A name typed over the one the page gave stays, unless the person wants the new rule
    // for it too.
    std::vector<std::pair<int, std::string>> typed;
    if (shown_names_.size() == static_cast<std::size_t>(domains_.Count()) &&
        sgrDomains.RowCount() == domains_.Count() + 1) {
        for (int row = 1; row < sgrDomains.RowCount(); ++row) {
            const std::string& cell = sgrDomains.Cell(kDomainName, row);
            if (cell != shown_names_[static_cast<std::size_t>(row - 1)])
                typed.emplace_back(row, cell);
        }
    }
    if (!typed.empty() &&
        host_.AskYesNoDefaultNo("Rename the domains by the new rule? Your typed names are kept "
                                "unless you say Yes.")) {
        typed.clear();
    }
    FillDomainsGrid(Fill::Names);
    for (const auto& [row, name] : typed)
        sgrDomains.SetCell(kDomainName, row, name);
}

void DomainsPage::DerivationModeClick() {
    if (deriving_) return;
    DeriveDomains();
    FillDomainsGrid();
}

void DomainsPage::btnDomainAutoCorrectClick() {
    // The grid then shows the corrected names and types it stored, not names generated anew.
    StoreDomainsGrid();
    FillDomainsGrid(Fill::Records);
}

void DomainsPage::sgrDomainsDblClick() {
    const int col = sgrDomains.Col, row = sgrDomains.Row;
    if (row < 1 || row >= sgrDomains.RowCount() || (col != kNotNull && col != kCheck)) return;
    std::string& cell = sgrDomains.Cell(col, row);
    cell = cell.empty() ? "+" : "";
}

void DomainsPage::sgrDomainsFocusCell(int col, int row) {
    if (col != kType || row < 1 || row >= sgrDomains.RowCount()) return;
    domain_chooser_.Visible = false;
    cbxFieldType.Text = sgrDomains.Cell(col, row);
    cbxFieldType.Visible = true;
}

void DomainsPage::sgrDomainsTopLeftChanged() {
    domain_chooser_.Visible = false;
    cbxFieldType.Visible = false;
}

void DomainsPage::TypeChooserChange() {
    cbxFieldType.Visible = false;
    if (sgrDomains.Row < 1 || sgrDomains.Row >= sgrDomains.RowCount()) return;
    // A type the database does not know would drop the domain from the script and give its
    // fields a type of their own: refused here, the cell keeps the type it had.
    const std::string typed = text::TrimBlanks(cbxFieldType.Text);
    if (!typed.empty() && ParseTypedType(text::Utf8ToCp1251(typed)).code == tcUnknown) {
        std::string types;
        for (const std::string& item : cbxFieldType.Items)
            types += (types.empty() ? "" : ", ") + item;
        host_.ShowWarning("\"" + typed + "\" is not a type the database knows. Choose one of " +
                          types +
                          "; a size or a precision and scale may follow, as in "
                          "VARCHAR(40) or NUMERIC(15,2).");
        return;
    }
    sgrDomains.SetCell(kType, sgrDomains.Row, cbxFieldType.Text);
}

CellPicture DomainsPage::CellPictureAt(int col, int row) const {
    if (col != kCheck || row < 1 || row >= sgrDomains.RowCount()) return CellPicture::None;
    if (domains_.Contains(row - 1) && domains_[row - 1].Existing) return CellPicture::Enabled;
    return sgrDomains.Cell(col, row).empty() ? CellPicture::None : CellPicture::Checked;
}

}  // namespace dorvask
