// The rules a source keeps beside its data, in the script and on a real Firebird database:
// generators with their triggers, defaults, captions, checks and foreign keys.

#include <gtest/gtest.h>

#include <functional>

#include "creating_fixture.h"
#include "model/data_rules.h"
#include "transfer/after_copy.h"

namespace dorvask {
namespace {

// CUSTOMER (CUST_NO autoincrement key, NAME with a caption) and ORDERS (ORDER_NO key, CUST_NO
// of a master/detail rule to CUSTOMER, QTY with a default, a range and a picture).
struct RulesFixture : DdlFixture {
    TRelationDataList relations;

    // Fields are counted in one run over both tables: 0 CUST_NO and 1 NAME belong to CUSTOMER, 2
    // ORDER_NO, 3 CUST_NO and 4 QTY to ORDERS. The key lists given to AddIndex, the relation's
    // FieldList and the fields[n] lines rely on these positions, so a field added in the middle
    // shifts them.
    RulesFixture() {
        page.Relations = &relations;
        tables.Add({"CUSTOMER.DB", "CUSTOMER", true});
        tables.Add({"ORDERS.DB", "ORDERS", true});
        AddField(0, "CUST_NO", ftAutoInc, 0, -1, true);
        AddField(0, "NAME", ftString, 30, -1, false);
        fields[1].Caption = "Customer name";
        AddField(1, "ORDER_NO", ftInteger, 0, -1, true);
        AddField(1, "CUST_NO", ftInteger, 0, -1, false);
        AddField(1, "QTY", ftInteger, 0, -1, false);
        fields[4].Default = "1";
        fields[4].Check = "VALUE >= 1 AND VALUE <= 100";
        // The semicolon matters: the script shows this text in a comment with a comma in its
        // place, because a semicolon ends a statement there, while the warning keeps the text as
        // it was.
        fields[4].Unmapped = "picture \"#;#\"";
        AddIndex(0, "PK_CUSTOMER", {0}, kIndexPrimary);
        AddIndex(1, "PK_ORDERS", {2}, kIndexPrimary);
        TRelationData r;
        r.TableIndex = 1;
        r.FieldList.Add(3);
        r.MasterTable = "customer.db";
        r.UpdateRule = kCascade;
        relations.Add(r);
        // Has to come last: it gives the generator, trigger and constraint names from the lists as
        // they stand, and looks at the index names to keep clear of them.
        NameDataRules(tables, fields, indexes, relations);
    }
};

TEST(DataRules, TheScriptCarriesGeneratorsDefaultsCaptionsChecksAndForeignKeys) {
    RulesFixture f;
    WarningList warnings;
    f.page.Warnings = &warnings;
    f.page.FillCreatingLists();
    EXPECT_TRUE(f.page.chkCreateGenerators.Enabled);
    EXPECT_TRUE(f.page.chkCreateGenerators.Checked);
    f.page.btnCreateAllTablesClick();
    // Compared line by line, blank lines included. The check and the foreign key close the script,
    // when both tables exist. The trigger body holds semicolons, so SET TERM changes the
    // terminator to ^ around it. In the check, VALUE has become the column name QTY.
    const std::vector<std::string> expected = {
        "CREATE TABLE CUSTOMER (",
        "  CUST_NO INTEGER NOT NULL,",
        "  NAME VARCHAR ( 30),",
        "  CONSTRAINT PK_CUSTOMER PRIMARY KEY  ( CUST_NO)",
        "  );",
        "",
        "COMMENT ON COLUMN CUSTOMER.NAME IS 'Customer name';",
        "",
        "",
        "CREATE GENERATOR GEN_CUSTOMER_CUST_NO;",
        "",
        "SET TERM ^ ;",
        "CREATE TRIGGER BI_CUSTOMER_CUST_NO FOR CUSTOMER",
        "ACTIVE BEFORE INSERT POSITION 0",
        "AS",
        "BEGIN",
        "  IF (NEW.CUST_NO IS NULL) THEN NEW.CUST_NO = GEN_ID(GEN_CUSTOMER_CUST_NO, 1);",
        "END^",
        "SET TERM ; ^",
        "",
        "CREATE TABLE ORDERS (",
        "  ORDER_NO INTEGER NOT NULL,",
        "  CUST_NO INTEGER,",
        "  QTY INTEGER,",
        "  CONSTRAINT PK_ORDERS PRIMARY KEY  ( ORDER_NO)",
        "  );",
        "",
        "ALTER TABLE ORDERS ALTER COLUMN QTY SET DEFAULT 1;",
        "",
        "/* Field QTY of table ORDERS: picture \"#,#\" (no SQL form: not carried) */",
        "",
        "",
        "ALTER TABLE ORDERS ADD CONSTRAINT CHK_ORDERS_QTY CHECK (QTY >= 1 AND QTY <= 100);",
        "ALTER TABLE ORDERS ADD CONSTRAINT FK_ORDERS_CUSTOMER FOREIGN KEY ( CUST_NO) REFERENCES "
        "CUSTOMER ( CUST_NO) ON UPDATE CASCADE;",
        "",
    };
    EXPECT_EQ(f.page.memSQL.Lines, expected);
    EXPECT_EQ(f.Items(),
              (std::vector<std::string>{
                  "Table CUSTOMER", "Comment CUSTOMER.NAME", "Generator GEN_CUSTOMER_CUST_NO",
                  "Trigger BI_CUSTOMER_CUST_NO", "Table ORDERS", "Default ORDERS.QTY",
                  "Check CHK_ORDERS_QTY", "Foreign key FK_ORDERS_CUSTOMER"}));
    // Every item names its statement, as a loaded script's items do.
    const std::vector<std::string> statements = SplitStatements(f.page.memSQL.Text());
    ASSERT_EQ(statements.size(), f.Items().size());
    for (std::size_t i = 0; i < statements.size(); ++i)
        EXPECT_EQ(ScriptItemName(statements[i]), f.Items()[i]);
    ASSERT_EQ(warnings.All().size(), 1u);
    EXPECT_EQ(warnings.All()[0].text,
              "Field QTY of table ORDERS: picture \"#;#\" (no SQL form: not carried)");
    EXPECT_FALSE(warnings.All()[0].data_loss);

    // Cleared, the box stays cleared over a new filling; the script has no generator.
    f.page.chkCreateGenerators.Checked = false;
    f.page.FillCreatingLists();
    EXPECT_FALSE(f.page.chkCreateGenerators.Checked);
    f.page.btnClearScriptClick();
    f.page.btnCreateAllTablesClick();
    // Eleven lines go with the generator: its statement and a blank line, the two SET TERM lines,
    // the six lines of the trigger and the blank line after them. That leaves 24 of 35.
    EXPECT_EQ(f.page.memSQL.Lines.size(), expected.size() - 11);
}

TEST(DataRules, ARuleThatCannotBeCarriedIsToldAndLeftOut) {
    RulesFixture f;
    f.page.FillCreatingLists();
    std::string note;
    // Builds the script of ORDERS alone, item 1 of the source list, and keeps the last warning.
    // The picture of QTY gives a warning too, so back() is needed to get the one about the
    // relation. The page points at a list local to the lambda and must be detached before that
    // list goes out of scope.
    auto generate = [&] {
        f.page.btnClearScriptClick();
        WarningList warnings;
        f.page.Warnings = &warnings;
        f.page.clbxSTables.ItemIndex = 1;
        f.page.btnCreateIBTableClick();
        f.page.Warnings = nullptr;
        note = warnings.All().back().text;
    };
    f.indexes[0].Options = 0;  // the master has no primary key
    generate();
    EXPECT_EQ(note,
              "The master/detail rule of table ORDERS to customer.db is not carried: the master "
              "table has no primary key");
    f.indexes[0].Options = kIndexPrimary;
    f.tables[0].Use = false;  // the master is not migrated
    NameDataRules(f.tables, f.fields, f.indexes, f.relations);
    generate();
    EXPECT_EQ(note,
              "The master/detail rule of table ORDERS to customer.db is not carried: the master "
              "table is not migrated");
    // The foreign key would have closed the list. With it left out the check is last, so a
    // relation that is not carried does not take the other rules of ORDERS with it.
    EXPECT_EQ(f.Items().back(), "Check CHK_ORDERS_QTY");
}

// Names are cut at 31 characters, the classic Firebird limit. GEN_ and the 32 characters of the
// table name make 36, so the last five fall away; BI_ is one shorter and keeps one letter more,
// ending in TW. When the cut name is taken, a number replaces its end: the second generator ends
// in _2 instead of _T.
TEST(DataRules, NamesAreValidUniqueAndClearOfIndexNames) {
    TTableDataList tables;
    tables.Add({"A.DB", "A_VERY_LONG_TABLE_NAME_OF_TWENTY", true});
    tables.Add({"B.DB", "B", false});
    TFieldDataList fields;
    for (const char* name : {"IDENTIFIER_NUMBER_ONE", "IDENTIFIER_NUMBER_TWO"}) {
        TFieldData f;
        f.NewName = name;
        f.FieldType = ftAutoInc;
        f.Check = "VALUE > 0";
        fields.Add(f);
    }
    TFieldData unused;
    unused.TableIndex = 1;
    unused.FieldType = ftAutoInc;
    fields.Add(unused);
    TIndexDataList indexes;
    TIndexData x;
    // Exactly the 31 characters the first check name would be cut to, so the check has to move on
    // to the name ending in 2.
    x.Name = "CHK_A_VERY_LONG_TABLE_NAME_OF_T";
    indexes.Add(x);
    TRelationDataList relations;
    NameDataRules(tables, fields, indexes, relations);
    EXPECT_EQ(fields[0].Generator.str(), "GEN_A_VERY_LONG_TABLE_NAME_OF_T");
    EXPECT_EQ(fields[1].Generator.str(), "GEN_A_VERY_LONG_TABLE_NAME_OF_2");
    EXPECT_EQ(fields[0].Trigger.str(), "BI_A_VERY_LONG_TABLE_NAME_OF_TW");
    EXPECT_EQ(fields[0].CheckName.str(), "CHK_A_VERY_LONG_TABLE_NAME_OF_2")
        << "an index of that name is there";
    EXPECT_TRUE(fields[2].Generator.empty()) << "its table is not used";
    EXPECT_TRUE(HasAutoIncrementFields(tables, fields));
    tables[0].Use = false;
    EXPECT_FALSE(HasAutoIncrementFields(tables, fields));
}

TEST(DataRules, ConstraintStatementsAreTakenApart) {
    // Lower-case keywords, a leading line break, and a closing parenthesis inside a string, which
    // must not end the condition. The condition comes back without its outer parentheses and with
    // its quotes untouched.
    auto check = ParseConstraintStatement(
        "\r\nalter table T add constraint C check (\"Q\" >= 1 AND note <> 'a)b');");
    ASSERT_TRUE(check);
    EXPECT_EQ(check->kind, ConstraintStatement::Kind::Check);
    EXPECT_EQ(check->table, "T");
    EXPECT_EQ(check->condition, "\"Q\" >= 1 AND note <> 'a)b'");
    auto key = ParseConstraintStatement(
        "ALTER TABLE D ADD CONSTRAINT FK FOREIGN KEY ( A, \"b\") REFERENCES M (X, Y) ON UPDATE "
        "CASCADE;");
    ASSERT_TRUE(key);
    EXPECT_EQ(key->columns, (std::vector<std::string>{"A", "\"b\""}));
    EXPECT_EQ(key->master, "M");
    EXPECT_EQ(key->master_columns, (std::vector<std::string>{"X", "Y"}));
    // Not taken apart: a primary key, an added column, a foreign key with one column against two
    // in the master, a check whose parenthesis stays open, and a CREATE TABLE. The result is then
    // empty.
    for (const char* other :
         {"ALTER TABLE T ADD CONSTRAINT P PRIMARY KEY (A);", "ALTER TABLE T ADD B INTEGER;",
          "ALTER TABLE D ADD CONSTRAINT FK FOREIGN KEY (A) REFERENCES M (X, Y);",
          "ALTER TABLE T ADD CONSTRAINT C CHECK (A > 1;", "CREATE TABLE T (A INTEGER);"})
        EXPECT_FALSE(ParseConstraintStatement(other)) << other;
    // VALUE is replaced as a whole word and in either case, but not inside a string literal and
    // not as the start of a longer name such as VALUES_X.
    EXPECT_EQ(CheckCondition("VALUE <> 'VALUE' AND value > 1 AND VALUES_X = 2", "QTY"),
              "QTY <> 'VALUE' AND QTY > 1 AND VALUES_X = 2");
}

// The model of RulesFixture over a real database, its lists filled.
struct RulesOnDatabase : ScriptFixture {
    TRelationDataList relations;
    RulesOnDatabase() {
        RulesFixture model;
        tables = model.tables;
        fields = model.fields;
        indexes = model.indexes;
        relations = model.relations;
        // The copied lists already hold the names given in the model's constructor. The page is
        // pointed at this fixture's own copy of the relations, since the model is destroyed when
        // this constructor ends.
        page.Relations = &relations;
        page.FillCreatingLists();
    }
};

// The script on a real database: the trigger numbers new rows, the constraints wait for the
// data, and rows that break them are named before the rule is refused.
TEST(DataRules, OnTheDatabaseTheRowsComeFirstAndTheRulesAfter) {
    RulesOnDatabase f;
    // Of the eight statements five run now: two tables, the comment, the generator and the
    // default. The trigger, the check and the foreign key are held back in AfterData.
    f.page.btnCreateAllTablesClick();
    f.page.btnExecScriptClick();
    EXPECT_EQ(f.host.messages.back(),
              "5 SQL scripts executed; 2 constraints and 1 trigger will be added after the data "
              "is copied");
    ASSERT_EQ(f.page.AfterData.size(), 3u);
    EXPECT_EQ(f.page.AfterData[0].kind, HeldBackStatement::Kind::Trigger);
    std::vector<std::string> constraints;
    // Starts at 1 because the trigger stands first and goes through CreateTriggerAfterData; the
    // other two are constraints, which AddConstraintsAfterData takes together as plain statements.
    for (std::size_t i = 1; i < f.page.AfterData.size(); ++i)
        constraints.push_back(f.page.AfterData[i].statement);

    // Commits after its one statement. When Execute throws, the commit is not reached and the
    // transaction stays open, which is why a Rollback follows the statements expected to fail.
    auto run = [&](const std::string& sql) {
        if (!f.transaction.Active()) f.transaction.Start();
        f.query.Close();
        f.query.SetText(sql);
        f.query.Execute();
        f.query.Close();
        f.transaction.Commit();
    };
    run("INSERT INTO CUSTOMER (CUST_NO, NAME) VALUES (5, 'Five')");
    run("INSERT INTO CUSTOMER (CUST_NO, NAME) VALUES (7, 'Seven')");
    // Order 1 keeps both rules. Order 2 names customer 9, who does not exist; order 3 has quantity
    // 0, below the range; order 4 has no customer at all, which a foreign key allows.
    run("INSERT INTO ORDERS (ORDER_NO, CUST_NO, QTY) VALUES (1, 5, 10)");
    run("INSERT INTO ORDERS (ORDER_NO, CUST_NO, QTY) VALUES (2, 9, 50)");
    run("INSERT INTO ORDERS (ORDER_NO, CUST_NO, QTY) VALUES (3, 7, 0)");
    run("INSERT INTO ORDERS (ORDER_NO, CUST_NO, QTY) VALUES (4, NULL, 5)");
    // Until the trigger comes, a row without a number is given none: the key refuses it.
    EXPECT_THROW(run("INSERT INTO CUSTOMER (NAME) VALUES ('None')"), std::exception);
    f.transaction.Rollback();

    // The highest CUST_NO copied is 7, so the generator stands there and GEN_ID with step 1 gives
    // 8 next. The last argument picks the table: ORDERS, table 1, has no autoincrement field and
    // reports nothing.
    EXPECT_EQ(AdvanceGenerators(f.transaction, f.query, f.tables, f.fields, 0),
              std::vector<std::string>{
                  "Generator GEN_CUSTOMER_CUST_NO is at 7: a new row without CUST_NO gets 8"});
    EXPECT_TRUE(AdvanceGenerators(f.transaction, f.query, f.tables, f.fields, 1).empty());
    const ConstraintOutcome trigger =
        CreateTriggerAfterData(f.transaction, f.query, f.tables, f.fields, f.page.AfterData[0]);
    EXPECT_TRUE(trigger.added);
    EXPECT_EQ(trigger.lines, std::vector<std::string>{"Trigger BI_CUSTOMER_CUST_NO of CUSTOMER "
                                                      "created: a new row without CUST_NO gets 8"});
    run("INSERT INTO CUSTOMER (NAME) VALUES ('Eight')");
    run("INSERT INTO ORDERS (ORDER_NO, CUST_NO) VALUES (5, 8)");
    EXPECT_EQ(f.Column0("SELECT CUST_NO FROM CUSTOMER WHERE NAME = 'Eight'"),
              std::vector<std::string>{"8"});
    EXPECT_EQ(f.Column0("SELECT QTY FROM ORDERS WHERE ORDER_NO = 5"),
              std::vector<std::string>{"1"});
    f.transaction.Commit();

    // Outcomes keep the order of the statements given. Both rules are refused over one row each:
    // quantity 0 in order 3, customer 9 in order 2. The NULL customer of order 4 is not reported.
    std::vector<ConstraintOutcome> outcomes =
        AddConstraintsAfterData(f.transaction, f.query, constraints);
    ASSERT_EQ(outcomes.size(), 2u);
    EXPECT_FALSE(outcomes[0].added);
    EXPECT_EQ(outcomes[0].lines,
              (std::vector<std::string>{
                  "ORDERS row ORDER_NO=3 breaks Check CHK_ORDERS_QTY (QTY >= 1 AND QTY <= 100)",
                  "Check CHK_ORDERS_QTY of ORDERS is not added: 1 row breaks it; the rows "
                  "arrived, the rule is not carried"}));
    EXPECT_FALSE(outcomes[1].added);
    EXPECT_EQ(outcomes[1].lines,
              (std::vector<std::string>{
                  "ORDERS row ORDER_NO=2: CUST_NO=9 has no master row in CUSTOMER",
                  "Foreign key FK_ORDERS_CUSTOMER of ORDERS is not added: 1 row has no master "
                  "row in CUSTOMER; the rows arrived, the rule is not carried"}));
    EXPECT_EQ(f.Column0("SELECT COUNT(*) FROM ORDERS"), std::vector<std::string>{"5"});
    f.transaction.Commit();

    // With the two offending rows gone the same statements go through, so a refused rule can be
    // tried again.
    run("DELETE FROM ORDERS WHERE ORDER_NO IN (2, 3)");
    outcomes = AddConstraintsAfterData(f.transaction, f.query, constraints);
    ASSERT_EQ(outcomes.size(), 2u);
    EXPECT_TRUE(outcomes[0].added && outcomes[1].added);
    EXPECT_EQ(outcomes[1].lines,
              std::vector<std::string>{"Foreign key FK_ORDERS_CUSTOMER of ORDERS added"});
    // Customer 5 exists, so the quantity 0 is the sole reason to refuse; in the next insert the
    // quantity is in range and customer 99 is missing. That way one rule is tested at a time.
    EXPECT_THROW(run("INSERT INTO ORDERS (ORDER_NO, CUST_NO, QTY) VALUES (6, 5, 0)"),
                 std::exception);
    f.transaction.Rollback();
    EXPECT_THROW(run("INSERT INTO ORDERS (ORDER_NO, CUST_NO, QTY) VALUES (7, 99, 5)"),
                 std::exception);
    f.transaction.Rollback();
    run("UPDATE CUSTOMER SET CUST_NO = 50 WHERE CUST_NO = 5");
    EXPECT_EQ(f.Column0("SELECT CUST_NO FROM ORDERS WHERE ORDER_NO = 1"),
              std::vector<std::string>{"50"})
        << "the update rule cascades";
}

// Only what the generator wrote waits for the data: a statement the person types, edits or
// loads runs in its place, whatever it says.
TEST(DataRules, OnlyTheGeneratorsOwnStatementsWaitForTheData) {
    struct Case {
        const char* what;
        std::function<void(CreatingPage&, ScriptFixture&)> change;
        const char* message;
        std::vector<std::string> waiting;   // the items AfterData names
        std::vector<std::string> in_place;  // names of objects the script made at once
    };
    const std::string mine = "ALTER TABLE ORDERS ADD CONSTRAINT CHK_MINE CHECK (QTY < 1000);";
    const std::vector<Case> cases = {
        {"as generated",
         [](CreatingPage&, ScriptFixture&) {},
         "5 SQL scripts executed; 2 constraints and 1 trigger will be added after the data is "
         "copied",
         {"BI_CUSTOMER_CUST_NO", "CHK_ORDERS_QTY", "FK_ORDERS_CUSTOMER"},
         {}},
        {"a constraint typed",
         [&](CreatingPage& p, ScriptFixture&) { p.memSQL.Lines.push_back(mine); },
         "6 SQL scripts executed; 2 constraints and 1 trigger will be added after the data is "
         "copied",
         {"BI_CUSTOMER_CUST_NO", "CHK_ORDERS_QTY", "FK_ORDERS_CUSTOMER"},
         {"CHK_MINE"}},
        {"a generated constraint edited",
         [](CreatingPage& p, ScriptFixture&) {
             for (std::string& line : p.memSQL.Lines) {
                 // Both texts are 10 characters long. After the edit the statement no longer
                 // equals the generated one, so it runs in place: 5 + 1 executed, one constraint
                 // left waiting.
                 const std::size_t at = line.find("QTY <= 100");
                 if (at != std::string::npos) line.replace(at, 10, "QTY <= 500");
             }
         },
         "6 SQL scripts executed; 1 constraint and 1 trigger will be added after the data is "
         "copied",
         {"BI_CUSTOMER_CUST_NO", "FK_ORDERS_CUSTOMER"},
         {"CHK_ORDERS_QTY"}},
        {"the script saved and loaded",
         [](CreatingPage& p, ScriptFixture& f) {
             // Two answers, the first for the save and the second for the load, naming the same
             // file. Nothing waits after the load, although the text came from the generator: the
             // 8 statements run at once.
             f.host.files = {(f.dir / "s.sql").string(), (f.dir / "s.sql").string()};
             p.btnSaveScriptClick();
             p.btnLoadScriptClick();
         },
         "8 SQL scripts executed",
         {},
         {"BI_CUSTOMER_CUST_NO", "CHK_ORDERS_QTY", "FK_ORDERS_CUSTOMER"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RulesOnDatabase f;
        f.page.btnGenerateAllClick();
        c.change(f.page, f);
        f.page.btnExecScriptClick();
        EXPECT_EQ(f.host.messages.back(), c.message);
        std::vector<std::string> waiting;
        for (const HeldBackStatement& held : f.page.AfterData)
            waiting.push_back(held.name);
        EXPECT_EQ(waiting, c.waiting);
        for (const std::string& name : c.in_place) {
            // A name in this list may be a constraint or a trigger, so both system tables are
            // tried, and a count of 1 in either one is enough.
            EXPECT_EQ(f.Column0("SELECT COUNT(*) FROM RDB$RELATION_CONSTRAINTS WHERE "
                                "RDB$CONSTRAINT_NAME = '" +
                                name + "'")[0] == "1" ||
                          f.Column0("SELECT COUNT(*) FROM RDB$TRIGGERS WHERE RDB$TRIGGER_NAME = '" +
                                    name + "'")[0] == "1",
                      true)
                << name;
        }
    }
}

}  // namespace
}  // namespace dorvask
