/*
 * Binds a CreatingPage to plain members (the model lists, the destination objects, the file dialog
 * and the scripted host), so a test can change them after construction and the page sees the
 * change. DdlFixture adds helpers that append model records; a test calls them before
 * FillCreatingLists and a Generate click, then reads the script text. ScriptFixture creates a
 * database file in a temporary directory, where a test runs a script through the page and looks at
 * the result with Column0.
 */
#pragma once
// The Creating page over a structure model a test fills by hand.

#include <string>
#include <vector>

#include "dest/database.h"
#include "dest/operations.h"
#include "dest/query.h"
#include "dest/transaction.h"
#include "model/types.h"
#include "script/creating_page.h"
#include "testkit/fixtures.h"
#include "testkit/scripted_host.h"

namespace dorvask {

struct CreatingFixture {
    TTableDataList tables;
    TFieldDataList fields;
    TIndexDataList indexes;
    TDomainDataList domains;
    bool generated = false;
    dest::Database database;
    dest::Transaction transaction{database};
    dest::Query query{database, transaction};
    FileDialog dialog;
    testkit::ScriptedHost host;
    // Stays last: members are built in declaration order, and the page is handed the ones above
    // it.
    CreatingPage page{tables,   fields,      indexes, domains, generated,
                      database, transaction, query,   dialog,  host};
};

// The worked example and the records tests build.
struct DdlFixture : CreatingFixture {
    // CUSTOMER: CUST_NO INTEGER in the primary key, NAME CHAR(30); domains D_CUST_NO and
    // D_NAME; PK_CUSTOMER on CUST_NO, unique BYNAME on NAME.
    void WorkedExample() {
        tables.Add({"CUSTOMER.DB", "CUSTOMER", true});
        AddField(0, "CUST_NO", ftInteger, 0, 0, true);
        AddField(0, "NAME", ftString, 30, 1, false);
        AddDomain("D_CUST_NO", tcInteger, 0);
        AddDomain("D_NAME", tcChar, 30);
        AddIndex(0, "PK_CUSTOMER", {0}, kIndexPrimary | kIndexUnique);
        AddIndex(0, "BYNAME", {1}, kIndexUnique);
    }
    // domain is a position in domains and is stored unchecked: -1 gives a field without a domain,
    // and a number past the list is kept as it is.
    void AddField(std::int32_t t, const char* name, int type, int size, int domain, bool key,
                  bool required = false) {
        TFieldData f;
        f.TableIndex = t;
        f.NewName = name;
        f.FieldType = static_cast<std::uint8_t>(type);
        f.Size = static_cast<std::uint16_t>(size);
        f.DomainIndex = domain;
        f.InPrimaryKey = key;
        f.Required = required;
        fields.Add(f);
    }
    void AddDomain(const char* name, int code, int size, bool checked = true) {
        TDomainData d;
        d.Name = name;
        d.TypeCode = static_cast<std::uint8_t>(code);
        d.Size = static_cast<std::uint16_t>(size);
        d.Checked = checked;
        domains.Add(d);
    }
    // positions count the table's fields from 0 and set the order of the key, so {2, 1} puts the
    // third field first.
    void AddIndex(std::int32_t t, const char* name, std::vector<int> positions, int options) {
        TIndexData x;
        x.TableIndex = t;
        x.Name = name;
        for (int p : positions)
            x.FieldList.Add(p);
        x.Options = static_cast<std::uint8_t>(options);
        indexes.Add(x);
    }
    std::vector<std::string> Items() const {
        std::vector<std::string> out;
        for (const CheckListItem& i : page.chkListSQL.Items)
            out.push_back(i.Text);
        return out;
    }
};

struct ScriptFixture : CreatingFixture {
    testkit::TempDir dir{"dorvask-script"};

    ScriptFixture() {
        dest::DestinationSettings s;
        s.database = (dir / "script.fdb").string();
        s.charset = "WIN1251";
        dest::CreateDestination(database, s);
        dest::SetDestinationParams(database, s);  // closed again, as after leaving page 0
    }
    // Leaves the database and the transaction open, so several calls in a row read within one
    // transaction.
    std::vector<std::string> Column0(const std::string& sql) {
        if (!database.Connected()) database.Open();
        if (!transaction.Active()) transaction.Start();
        std::vector<std::string> out;
        query.Close();
        query.SetText(sql);
        for (query.Execute(); !query.Eof(); query.Next())
            out.push_back(query.FieldAsText(0));
        query.Close();
        return out;
    }
};

}  // namespace dorvask
