// Visual FoxPro tables that belong to a database container: the long names, defaults, rules,
// captions, primary key and relations the container keeps, and containers that are damaged
// or do not fit, which cost those rules with a warning and never the table.

#include <gtest/gtest.h>

#include "model/records.h"
#include "source/dbase/dbase_table.h"
#include "source/dbase/dbc_container.h"
#include "testkit/dbase_writer.h"
#include "testkit/dbc_writer.h"
#include "testkit/fixtures.h"

namespace dorvask::source {
namespace {

namespace fs = std::filesystem;
using testkit::Int32LE;

// ORDERS.DBF (order_id, cust_id, quantity_ordered) of the container SALES.DBC, with the tags
// ORDER_ID (candidate) and CUST_ID; its rows: order 1 of customer 7, quantity 3.
void WriteOrders(const fs::path& dir, const std::string& backlink = "sales.dbc") {
    testkit::DbfWriter w({0x30,
                          0x03,
                          0x03,
                          {{"ORDER_ID", 'I', 4}, {"CUST_ID", 'I', 4}, {"QUANTITY_O", 'N', 5}},
                          {},
                          backlink});
    w.Add({Int32LE(1), Int32LE(7), "3"});
    w.Write(dir / "orders.dbf");
    testkit::WriteCdx(dir / "orders.cdx",
                      {{"ORDER_ID", "order_id", true, false, ""}, {"CUST_ID", "cust_id"}});
}

testkit::DbcTableSpec Orders() {
    return {"orders",
            "orders.dbf",
            {{"order_id"},
             {"cust_id", "", "", "Customer"},
             {"quantity_ordered", "1", "quantity_ordered >= 1 AND quantity_ordered <= 100"}},
            "order_id",
            "quantity_ordered > 0 OR cust_id = 0"};
}

TEST(DbaseContainer, ATableTakesItsNamesRulesAndRelationsFromItsContainer) {
    testkit::TempDir dir;
    WriteOrders(dir.path());
    testkit::WriteDbc(dir / "SALES.DBC", {Orders(), {"customer", "customer.dbf", {{"cust_id"}}}},
                      {{"orders", "cust_id", "customer", "cust_id", "CRI"}});
    auto t = OpenDbaseTable(dir / "orders.dbf", {});
    ASSERT_EQ(t->FieldCount(), 3);
    EXPECT_EQ(t->Fields()[2].Name, "quantity_ordered");
    EXPECT_EQ(t->Fields()[1].Rules.Caption, "Customer");
    const FieldRules& q = t->Fields()[2].Rules;
    EXPECT_EQ(q.Default.integer, 1);
    ASSERT_EQ(q.Checks.size(), 2u);
    EXPECT_EQ(q.Checks[0].op, ">=");
    EXPECT_EQ(q.Checks[1].value.integer, 100);
    // The tags name the long names; the container's primary tag is the primary key.
    ASSERT_EQ(t->Indexes().size(), 2u);
    for (const IndexDef& x : t->Indexes()) {
        const bool primary = x.Name == "ORDER_ID";
        EXPECT_EQ(x.Fields, primary ? "order_id" : "cust_id");
        EXPECT_EQ((x.Options & kIndexPrimary) != 0, primary) << x.Name;
    }
    ASSERT_EQ(t->Relations().size(), 1u);
    const RelationDef& r = t->Relations()[0];
    EXPECT_EQ(r.MasterTable, "customer.dbf");
    EXPECT_EQ(r.Fields, std::vector<std::string>{"cust_id"});
    EXPECT_TRUE(r.CascadeUpdate);
    EXPECT_FALSE(r.CascadeDelete);
    // The row rule has no SQL form: it is told, not lost in silence.
    bool told = false;
    for (const SourceWarning& w : t->Warnings())
        told = told || w.text.find("quantity_ordered > 0 OR cust_id = 0") != std::string::npos;
    EXPECT_TRUE(told);
    t->First();
    EXPECT_EQ(FormatValue(t->GetValue(2)), "3");
}

TEST(DbaseContainer, RulesThatAreMoreThanComparisonsWithConstantsAreOnlyReported) {
    struct Case {
        const char* default_value;
        const char* rule;
        const char* check;  // the comparisons carried, "op value" joined by " AND "
        const char* unmapped;
    };
    const Case cases[] = {
        {"'new'", "", "", ""},
        {"DATE()", "", "", "default DATE()"},
        {".T.", "BETWEEN(qty, 1, 9)", ">= 1 AND <= 9", ""},
        {"", "qty <> 0 .AND. 50 > qty", "<> 0 AND < 50", ""},
        {"", "qty >= 1 OR qty = -1", "", "rule qty >= 1 OR qty = -1"},
        {"", "qty > other", "", "rule qty > other"},
        {"", "QTY_SHORT == 2.5", "= 2.5", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.default_value) + " / " + c.rule);
        const FieldRules r = RulesOfField({"qty", c.default_value, c.rule, ""}, "QTY_SHORT");
        std::string check;
        for (const Comparison& k : r.Checks)
            check += (check.empty() ? "" : " AND ") + k.op + " " + FormatValue(k.value);
        EXPECT_EQ(check, c.check);
        EXPECT_EQ(r.Unmapped.empty() ? "" : r.Unmapped.front(), c.unmapped);
    }
}

TEST(DbaseContainer, AContainerThatIsDamagedOrDoesNotFitCostsItsRulesNeverTheTable) {
    testkit::TempDir dir;
    WriteOrders(dir.path());
    auto open_with_warning = [&](const char* expected) {
        SCOPED_TRACE(expected);
        auto t = OpenDbaseTable(dir / "orders.dbf", {});
        EXPECT_EQ(t->Fields()[2].Name, "QUANTITY_O");
        EXPECT_TRUE(t->Relations().empty());
        std::string all;
        for (const SourceWarning& w : t->Warnings())
            all += w.text + "\n";
        EXPECT_NE(all.find(expected), std::string::npos) << all;
        t->First();
        EXPECT_EQ(FormatValue(t->GetValue(2)), "3");
    };
    // A container that lists the table with another number of fields.
    testkit::WriteDbc(dir / "sales.dbc", {{"orders", "orders.dbf", {{"order_id"}}}});
    open_with_warning("lists 1 fields for it, the table has 3");
    // One that does not list it.
    testkit::WriteDbc(dir / "sales.dbc", {{"customer", "customer.dbf", {{"cust_id"}}}});
    open_with_warning("does not list the table orders.dbf");
    // One whose properties are cut: every cut of the memo is a warning, never a crash.
    testkit::WriteDbc(dir / "sales.dbc", {Orders()});
    const std::string memo = testkit::ReadFile(dir / "sales.DCT");
    for (std::size_t cut = 520; cut < memo.size(); cut += 7) {
        std::string damaged = memo;
        for (std::size_t i = cut; i < std::min(cut + 4, damaged.size()); ++i)
            damaged[i] = '\xFF';
        testkit::WriteFile(dir / "sales.DCT", damaged);
        auto t = OpenDbaseTable(dir / "orders.dbf", {});
        t->First();
        EXPECT_EQ(t->GetValue(0).integer, 1) << cut;
    }
    // A backlink to a container that is not there: a free table as far as rules go.
    fs::remove(dir / "sales.dbc");
    auto t = OpenDbaseTable(dir / "orders.dbf", {});
    EXPECT_EQ(t->Fields()[2].Name, "QUANTITY_O");
}

}  // namespace
}  // namespace dorvask::source
