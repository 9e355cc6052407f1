#pragma once
// The Domains page: domains derived from the fields under the naming options, linked to
// their fields, shown and edited in a grid.

#include <functional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "controls/controls.h"
#include "controls/host.h"
#include "model/data_list.h"

namespace dorvask {

// The short type name of a source field type, used by the "by Field Type" name part and the
// "IB Type" cell of a derived domain.
std::string_view ShortTypeName(int field_type);

class DomainsPage {
  public:
    enum Column {
        kNumber = 0,
        kDomainName,
        kType,
        kSize,
        kScale,
        kDefault,
        kNotNull,
        kCharSet,
        kFieldNames,
        kFieldType,
        kCheck,
    };
    using DestinationDomainReader = std::function<void(TDomainDataList&)>;

    DomainsPage(TTableDataList& tables, TFieldDataList& fields, TDomainDataList& domains,
                const CheckBox& server_domains, ComboBox& domain_chooser, Host& host,
                DestinationDomainReader read_destination_domains);

    Grid sgrDomains;
    Label lblGeneration;
    RadioButton rbtnPrefixNone, rbtnPrefixTab, rbtnPrefixFld, rbtnPrefixUser;
    Edit edtPrefix;
    RadioButton rbtnDNameNone, rbtnDNameType, rbtnDNameField;
    CheckBox chkDNameCharLen;
    RadioButton rbtnSuffixNone, rbtnSuffixNum, rbtnSuffixLen;
    RadioButton rbtnEveryFType, rbtnEveryFieldName;
    ComboBox cbxFieldType;  // the type chooser, shared with the Fields page
    Button btnAdd, btnDomainAutoCorrect, btnReadDomains;
    Picture imgEnabled;

    // Rebuilds Domains from Fields and links every field to its domain.
    void DeriveDomains();
    // What a fill of the grid takes from where.
    enum class Fill {
        Derived,  // every row anew: names generated from the options, every domain checked
        Names,    // only the names of derived domains, generated; types and marks stay
        Records,  // every row as its record stands: stored or read names, types and marks
    };
    void FillDomainsGrid(Fill fill = Fill::Derived);
    void StoreDomainsGrid();
    // After the domain list was read from the description file: every field joins the domain
    // its position names when that domain stands for the field's source type (or for an
    // unknown one); any other field is left without a domain.
    void LinkReadDomains();
    bool Deriving() const { return deriving_; }

    // Events.
    void NamingOptionClick();    // any of the eleven naming options
    void DerivationModeClick();  // rbtnEveryFType, rbtnEveryFieldName
    void btnDomainAutoCorrectClick();
    void sgrDomainsDblClick();
    void sgrDomainsFocusCell(int col, int row);
    void sgrDomainsTopLeftChanged();
    void TypeChooserChange();
    void TypeChooserExit() { cbxFieldType.Visible = false; }
    CellPicture CellPictureAt(int col, int row) const;

    // Where a destination domain bears the name a field's domain would get but declares
    // another type, a line each (UTF-8), from the last derivation; the page shows them.
    std::vector<std::string> DomainDifferences;
    Label lblDomainDifferences;

  private:
    // The type a column of the domain declares, as the script writes it, for comparing.
    static std::string DeclaredType(const TDomainData& d);
    // The name prefix a fill of the grid starts from.
    std::string RunningPrefix() const;
    // The name the naming options give the domain at position i whose first field is
    // `first` (cp1251, before correction); `prefix` runs on from domain to domain.
    std::string NameByOptions(const TDomainData& d, const TFieldData* first, std::int32_t i,
                              std::string& prefix) const;
    // The "IB Type" cell of a domain as its record stands.
    static std::string RecordTypeText(const TDomainData& d);

    // The name a "Domain Name" cell (cp1251) gives the domain at `position`, unlike every
    // name in `taken`.
    static std::string StoredName(const std::string& cell, std::int32_t position,
                                  const std::unordered_set<std::string>& taken);

    TTableDataList& tables_;
    TFieldDataList& fields_;
    TDomainDataList& domains_;
    const CheckBox& server_domains_;
    ComboBox& domain_chooser_;
    Host& host_;
    DestinationDomainReader read_destination_domains_;
    bool deriving_ = false;
    // The name the grid last gave each domain's row (UTF-8): a cell that differs was typed.
    std::vector<std::string> shown_names_;
};

}  // namespace dorvask
