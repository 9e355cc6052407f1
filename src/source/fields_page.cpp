/*
 * Shows the fields and indexes of one table in two grids and takes the user's edits back into the
 * shared records. Filling copies records to cells and storing copies cells to records; between the
 * two, edits live in the grids alone. Changing the table stores the old one before filling the new
 * one, and the correct button stores, repairs names and fills again. Records hold cp1251 text and
 * the grids UTF-8, so text is converted at that border. A flag is shown as "+" or an empty cell.
 */
#include "source/fields_page.h"

#include <charconv>
#include <stdexcept>

#include "model/data_rules.h"
#include "model/identifiers.h"
#include "model/text.h"
#include "model/types.h"

namespace dorvask {

namespace {

std::string Utf8(std::string_view cp1251) {
    return text::Cp1251ToUtf8(cp1251);
}

// Reads a "Size" or "Scale" cell. The record keeps 16 bits, so a number outside 0..65535
// is refused like a text that is no number, instead of being silently wrapped.
std::uint16_t ParseCell(const std::string& cell, const char* column) {
    std::string t = text::TrimBlanks(cell);
    long long value = 0;
    const char* first = t.data();
    // std::from_chars takes a minus sign but no plus, so a leading plus is stepped over by hand.
    if (!t.empty() && t[0] == '+') ++first;
    auto [p, ec] = std::from_chars(first, t.data() + t.size(), value);
    // The whole trimmed text must be used up: "12a" stops at the "a" and is refused, and so is a
    // number too large for long long.
    if (t.empty() || ec != std::errc() || p != t.data() + t.size()) {
        throw std::runtime_error("'" + cell + "' is not a valid integer value");
    }
    // Catches what parses but does not fit: "-1" and "65536" are refused, "65535" passes.
    if (value < 0 || value > 65535) {
        throw std::runtime_error("'" + cell + "' is not a valid " + column +
                                 ": it must lie between 0 and 65535");
    }
    return static_cast<std::uint16_t>(value);
}

// StoreFieldsPage reads the mark back by testing whether the cell is empty, so the unset state
// must stay an empty text.
const char* Mark(bool set) {
    return set ? "+" : "";
}

}  // namespace

// The page keeps references to the lists, the current table number and the two controls, so their
// owner must outlive it. Changes made here are seen at once by others using the same lists.
FieldsPage::FieldsPage(TTableDataList& tables, TFieldDataList& fields, TIndexDataList& indexes,
                       TDomainDataList& domains, std::int32_t& current_table,
                       const CheckBox& upper_case, ComboBox& type_chooser)
    : tables_(tables),
      fields_(fields),
      indexes_(indexes),
      domains_(domains),
      current_table_(current_table),
      upper_case_(upper_case),
      type_chooser_(type_chooser) {
    cbxSTableNames.Name = "cbxSTableNames";
    btnCorrectFieldData = MakeButton("btnCorrectFieldData", "Correct", "Correct Field Names");
    btnAddField = MakeButton("btnAddField", "Add Field", "Add New Field to INI file", false, true);
    btnDelField =
        MakeButton("btnDelField", "Delete Field", "Delete Field from INI file", false, true);
    lblTableName = MakeLabel("lblTableName", "Table Name");
    ImgKey = MakePicture("ImgKey");

    // The column count must match the FieldColumn values and the headers below, as cells are
    // addressed by those values. Row 0 holds the headers, so data starts at row 1.
    sgrFields = Grid(11, 2);
    sgrFields.Name = "sgrFields";
    sgrFields.EditableCells = true;
    // The source type, table and rules are shown for reference: a field's type is its domain's.
    sgrFields.ReadOnlyCols = {kType, kTableName, kRules};
    sgrFields.ColumnsResizable = true;
    sgrFields.SetHeaders({"\xE2\x84\x96", "Field Name", "Domain Name", "Type", "Size", "Scale",
                          "not Null", "Key", "Check", "Tables", "Rules"});

    // Seven columns, one for each IndexColumn value, in the same order as the headers.
    sgrIndexes = Grid(7, 2);
    sgrIndexes.Name = "sgrIndexes";
    sgrIndexes.RowsMovable = true;
    sgrIndexes.ColumnsResizable = true;
    sgrIndexes.SetHeaders(
        {"\xE2\x84\x96", "Index Name", "Fields List", "Primary", "Unigue", "CaseSenc", "Check"});

    cbxDomainName.Name = "cbxDomainName";
    // Stays hidden until a domain cell gets the focus or a key is typed in one.
    cbxDomainName.Visible = false;
}

std::int32_t FieldsPage::FirstUsedTable() const {
    for (std::int32_t t = 0; t < tables_.Count(); ++t) {
        if (tables_[t].Use) return t;
    }
    return -1;
}

// Indexes are handled before fields on purpose: the first pass marks the fields of the primary key
// in their records, and the second shows that mark in the "Key" column. In the other order the
// marks would appear one fill late.
void FieldsPage::FillFieldsPage(std::int32_t t) {
    const std::string table_name = tables_.Contains(t) ? tables_[t].NewName.str() : std::string();

    int k = 0;
    for (const TIndexData& x : indexes_) {
        if (x.TableIndex != t) continue;
        ++k;
        const bool primary = (x.Options & kIndexPrimary) != 0;
        std::string names;
        for (std::int32_t p : x.FieldList) {
            if (!fields_.Contains(p)) continue;
            if (!names.empty()) names += ", ";
            names += fields_[p].NewName.str();
            // Only sets the mark and never clears it, so a field marked as key elsewhere keeps its
            // mark.
            if (primary) fields_[p].InPrimaryKey = true;
        }
        std::string name = x.Name.str();
        if (primary && name.empty()) name = "PK_" + table_name;
        sgrIndexes.SetCell(kIndexNumber, k, std::to_string(k));
        sgrIndexes.SetCell(kIndexName, k, Utf8(name));
        sgrIndexes.SetCell(kFieldsList, k, Utf8(names));
        sgrIndexes.SetCell(kPrimary, k, Mark(primary));
        sgrIndexes.SetCell(kUnique, k, Mark((x.Options & kIndexUnique) != 0));
        sgrIndexes.SetCell(kCaseSens, k, "");
        sgrIndexes.SetCell(kIndexCheck, k, Mark(x.Checked));
    }
    // The extra one is the header row. Setting the count last also drops rows left from a table
    // that had more indexes.
    sgrIndexes.SetRowCount(k + 1);

    int r = 0;
    for (const TFieldData& f : fields_) {
        if (f.TableIndex != t) continue;
        ++r;
        std::string domain;
        // A domain that is not checked is shown as blank, and StoreFieldsPage reads a blank as no
        // domain.
        if (domains_.Contains(f.DomainIndex) && domains_[f.DomainIndex].Checked) {
            domain = domains_[f.DomainIndex].Name.str();
        }
        sgrFields.SetCell(kFieldNumber, r, std::to_string(r));
        // The name is shown transliterated while the record stays as it is; the record gets this
        // form when the page is stored.
        sgrFields.SetCell(kFieldName, r, Utf8(Transliterate(f.NewName.str())));
        sgrFields.SetCell(kDomainName, r, Utf8(domain));
        sgrFields.SetCell(kType, r, std::string(FieldTypeName(f.FieldType)));
        sgrFields.SetCell(kSize, r, std::to_string(f.Size));
        sgrFields.SetCell(kScale, r, std::to_string(f.Scale));
        sgrFields.SetCell(kNotNull, r, Mark(f.Required));
        sgrFields.SetCell(kKey, r, Mark(f.InPrimaryKey));
        sgrFields.SetCell(kFieldCheck, r, Mark(f.Checked));
        sgrFields.SetCell(
            kTableName, r,
            tables_.Contains(f.TableIndex) ? Utf8(tables_[f.TableIndex].SourceName.str()) : "");
        sgrFields.SetCell(kRules, r, Utf8(RulesMark(f)));
    }
    sgrFields.SetRowCount(r + 1);
}

int FieldsPage::IndexRow(std::int32_t index_no) const {
    // Rows can be moved; each keeps its number in the first column.
    const std::string number = std::to_string(index_no);
    for (int row = 1; row < sgrIndexes.RowCount(); ++row) {
        if (sgrIndexes.Cell(kIndexNumber, row) == number) return row;
    }
    return index_no;
}

// Works record by record, so an error from ParseCell leaves the earlier fields stored, the failing
// one partly stored, and the indexes of the table untouched.
void FieldsPage::StoreFieldsPage(std::int32_t t) {
    if (!tables_.Contains(t)) return;
    const std::string table_name = tables_[t].NewName.str();
    for (TFieldData& f : fields_) {
        if (f.TableIndex != t) continue;
        // Fields are shown in list order and numbered from 1 when they are read, so the field
        // number is also the grid row. Sorting or moving field rows would break this.
        const int row = f.FieldNo;
        // Transliterated here too: a table stored by switching tables is not corrected again
        // before its script is generated.
        f.NewName = ValidIdentifier(text::Cut(Transliterate(text::TrimBlanks(text::Utf8ToCp1251(
                                                  sgrFields.Cell(kFieldName, row)))),
                                              kSqlNameCapacity),
                                    "F", f.FieldNo);
        f.InPrimaryKey = !sgrFields.Cell(kKey, row).empty();
        f.Required = !sgrFields.Cell(kNotNull, row).empty();
        f.Checked = !sgrFields.Cell(kFieldCheck, row).empty();
        // The typed name is put in capitals before the lookup, so it matches domains whose names
        // are kept in capitals.
        std::string domain = text::Cut(text::TrimBlanks(text::UpperLatin(
                                           text::Utf8ToCp1251(sgrFields.Cell(kDomainName, row)))),
                                       kSqlNameCapacity);
        if (domain.empty()) {
            f.DomainIndex = -1;
        } else {
            // When no domain has the typed name, the loop ends without a match and the field keeps
            // the domain it had.
            for (std::int32_t d = 0; d < domains_.Count(); ++d) {
                if (domains_[d].Name == domain) {
                    f.DomainIndex = d;
                    break;
                }
            }
        }
        f.Size = ParseCell(sgrFields.Cell(kSize, row), "size");
        f.Scale = ParseCell(sgrFields.Cell(kScale, row), "scale");
    }
    for (TIndexData& x : indexes_) {
        if (x.TableIndex != t) continue;
        const int row = IndexRow(x.IndexNo);
        std::string name = text::Utf8ToCp1251(sgrIndexes.Cell(kIndexName, row));
        x.Name = name.empty() ? "PK_" + table_name : name;
        x.Checked = !sgrIndexes.Cell(kIndexCheck, row).empty();
        // The mark can add the unique flag; an empty cell leaves the options as they were. The
        // primary flag is not taken from the grid.
        if (!sgrIndexes.Cell(kUnique, row).empty()) x.Options |= kIndexUnique;
    }
}

// Fields go first, because the index pass checks its names against the field names collected here.
void FieldsPage::CorrectFieldNames(std::int32_t t) {
    if (!tables_.Contains(t)) return;
    const std::string table_name = tables_[t].NewName.str();
    // Two columns of one name make the table impossible to create and every record of it
    // would be lost: a name met before in the table gets the next free number.
    UniqueNames field_names;
    for (TFieldData& f : fields_) {
        if (f.TableIndex != t) continue;
        std::string name = f.NewName.str();
        // Capitals come before the uniqueness check, so that names differing in case alone are
        // seen as equal once they are capitals.
        if (upper_case_.Checked) name = text::UpperLatin(name);
        name = ValidIdentifier(text::Cut(Transliterate(name), kSqlNameCapacity), "F", f.FieldNo);
        f.NewName = field_names.Take(name);
    }
    for (TIndexData& x : indexes_) {
        if (x.TableIndex != t) continue;
        if (x.Name.empty()) x.Name = "PK_" + table_name;
        // A desktop index is often named after its field, in the field's Cyrillic letters,
        // which the server refuses in an unquoted name; nobody can edit it on this page.
        // What the server takes unquoted stays, "$" included.
        std::string name = TransliterateKeepingDollar(x.Name.str());
        // An index named like a field gets the first three characters of the table name in front:
        // in table CUSTOMER, index CITY beside a field CITY becomes CUSCITY. A table name shorter
        // than three characters is used whole.
        if (!field_names.Has(name)) {
            x.Name = ValidIdentifier(name, "I", x.IndexNo);
        } else {
            x.Name = ValidIdentifier(text::Cut(table_name.substr(0, 3) + name, kSqlNameCapacity),
                                     "I", x.IndexNo);
        }
    }
}

void FieldsPage::CorrectIndexNames() {
    // Index and constraint names share one namespace in the whole database: an index whose
    // name another table's index already has would not be created.
    UniqueNames names;
    for (TIndexData& x : indexes_) {
        // Indexes of tables not in use are passed over, so they neither change nor take a name
        // from the others.
        if (!tables_.Contains(x.TableIndex) || !tables_[x.TableIndex].Use) continue;
        x.Name = names.Take(x.Name.str());
    }
}

void FieldsPage::cbxSTableNamesChange() {
    try {
        // The cells still belong to the table shown before, so they are stored under
        // current_table_ before the new choice is looked at.
        StoreFieldsPage(current_table_);
    } catch (...) {
        // The selector has already moved to the new table; it is set back so that it agrees with
        // the grids, which still show the old one, and the error goes on to the caller.
        cbxSTableNames.ItemIndex = current_table_;
        throw;
    }
    const int chosen = cbxSTableNames.ItemIndex;
    // Choosing a table that is not in use leaves the grids and current_table_ as they were. The
    // item number serves directly as the table position, so the selector must list the tables in
    // the order of tables_.
    if (tables_.Contains(chosen) && tables_[chosen].Use) {
        FillFieldsPage(chosen);
        current_table_ = chosen;
    }
}

// The order matters: typed text must reach the records before they are corrected, index names are
// made unique after their own correction, and the final fill shows the result. A bad size or scale
// stops it at the first step, with the cells left as typed.
void FieldsPage::btnCorrectFieldDataClick() {
    StoreFieldsPage(current_table_);
    CorrectFieldNames(current_table_);
    CorrectIndexNames();
    FillFieldsPage(current_table_);
}

void FieldsPage::sgrFieldsDblClick() {
    const int col = sgrFields.Col, row = sgrFields.Row;
    if (row < 1 || row >= sgrFields.RowCount()) return;
    // Only these three columns hold flags. A double click elsewhere does nothing, so it cannot
    // wipe a name or a size.
    if (col != kNotNull && col != kKey && col != kFieldCheck) return;
    std::string& cell = sgrFields.Cell(col, row);
    // Flips the cell alone; the record follows when the page is stored.
    cell = cell.empty() ? "+" : "";
}

void FieldsPage::sgrIndexesDblClick() {
    const int row = sgrIndexes.Row;
    // The check mark is the one flag that can be switched here; the primary and unique marks do
    // not react.
    if (sgrIndexes.Col != kIndexCheck || row < 1 || row >= sgrIndexes.RowCount()) return;
    std::string& cell = sgrIndexes.Cell(kIndexCheck, row);
    cell = cell.empty() ? "+" : "";
}

void FieldsPage::sgrFieldsFocusCell(int col, int row) {
    if (row < 1 || row >= sgrFields.RowCount()) return;
    if (col == kDomainName) {
        type_chooser_.Visible = false;
        // The chooser starts with the cell's own text, so opening it does not change the domain.
        cbxDomainName.Text = sgrFields.Cell(col, row);
        cbxDomainName.Visible = true;
    } else if (col == kType) {
        // The type column shows the source type, which nothing here changes: no chooser.
        cbxDomainName.Visible = false;
        type_chooser_.Visible = false;
    }
}

void FieldsPage::sgrFieldsKeyPress(char key) {
    // Tab is left out so that moving through the cells does not replace a domain name.
    if (key == '\t' || sgrFields.Col != kDomainName) return;
    cbxDomainName.Visible = true;
    // The typed character replaces the old text, so typing in a domain cell starts a new name.
    cbxDomainName.Text = std::string(1, key);
}

// Copies each change straight into the cell, which is where StoreFieldsPage reads the domain from.
// The row check keeps the header row from being written.
void FieldsPage::cbxDomainNameChange() {
    if (sgrFields.Row >= 1 && sgrFields.Row < sgrFields.RowCount()) {
        sgrFields.SetCell(kDomainName, sgrFields.Row, cbxDomainName.Text);
    }
}

// The chosen text stays in the cell: StoreFieldsPage does not read this column, and the next fill
// writes the type from the record again.
void FieldsPage::TypeChooserChange() {
    if (sgrFields.Row >= 1 && sgrFields.Row < sgrFields.RowCount()) {
        sgrFields.SetCell(kType, sgrFields.Row, type_chooser_.Text);
    }
    type_chooser_.Visible = false;
}

CellPicture FieldsPage::FieldCellPicture(int col, int row) const {
    // The row test comes first, so a cell outside the grid is not read. The header row and empty
    // cells have no picture.
    if (row < 1 || row >= sgrFields.RowCount() || sgrFields.Cell(col, row).empty())
        return CellPicture::None;
    if (col == kFieldCheck) return CellPicture::Checked;
    if (col == kKey) return CellPicture::Key;
    // A set "not Null" mark ends here too and gets no picture.
    return CellPicture::None;
}

// Follows the same pattern as FieldCellPicture, except that two columns, primary and unique, share
// the key picture.
CellPicture FieldsPage::IndexCellPicture(int col, int row) const {
    if (row < 1 || row >= sgrIndexes.RowCount() || sgrIndexes.Cell(col, row).empty())
        return CellPicture::None;
    if (col == kPrimary || col == kUnique) return CellPicture::Key;
    if (col == kIndexCheck) return CellPicture::Checked;
    return CellPicture::None;
}

// Moves the row by shifting those between by one. From 1 to 3: row 1 is saved, row 2 goes to 1,
// row 3 goes to 2, and the saved cells go to 3. The records in indexes_ are not reordered.
void FieldsPage::MoveIndexRow(int from, int to) {
    const int rows = sgrIndexes.RowCount();
    // The header row can be neither moved nor replaced, and a move onto itself changes nothing.
    if (from < 1 || to < 1 || from >= rows || to >= rows || from == to) return;
    std::vector<std::string> moved;
    for (int c = 0; c < sgrIndexes.ColCount(); ++c)
        moved.push_back(sgrIndexes.Cell(c, from));
    // The shift runs from the freed row towards the target, so each row is copied before it is
    // overwritten. It stops before the target, so r + step goes no further than that row.
    const int step = from < to ? 1 : -1;
    for (int r = from; r != to; r += step) {
        for (int c = 0; c < sgrIndexes.ColCount(); ++c)
            sgrIndexes.SetCell(c, r, sgrIndexes.Cell(c, r + step));
    }
    for (int c = 0; c < sgrIndexes.ColCount(); ++c)
        sgrIndexes.SetCell(c, to, moved[static_cast<std::size_t>(c)]);
}

}  // namespace dorvask
