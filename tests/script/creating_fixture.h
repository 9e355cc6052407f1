#pragma once
// The Creating page over a structure model a test fills by hand.

#include "dest/database.h"
#include "dest/query.h"
#include "dest/transaction.h"
#include "script/creating_page.h"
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
    CreatingPage page{tables,   fields,      indexes, domains, generated,
                      database, transaction, query,   dialog,  host};
};

}  // namespace dorvask
