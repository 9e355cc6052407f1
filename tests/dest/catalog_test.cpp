// What the destination database already has: domains, tables and columns.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dest/catalog.h"
#include "dest/database.h"
#include "dest/database_error.h"
#include "dest/operations.h"
#include "dest/query.h"
#include "dest/transaction.h"
#include "dest_test_env.h"
#include "model/text.h"
#include "model/types.h"

namespace dorvask::dest::testing {
namespace {

class CatalogTest : public DestTest {
  protected:
    void Run(const std::vector<std::string>& statements) {
        SetDestinationParams(db_, settings_);
        db_.Open();
        tr_.Start();
        for (const std::string& sql : statements) {
            q_.SetText(sql);
            q_.Execute();
        }
        tr_.Commit();
        db_.Close();
    }

    DestinationSettings settings_;
    Database db_;
    Transaction tr_{db_};
    Query q_{db_, tr_};
};

TEST_P(CatalogTest, DomainsAsTheWizardReadsThem) {
    settings_ = NewDatabase("domains.fdb", "WIN1251");
    settings_.charset = "UTF8";
    Run({"CREATE DOMAIN D_VC AS VARCHAR(40) NOT NULL", "CREATE DOMAIN D_NUM AS NUMERIC(9,2)",
         "CREATE DOMAIN D_DEC AS DECIMAL(15,2)", "CREATE DOMAIN D_MEMO AS BLOB SUB_TYPE 1",
         "CREATE DOMAIN D_BIN AS BLOB SUB_TYPE 0",
         // Four bytes a character: the length shown is the characters'.
         "CREATE DOMAIN D_CITY AS VARCHAR(157) CHARACTER SET UTF8",
         "CREATE DOMAIN \"ДОМЕН\" AS INTEGER DEFAULT 0 CHECK (VALUE >= 0)",
         // A column typed in place makes an RDB$ domain, which is not the user's.
         "CREATE TABLE T (A INTEGER, B D_VC)"});

    TDomainDataList domains;
    domains.Add(TDomainData{});  // appended to, never cleared
    ReadDestinationDomains(db_, tr_, q_, settings_, domains);
    EXPECT_TRUE(db_.Connected());
    EXPECT_TRUE(tr_.Active()) << "left open for the caller";
    EXPECT_FALSE(q_.Prepared() && !q_.Eof()) << "the query is closed";
    ASSERT_EQ(domains.Count(), 8);

    struct Expect {
        std::string name;
        int type_code, field_type, size, scale;
        bool not_null;
    };
    const Expect expected[] = {
        {"D_BIN", tcBlob, ftBlob, 0, 0, false},
        {"D_CITY", tcVarchar, ftString, 157, 0, false},
        // Exact numbers and text blobs as they were declared, whatever keeps them.
        {"D_DEC", tcDecimal, ftCurrency, 15, 2, false},
        {"D_MEMO", tcBlobText, ftMemo, 0, 0, false},
        {"D_NUM", tcNumeric, ftCurrency, 9, 2, false},
        {"D_VC", tcVarchar, ftString, 40, 0, true},
        {text::Utf8ToCp1251("ДОМЕН"), tcInteger, ftInteger, 0, 0, false},
    };
    for (int i = 0; i < 7; ++i) {
        const TDomainData& d = domains[i + 1];
        const Expect& e = expected[i];
        SCOPED_TRACE(e.name);
        EXPECT_EQ(d.Name.str(), e.name);
        EXPECT_EQ(d.TypeCode, e.type_code);
        EXPECT_EQ(d.FieldType, e.field_type);
        EXPECT_EQ(d.Size, e.size);
        EXPECT_EQ(d.Scale, e.scale);
        EXPECT_EQ(d.NotNull, e.not_null);
        EXPECT_FALSE(d.Checked);
        EXPECT_TRUE(d.Existing);
        EXPECT_TRUE(d.FieldList.empty());
    }

    // Open with the transaction gone: one is started again.
    tr_.Rollback();
    TDomainDataList again;
    ReadDestinationDomains(db_, tr_, q_, settings_, again);
    EXPECT_EQ(again.Count(), 7);
    EXPECT_TRUE(tr_.Active());
}

TEST_P(CatalogTest, NoUserDomainsGiveNothing) {
    settings_ = NewDatabase("empty.fdb");
    TDomainDataList domains;
    ReadDestinationDomains(db_, tr_, q_, settings_, domains);
    EXPECT_EQ(domains.Count(), 0);
}

TEST_P(CatalogTest, TablesAndColumnsInOrder) {
    settings_ = NewDatabase("tables.fdb", "UTF8");
    settings_.charset = "UTF8";
    Run({"CREATE TABLE ZETA (Z INTEGER)",
         "CREATE TABLE ALPHA (ID INTEGER, \"Имя\" VARCHAR(10), AMOUNT NUMERIC(9,2))",
         "CREATE VIEW V_ALPHA AS SELECT ID FROM ALPHA",
         "ALTER TABLE ALPHA ALTER COLUMN AMOUNT POSITION 1"});
    SetDestinationParams(db_, settings_);
    db_.Open();
    std::vector<std::string> names{"stale"};
    EXPECT_THROW(ListDestinationTables(q_, names), DatabaseError) << "no transaction";
    tr_.Start();
    ListDestinationTables(q_, names);
    // The server flags views like tables, so a view's name counts as taken too.
    EXPECT_EQ(names, (std::vector<std::string>{"ALPHA", "V_ALPHA", "ZETA"}));
    ListDestinationFields(q_, "ALPHA", names);
    EXPECT_EQ(names, (std::vector<std::string>{"AMOUNT", "ID", "Имя"}));
    ListDestinationFields(q_, "NO_SUCH_TABLE", names);
    EXPECT_TRUE(names.empty());
    EXPECT_TRUE(q_.Eof());
}

DORVASK_DEST_INSTANTIATE(CatalogTest);

}  // namespace
}  // namespace dorvask::dest::testing
