#pragma once
// The Databases page: the source (alias or directory), the destination connection settings
// and the description and script file names.

#include "controls/controls.h"
#include "dest/settings.h"
#include "source/engine.h"

namespace dorvask {

class DatabasesPage {
  public:
    DatabasesPage();

    Label lblSource, lblSourceFrame, lblDestination, lblName, lblUser, lblPassword, lblRole,
        lblCharSet, lblPageSize, lblDialect, lblScript, lblCodePage, lblDCodePage;
    RadioButton rbtnAlias, rbtnDirectory, rbtnFromINI;
    ComboBox cbxDatabaseAliases;
    // The code page of the source's text: "from the table headers" or one for every table.
    ComboBox cbxCodePage;
    Edit dedtDatabaseName;
    Edit fedtINIfile;
    Edit fedtDestDatabase;
    Edit edtDUserName;
    Edit edtDPassword;
    Edit edtDRole;
    ComboBox lbxDCharSet;
    // The one code page of the text a database without character sets (NONE, OCTETS) keeps:
    // a choice as on the source's box; empty: the connection's, else 1251.
    ComboBox cbxDCodePage;
    ComboBox cbxPageSize;
    SpinEdit upDDialect;
    Button btnDConnect;
    Button btnCreateIBDatabase;
    Edit fedtSQLfile;

    // The source the page names: the alias when "Alias" is chosen, else the directory, with
    // the chosen code page. Raises SourceError for a typed code page nothing knows.
    source::SourceId Source() const;
    // Raises SourceError for a typed database code page nothing knows.
    dest::DestinationSettings Settings() const;
    // rbtnAliasClick: the alias box or the directory box is enabled.
    void SourceModeClick();
};

}  // namespace dorvask
