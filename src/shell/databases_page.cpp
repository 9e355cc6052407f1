/*
 * Builds the controls of the wizard's first page with their preset choices and turns what they
 * hold into two values: a source id and the destination settings. The controls are the page's only
 * state, so Source() and Settings() read them afresh at each call. SourceModeClick() keeps the two
 * source boxes in step with the radio buttons and has to run after a change of mode, since
 * Source() looks at the radio button and not at which box is enabled.
 */
#include "shell/databases_page.h"

#include "source/codepage_choice.h"

namespace dorvask {

namespace {

Edit MakeEdit(const char* name, const char* text) {
    Edit e;
    e.Name = name;
    e.Text = text;
    return e;
}

// Both strings alternate a caption and its mask, split by '|', so entries are added in pairs. The
// script filter serves the INI box as well as the SQL box.
constexpr const char* kScriptFilter = "SQL scripts (*.sql)|*.sql|INI files|*.ini|All files|*.*";
constexpr const char* kDatabaseFilter = "Interbase files|*.gdb|All Files (*.*)|*.*";

}  // namespace

// Wizard::FormCreate runs later and overwrites the source directory, the password and the three
// file paths, so those boxes start empty here.
DatabasesPage::DatabasesPage() {
    lblSource = MakeLabel("lblSource", "Source Database Properties");
    lblSourceFrame = MakeLabel("lblSourceFrame", "Database Name");
    lblDestination = MakeLabel("lblDestination", "Interbase Destination Database Properties");
    lblName = MakeLabel("lblName", "Name");
    lblUser = MakeLabel("lblUser", "User");
    lblPassword = MakeLabel("lblPassword", "Password");
    lblRole = MakeLabel("lblRole", "Role");
    lblCharSet = MakeLabel("lblCharSet", "Char. Set");
    lblPageSize = MakeLabel("lblPageSize", "Page Size");
    lblDialect = MakeLabel("lblDialect", "Dialect");
    lblScript = MakeLabel("lblScript", "Select SQL Script");
    lblCodePage = MakeLabel("lblCodePage", "Code page");
    lblDCodePage = MakeLabel("lblDCodePage", "Text code page");

    rbtnAlias = MakeRadio("rbtnAlias", "A&lias", "Source", true);
    rbtnDirectory = MakeRadio("rbtnDirectory", "&Directory", "Source", false);
    rbtnFromINI = MakeRadio("rbtnFromINI", "from &INI file", "Source", false, false);

    cbxDatabaseAliases.Name = "cbxDatabaseAliases";
    cbxDatabaseAliases.Hint = "Select Database Alias";
    cbxCodePage.Name = "cbxCodePage";
    cbxCodePage.Hint = "Code page of the source tables' text";
    cbxCodePage.Items = source::CodePageChoices();
    cbxCodePage.Text = source::kCodePageFromHeaders;
    dedtDatabaseName = MakeEdit("dedtDatabaseName", "");
    dedtDatabaseName.Directory = true;
    // Disabled because the alias mode is preset above; SourceModeClick() enables it for the
    // directory mode.
    dedtDatabaseName.Enabled = false;

    fedtINIfile = MakeEdit("fedtINIfile", "");
    fedtINIfile.FileName = true;
    fedtINIfile.Enabled = false;
    fedtINIfile.DefaultExt = "ini";
    fedtINIfile.Filter = kScriptFilter;

    fedtDestDatabase = MakeEdit("fedtDestDatabase", "");
    fedtDestDatabase.FileName = true;
    fedtDestDatabase.Filter = kDatabaseFilter;

    edtDUserName = MakeEdit("edtDUserName", "SYSDBA");
    edtDPassword = MakeEdit("edtDPassword", "");
    edtDPassword.Password = true;
    edtDRole = MakeEdit("edtDRole", "");

    lbxDCharSet.Name = "lbxDCharSet";
    lbxDCharSet.Text = "WIN1251";
    lbxDCharSet.Items = {
        "None", "ASCII", "BIG_5", "CYRL", "DOS437", "DOS850", "DOS852", "DOS857", "DOS860",
        "DOS861", "DOS863", "DOS865", "EUCJ_0208", "GB_2312", "ISO8859_1", "KSC_5601", "NEXT",
        "OCTETS", "SJIS_0208", "UNICODE_FSS", "WIN1250", "WIN1251", "WIN1252", "WIN1253", "WIN1254",
        // The other sets a Firebird 3 server accepts; UTF8 holds every text.
        "UTF8", "CP943C", "DOS737", "DOS775", "DOS858", "DOS862", "DOS864", "DOS866", "DOS869",
        "GB18030", "GBK", "ISO8859_13", "ISO8859_2", "ISO8859_3", "ISO8859_4", "ISO8859_5",
        "ISO8859_6", "ISO8859_7", "ISO8859_8", "ISO8859_9", "KOI8R", "KOI8U", "TIS620", "WIN1255",
        "WIN1256", "WIN1257", "WIN1258"};
    cbxDCodePage.Name = "cbxDCodePage";
    cbxDCodePage.Hint = "Code page of all text in a database without character sets (NONE)";
    // Leaves out the first choice. Both calls must refer to one container holding at least one
    // entry, or the iterator pair is not a valid range.
    cbxDCodePage.Items.assign(source::CodePageChoices().begin() + 1,
                              source::CodePageChoices().end());
    cbxPageSize.Name = "cbxPageSize";
    cbxPageSize.Items = {"4096", "8192", "16384"};  // the page sizes Firebird 3 makes

    upDDialect.Name = "upDDialect";
    upDDialect.Min = 1;
    upDDialect.Max = 3;
    upDDialect.Text = "3";

    btnDConnect = MakeButton("btnDConnect", "Check");
    btnCreateIBDatabase = MakeButton("btnCreateIBDatabase", "Create", "Create Database");

    fedtSQLfile = MakeEdit("fedtSQLfile", "");
    fedtSQLfile.FileName = true;
    fedtSQLfile.DefaultExt = "ini";
    fedtSQLfile.Filter = kScriptFilter;
}

source::SourceId DatabasesPage::Source() const {
    // The directory is the starting assumption, so any mode other than the alias ends up as one.
    source::SourceId id{source::SourceId::Kind::Directory, dedtDatabaseName.Text};
    if (rbtnAlias.Checked) id = {source::SourceId::Kind::Alias, cbxDatabaseAliases.Text};
    // Set after the alias case, because assigning the whole id there would wipe a code page set
    // earlier. The per-table code pages are not set here; the wizard adds them when the Tables
    // page is left.
    id.codepages.codepage = source::CodePageOfChoice(cbxCodePage.Text);
    return id;
}

dest::DestinationSettings DatabasesPage::Settings() const {
    dest::DestinationSettings s;
    s.database = fedtDestDatabase.Text;
    s.user = edtDUserName.Text;
    s.password = edtDPassword.Text;
    s.role = edtDRole.Text;
    s.charset = lbxDCharSet.Text;
    // An unknown typed code page raises here, so the caller gets no settings at all, and Check,
    // Create and Next stop before they touch the database.
    s.text_codepage = source::CodePageOfChoice(cbxDCodePage.Text);
    s.page_size = cbxPageSize.Text;
    s.dialect = upDDialect.Value();
    return s;
}

// Reads rbtnAlias alone, so the radio buttons must be set first; exactly one of the two boxes is
// then enabled.
void DatabasesPage::SourceModeClick() {
    cbxDatabaseAliases.Enabled = rbtnAlias.Checked;
    dedtDatabaseName.Enabled = !rbtnAlias.Checked;
}

}  // namespace dorvask
