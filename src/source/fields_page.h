#pragma once
// The Fields page: the fields and indexes of one used table, edited before the script is
// generated, and the pass that makes field and index names usable identifiers.

#include <cstdint>

#include "controls/controls.h"
#include "model/data_list.h"

namespace dorvask {

class FieldsPage {
  public:
    enum FieldColumn {
        kFieldNumber = 0,
        kFieldName,
        kDomainName,
        kType,
        kSize,
        kScale,
        kNotNull,
        kKey,
        kFieldCheck,
        kTableName,
        kRules,  // what the destination carries beside the data: read only
    };
    enum IndexColumn {
        kIndexNumber = 0,
        kIndexName,
        kFieldsList,
        kPrimary,
        kUnique,
        kCaseSens,
        kIndexCheck
    };

    FieldsPage(TTableDataList& tables, TFieldDataList& fields, TIndexDataList& indexes,
               TDomainDataList& domains, std::int32_t& current_table, const CheckBox& upper_case,
               ComboBox& type_chooser);

    ComboBox cbxSTableNames;
    Button btnCorrectFieldData;
    Button btnAddField;
    Button btnDelField;
    Grid sgrFields;
    Grid sgrIndexes;
    ComboBox cbxDomainName;
    Label lblTableName;
    Picture ImgKey;

    void FillFieldsPage(std::int32_t t);
    // Takes the grids back into the records of table t. A "Size" or "Scale" text that is no
    // whole number from 0 to 65535 stops it with an error; what was taken back before stays.
    void StoreFieldsPage(std::int32_t t);
    void CorrectFieldNames(std::int32_t t);
    // Makes index names unique across the used tables; run after CorrectFieldNames.
    void CorrectIndexNames();

    // The table the page shows when the current position names no used table: the first
    // used table, or -1 when there is none.
    std::int32_t FirstUsedTable() const;

    void cbxSTableNamesChange();
    void btnCorrectFieldDataClick();
    void sgrFieldsDblClick();
    void sgrIndexesDblClick();
    // The focused cell of sgrFields moved: the domain or type chooser is laid over it.
    void sgrFieldsFocusCell(int col, int row);
    void sgrFieldsKeyPress(char key);
    void cbxDomainNameChange();
    // The type chooser's text goes into the "Type" cell of the current row; it then hides.
    void TypeChooserChange();

    CellPicture FieldCellPicture(int col, int row) const;
    CellPicture IndexCellPicture(int col, int row) const;

    // Moves an index row (the rows can be dragged); each row keeps its index.
    void MoveIndexRow(int from, int to);

  private:
    int IndexRow(std::int32_t index_no) const;

    TTableDataList& tables_;
    TFieldDataList& fields_;
    TIndexDataList& indexes_;
    TDomainDataList& domains_;
    std::int32_t& current_table_;
    const CheckBox& upper_case_;
    ComboBox& type_chooser_;
};

}  // namespace dorvask
