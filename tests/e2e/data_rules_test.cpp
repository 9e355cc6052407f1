// Migrations of writer-made tables that keep rules and keys beside their data, looked at
// afterwards with the server's own isql the way the application that uses the database would
// meet them.

#include <gtest/gtest.h>

#include "source/paradox/px_format.h"
#include "testkit/dbase_writer.h"
#include "testkit/dbc_writer.h"
#include "testkit/fixtures.h"
#include "testkit/paradox_writer.h"
#include "testkit/run_program.h"

namespace dorvask {
namespace {

const std::string kCli = DORVASK_BINARY_DIR "/src/app/dorvask-cli";
namespace px = source::paradox;
using testkit::PxCell;

// CUSTOMER.DB (CustNo autoincrement key, Name) and ORDERS.DB (OrderNo key, CustNo, Qty) whose
// ORDERS.VAL gives Qty the default 1, the range 1 to 100, and makes CustNo the key of a
// CUSTOMER row, changes cascading. With `orphan`, order 3 names customer 77, who is not there.
void WriteParadoxSource(const std::filesystem::path& dir, bool orphan) {
    testkit::PxTableSpec customer;
    customer.key_fields = 1;
    customer.fields = {{"CustNo", px::kAutoInc}, {"Name", px::kAlpha, 20}};
    customer.table_name = "CUSTOMER.DB";
    testkit::WriteParadoxTable(dir / "CUSTOMER.DB", customer,
                               {{PxCell::Int(1), PxCell::Text("Ann")},
                                {PxCell::Int(2), PxCell::Text("Bob")},
                                {PxCell::Int(5), PxCell::Text("Cy")}});
    testkit::PxTableSpec orders;
    orders.key_fields = 1;
    orders.fields = {{"OrderNo", px::kLong}, {"CustNo", px::kLong}, {"Qty", px::kShort}};
    orders.table_name = "ORDERS.DB";
    testkit::WriteParadoxTable(dir / "ORDERS.DB", orders,
                               {{PxCell::Int(1), PxCell::Int(1), PxCell::Int(10)},
                                {PxCell::Int(2), PxCell::Int(5), PxCell::Int(100)},
                                {PxCell::Int(3), PxCell::Int(orphan ? 77 : 2), PxCell::Int(1)}});
    auto stored = [&](const PxCell& c) { return testkit::PxStoredValue(orders.fields[2], c); };
    testkit::PxCheckSpec qty{
        2, false, "", stored(PxCell::Int(1)), stored(PxCell::Int(1)), stored(PxCell::Int(100))};
    testkit::WriteParadoxValidity(dir / "ORDERS.VAL", orders, {qty},
                                  {{"ByCustomer", {2}, "CUSTOMER.DB", {1}, true}});
}

// isql's output of the statements, errors included, on the database.
std::string Isql(const testkit::TempDir& dir, const std::string& database,
                 const std::string& statements) {
    testkit::WriteFile(dir / "in.sql", statements);
    testkit::ProgramResult r =
        testkit::RunIn(dir.path(), {"/usr/bin/isql-fb", "-q", "-m", "-user", "SYSDBA", "-i",
                                    (dir / "in.sql").string(), database});
    return r.out + r.err;
}

// dorvask-cli migrate of the folder src beside the database into a new database.
testkit::ProgramResult Migrate(const testkit::TempDir& dir, const std::string& database) {
    return testkit::RunIn(dir.path(), {kCli, "migrate", "--source", (dir / "src").string(),
                                       "--database", database, "--create"});
}

TEST(DataRulesEndToEnd, TheMigratedDatabaseKeepsTheSourcesRules) {
    testkit::TempDir dir("dorvask-rules");
    std::filesystem::create_directories(dir / "src");
    WriteParadoxSource(dir / "src", false);
    const std::string database = (dir / "d.fdb").string();
    testkit::ProgramResult run = Migrate(dir, database);
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_NE(run.err.find("Foreign key FK_ORDERS_CUSTOMER of ORDERS added"), std::string::npos)
        << run.err;

    const std::string out = Isql(dir, database,
                                 "SET LIST ON;\n"
                                 "INSERT INTO CUSTOMER (NAME) VALUES ('New');\n"
                                 "SELECT CUSTNO AS NEW_KEY FROM CUSTOMER WHERE NAME = 'New';\n"
                                 "INSERT INTO ORDERS (ORDERNO, CUSTNO, QTY) VALUES (10, 1, 0);\n"
                                 "INSERT INTO ORDERS (ORDERNO, CUSTNO) VALUES (11, 99);\n"
                                 "INSERT INTO ORDERS (ORDERNO, CUSTNO) VALUES (12, 2);\n"
                                 "SELECT QTY AS DEFAULT_QTY FROM ORDERS WHERE ORDERNO = 12;\n"
                                 "SELECT COUNT(*) AS ORDERS_KEPT FROM ORDERS;\n"
                                 "COMMIT;\n");
    EXPECT_NE(out.find("NEW_KEY                         6"), std::string::npos)
        << "the highest key copied is 5\n"
        << out;
    EXPECT_NE(out.find("CHECK constraint CHK_ORDERS_QTY"), std::string::npos)
        << "a quantity below the minimum\n"
        << out;
    EXPECT_NE(out.find("FOREIGN KEY constraint \"FK_ORDERS_CUSTOMER\""), std::string::npos)
        << "an order without its customer\n"
        << out;
    EXPECT_NE(out.find("DEFAULT_QTY                     1"), std::string::npos) << out;
    EXPECT_NE(out.find("ORDERS_KEPT                     4"), std::string::npos) << out;
}

TEST(DataRulesEndToEnd, AnOrphanIsListedAndItsRuleRefusedWhileTheDataArrives) {
    testkit::TempDir dir("dorvask-rules");
    std::filesystem::create_directories(dir / "src");
    WriteParadoxSource(dir / "src", true);
    const std::string database = (dir / "d.fdb").string();
    testkit::ProgramResult run = Migrate(dir, database);
    EXPECT_EQ(run.status, 1) << "a rule not carried is no clean run\n" << run.out << run.err;
    EXPECT_NE(run.err.find("ORDERS row ORDERNO=3: CUSTNO=77 has no master row in CUSTOMER"),
              std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("Foreign key FK_ORDERS_CUSTOMER of ORDERS is not added: 1 row has "
                           "no master row in CUSTOMER; the rows arrived, the rule is not carried"),
              std::string::npos)
        << run.err;
    EXPECT_NE(run.out.find("FK_ORDERS_CUSTOMER"), std::string::npos)
        << "the summary tells the refused rule\n"
        << run.out;
    const std::string out =
        Isql(dir, database, "SET LIST ON;\nSELECT COUNT(*) AS ORDERS_KEPT FROM ORDERS;\n");
    EXPECT_NE(out.find("ORDERS_KEPT                     3"), std::string::npos) << out;
}

// A Visual FoxPro database container SALES.DBC with CUSTOMER.DBF (cust_id autoincrement
// key, customer_name) and ORDERS.DBF (order_id key, cust_id, quantity_ordered with the
// default 1 and the rule quantity_ordered >= 1), the orders related to their customer.
void WriteFoxProSource(const std::filesystem::path& dir) {
    using testkit::Int32LE;
    testkit::DbfWriter customer({0x30,
                                 0x03,
                                 0x01,
                                 {{"CUST_ID", 'I', 4, 0, 0x0C}, {"CUSTOMER_N", 'C', 20}},
                                 {},
                                 "sales.dbc"});
    customer.Add({Int32LE(1), "Ann"});
    customer.Add({Int32LE(4), "Bob"});
    customer.Write(dir / "customer.dbf");
    testkit::WriteCdx(dir / "customer.cdx", {{"CUST_ID", "cust_id", true}});
    testkit::DbfWriter orders({0x30,
                               0x03,
                               0x01,
                               {{"ORDER_ID", 'I', 4}, {"CUST_ID", 'I', 4}, {"QUANTITY_O", 'N', 5}},
                               {},
                               "sales.dbc"});
    orders.Add({Int32LE(1), Int32LE(4), "3"});
    orders.Write(dir / "orders.dbf");
    testkit::WriteCdx(dir / "orders.cdx", {{"ORDER_ID", "order_id", true}, {"CUST_ID", "cust_id"}});
    testkit::WriteDbc(
        dir / "sales.dbc",
        {{"customer", "customer.dbf", {{"cust_id"}, {"customer_name", "", "", "Name"}}, "cust_id"},
         {"orders",
          "orders.dbf",
          {{"order_id"}, {"cust_id"}, {"quantity_ordered", "1", "quantity_ordered >= 1"}},
          "order_id"}},
        {{"orders", "cust_id", "customer", "cust_id", "RRI"}});
}

TEST(DataRulesEndToEnd, AFoxProContainerGivesItsLongNamesDefaultsRulesAndRelations) {
    testkit::TempDir dir("dorvask-rules");
    std::filesystem::create_directories(dir / "src");
    WriteFoxProSource(dir / "src");
    const std::string database = (dir / "d.fdb").string();
    testkit::ProgramResult run = Migrate(dir, database);
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    const std::string out =
        Isql(dir, database,
             "SET LIST ON;\n"
             "INSERT INTO CUSTOMER (CUSTOMER_NAME) VALUES ('New');\n"
             "SELECT CUST_ID AS NEW_KEY FROM CUSTOMER WHERE CUSTOMER_NAME = 'New';\n"
             "INSERT INTO ORDERS (ORDER_ID, CUST_ID) VALUES (2, 1);\n"
             "SELECT QUANTITY_ORDERED AS DEFAULT_QTY FROM ORDERS WHERE ORDER_ID = 2;\n"
             "INSERT INTO ORDERS (ORDER_ID, CUST_ID, QUANTITY_ORDERED) VALUES (3, 1, 0);\n"
             "INSERT INTO ORDERS (ORDER_ID, CUST_ID) VALUES (4, 99);\n"
             "SELECT CAST(RDB$DESCRIPTION AS VARCHAR(20)) AS CAPTION FROM RDB$RELATION_FIELDS\n"
             "  WHERE RDB$RELATION_NAME = 'CUSTOMER' AND RDB$FIELD_NAME = 'CUSTOMER_NAME';\n"
             "COMMIT;\n");
    EXPECT_NE(out.find("NEW_KEY                         5"), std::string::npos) << out;
    EXPECT_NE(out.find("DEFAULT_QTY                     1"), std::string::npos) << out;
    EXPECT_NE(out.find("CHECK constraint"), std::string::npos) << "a quantity of 0\n" << out;
    EXPECT_NE(out.find("FOREIGN KEY constraint"), std::string::npos) << "customer 99\n" << out;
    EXPECT_NE(out.find("CAPTION                         Name"), std::string::npos) << out;
}

// Keys and numbering that fit the data: an autoincrement field's trigger comes after the
// copy, so an empty value stays empty; a key the source builds from an expression is not made
// up from some of its fields.

// KEYED.DB has an autoincrement key with one empty value beside a record holding 1; COUNTED.DB
// an autoincrement field outside its key, empty in one record. No number is invented for an
// empty value: the key's record fails with its own reason, the other arrives empty, and the
// numbering starts after the highest value copied.
TEST(KeysEndToEnd, AnEmptyAutoincrementValueStaysEmptyAndTheNumberingFollowsTheData) {
    testkit::TempDir dir("dorvask-keys");
    std::filesystem::create_directories(dir / "src");
    testkit::PxTableSpec keyed;
    keyed.key_fields = 1;
    keyed.fields = {{"Id", px::kAutoInc}, {"Name", px::kAlpha, 10}};
    keyed.table_name = "KEYED.DB";
    testkit::WriteParadoxTable(dir / "src" / "KEYED.DB", keyed,
                               {{PxCell::Null(), PxCell::Text("none")},
                                {PxCell::Int(1), PxCell::Text("one")},
                                {PxCell::Int(2), PxCell::Text("two")}});
    testkit::PxTableSpec counted;
    counted.key_fields = 1;
    counted.fields = {{"N", px::kLong}, {"Seq", px::kAutoInc}};
    counted.table_name = "COUNTED.DB";
    testkit::WriteParadoxTable(
        dir / "src" / "COUNTED.DB", counted,
        {{PxCell::Int(1), PxCell::Null()}, {PxCell::Int(2), PxCell::Int(5)}});
    const std::string database = (dir / "d.fdb").string();
    const testkit::ProgramResult run = Migrate(dir, database);
    EXPECT_EQ(run.status, 1) << "one record failed\n" << run.out << run.err;
    EXPECT_NE(run.err.find("KEYED.DB row 1"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("KEYED.DB row 2"), std::string::npos) << "the record holding 1 arrives\n"
                                                                 << run.err;
    EXPECT_NE(run.err.find("Trigger BI_KEYED_ID of KEYED created: a new row without ID gets 3"),
              std::string::npos)
        << run.err;

    const std::string out = Isql(dir, database,
                                 "SET LIST ON;\n"
                                 "SELECT NAME AS HOLDS_ONE FROM KEYED WHERE ID = 1;\n"
                                 "SELECT COUNT(*) AS KEYED_ROWS FROM KEYED;\n"
                                 "SELECT COALESCE(SEQ, -1) AS EMPTY_SEQ FROM COUNTED WHERE N = 1;\n"
                                 "INSERT INTO KEYED (NAME) VALUES ('new');\n"
                                 "SELECT ID AS NEW_ID FROM KEYED WHERE NAME = 'new';\n"
                                 "INSERT INTO COUNTED (N) VALUES (3);\n"
                                 "SELECT SEQ AS NEW_SEQ FROM COUNTED WHERE N = 3;\n"
                                 "COMMIT;\n");
    EXPECT_NE(out.find("HOLDS_ONE                       one"), std::string::npos) << out;
    EXPECT_NE(out.find("KEYED_ROWS                      2"), std::string::npos) << out;
    EXPECT_NE(out.find("EMPTY_SEQ                       -1"), std::string::npos) << out;
    EXPECT_NE(out.find("NEW_ID                          3"), std::string::npos) << out;
    EXPECT_NE(out.find("NEW_SEQ                         6"), std::string::npos) << out;
}

// A Visual FoxPro container whose primary tag joins STR() of two fields, with a candidate tag
// on an upper-cased name and another on an expression: the table is created and every record
// copied; the upper-cased name keeps its key, the expressions are told and not carried.
TEST(KeysEndToEnd, AKeyOnAnExpressionIsToldAndTheTableArrives) {
    testkit::TempDir dir("dorvask-keys");
    std::filesystem::create_directories(dir / "src");
    using testkit::Int32LE;
    testkit::DbfWriter items(
        {0x30, 0x03, 0x01, {{"A", 'I', 4}, {"B", 'I', 4}, {"NAME", 'C', 10}}, {}, "shop.dbc"});
    // A key on A alone, or on B alone, would refuse a record.
    items.Add({Int32LE(1), Int32LE(1), "x"});
    items.Add({Int32LE(1), Int32LE(2), "y"});
    items.Add({Int32LE(2), Int32LE(1), "z"});
    items.Write(dir / "src" / "items.dbf");
    testkit::WriteCdx(dir / "src" / "items.cdx", {{"AB", "STR(A)+STR(B)", true},
                                                  {"BYNAME", "UPPER(NAME)", true},
                                                  {"BYLEN", "LEN(NAME)+A", true}});
    testkit::WriteDbc(dir / "src" / "shop.dbc",
                      {{"items", "items.dbf", {{"a"}, {"b"}, {"name"}}, "ab"}});
    const std::string database = (dir / "d.fdb").string();
    const testkit::ProgramResult run = Migrate(dir, database);
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_NE(run.err.find("key on an expression not carried: AB (STR(A)+STR(B)); the table is "
                           "created and copied without it"),
              std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("key on an expression not carried: BYLEN (LEN(NAME)+A)"),
              std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("key BYNAME on UPPER(NAME) is kept on its fields as they are"),
              std::string::npos)
        << run.err;
    const std::string out =
        Isql(dir, database,
             "SET LIST ON;\n"
             "SELECT COUNT(*) AS ITEM_ROWS FROM ITEMS;\n"
             "SELECT COUNT(*) AS KEYS FROM RDB$RELATION_CONSTRAINTS\n"
             "  WHERE RDB$RELATION_NAME = 'ITEMS'\n"
             "  AND RDB$CONSTRAINT_TYPE = 'PRIMARY KEY';\n"
             "SELECT COUNT(*) AS UNIQUE_NAME FROM RDB$INDICES i\n"
             "  JOIN RDB$INDEX_SEGMENTS s ON s.RDB$INDEX_NAME = i.RDB$INDEX_NAME\n"
             "  WHERE i.RDB$RELATION_NAME = 'ITEMS' AND i.RDB$UNIQUE_FLAG = 1\n"
             "  AND s.RDB$FIELD_NAME = 'NAME';\n"
             "INSERT INTO ITEMS (A, B, NAME) VALUES (9, 9, 'x');\n");
    EXPECT_NE(out.find("ITEM_ROWS                       3"), std::string::npos) << out;
    EXPECT_NE(out.find("KEYS                            0"), std::string::npos) << out;
    EXPECT_NE(out.find("UNIQUE_NAME                     1"), std::string::npos) << out;
    EXPECT_NE(out.find("attempt to store duplicate value"), std::string::npos)
        << "the name's key is kept\n"
        << out;
}

}  // namespace
}  // namespace dorvask
