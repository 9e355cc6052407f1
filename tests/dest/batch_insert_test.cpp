// Rows sent many to a round trip, against a real Firebird: one execution for a batch, every
// value as the one-row statement sends it, and a refused batch sent again row by row.

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "dest/batch_insert.h"
#include "dest/database.h"
#include "dest/database_error.h"
#include "dest/operations.h"
#include "dest/query.h"
#include "dest/transaction.h"
#include "dest_test_env.h"

namespace dorvask::dest::testing {
namespace {

class BatchInsertTest : public DestTest {};

// The order fixes the parameter numbers: Params(0) is ID and Params(4) is AMT, as in the one-row
// INSERT.
const char* const kColumns[] = {"ID", "NAME", "NOTE", "DATA", "AMT"};

// Counts the statements executed while it lives.
struct Executions {
    // The hook holds its own share of the counter instead of pointing into this object. The
    // destructor clears the hook whoever set it, so two of these must not overlap.
    std::shared_ptr<std::atomic<int>> count = std::make_shared<std::atomic<int>>(0);
    Executions() {
        dest::SetExecuteFault([c = count] { ++*c; });
    }
    ~Executions() { dest::SetExecuteFault(nullptr); }
    int operator()() const { return *count; }
};

struct Session {
    // Members are destroyed in reverse order, so the queries go before the transaction and the
    // transaction before the database they were built on.
    Database db;
    Transaction tr{db};
    Query q{db, tr};
    Query single{db, tr};

    explicit Session(const DestinationSettings& s) {
        SetDestinationParams(db, s);
        db.Open();
        tr.Start();
        q.SetText(
            "CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(10), NOTE BLOB SUB_TYPE "
            "TEXT, DATA BLOB SUB_TYPE 0, AMT NUMERIC(9,2))");
        q.Execute();
        // Firebird makes a new table usable only once its creation is committed, so the INSERT is
        // prepared in the transaction that follows.
        tr.Commit();
        tr.Start();
        single.SetText("INSERT INTO T (ID, NAME, NOTE, DATA, AMT) VALUES (?, ?, ?, ?, ?)");
        single.Prepare();
    }
    BatchInsert Batch(int rows) {
        return BatchInsert(
            single, "T", std::vector<std::string>(std::begin(kColumns), std::end(kColumns)), rows);
    }
    std::vector<std::string> Rows() {
        std::vector<std::string> rows;
        // One NULL would turn the whole joined text into NULL, hence the COALESCE calls. A length
        // of -1 marks a NULL blob and 0 an empty one. Sorting by ID makes the result independent
        // of the order of insertion. This replaces whatever statement q held.
        q.SetText(
            "SELECT ID || '|' || COALESCE(NAME, '-') || '|' || COALESCE(CHAR_LENGTH(NOTE), -1) || "
            "'|' || COALESCE(SUBSTRING(NOTE FROM 1 FOR 6), '-') || '|' || "
            "COALESCE(OCTET_LENGTH(DATA), -1) || '|' || COALESCE(AMT, 0) FROM T ORDER BY ID");
        for (q.Execute(); !q.Eof(); q.Next())
            rows.push_back(q.FieldAsText(0));
        return rows;
    }
};

// A row of every kind of value: a short and a long text blob, a short and a long binary one.
void SetRow(BatchInsert& b, int id, const std::string& name, const std::string& note,
            std::size_t data_bytes) {
    b.Params(0).SetInteger(id);
    b.Params(1).SetText(name);
    // An empty note is sent as NULL, while zero data bytes are sent as an empty blob, so row 3
    // reads back as "3|three|-1|-|0|3.25".
    if (note.empty()) {
        b.Params(2).SetNull();
    } else {
        b.Params(2).SetTextBlob(note);
    }
    b.Params(3).SetBlob(std::string(data_bytes, '\x01'));
    b.Params(4).SetDecimal(std::to_string(id) + ".25");
    b.Add();
}

TEST_P(BatchInsertTest, ABatchIsOneExecutionAndEveryValueArrivesAsAlone) {
    Session s(NewDatabase("batch.fdb", "WIN1251"));
    BatchInsert b = s.Batch(50);
    EXPECT_EQ(b.Capacity(), 50);
    // Created after the session and the batch, so the setup statements are not counted.
    Executions executions;
    SetRow(b, 1, "Ёлка", "Мороз и солнце", 3);
    SetRow(b, 2, "two", std::string(9000, 'x'), 40000);  // blobs too long for a string
    SetRow(b, 3, "three", "", 0);
    for (const auto& o : b.Send())
        EXPECT_FALSE(o) << *o;
    EXPECT_EQ(executions(), 1);
    SetRow(b, 4, "four", "\xF0\x9F\x99\x82 no WIN1251", 1);  // the server refuses it
    SetRow(b, 5, "five", "five", 1);
    const auto& outcomes = b.Send();
    ASSERT_EQ(outcomes.size(), 2u);
    ASSERT_TRUE(outcomes[0]) << "a character WIN1251 lacks fails its row";
    EXPECT_NE(outcomes[0]->find("Cannot transliterate"), std::string::npos) << *outcomes[0];
    EXPECT_FALSE(outcomes[1]) << *outcomes[1];
    // One execution for the first batch, one for the refused block and one for each of its two
    // rows make 4.
    EXPECT_EQ(executions(), 1 + 1 + 2) << "the refused block went again row by row";
    EXPECT_EQ(s.Rows(),
              (std::vector<std::string>{"1|Ёлка|14|Мороз |3|1.25", "2|two|9000|xxxxxx|40000|2.25",
                                        "3|three|-1|-|0|3.25", "5|five|4|five|1|5.25"}));
}

TEST_P(BatchInsertTest, ARefusedBatchFailsExactlyItsFailingRows) {
    Session s(NewDatabase("refused.fdb", "UTF8"));
    BatchInsert b = s.Batch(10);
    SetRow(b, 1, "one", "a", 1);
    SetRow(b, 2, "two", "b", 1);
    b.Send();
    // A key of the batch before, a key of the row before, a text too long for its column.
    SetRow(b, 3, "three", "c", 1);
    SetRow(b, 1, "again", "d", 1);
    SetRow(b, 4, "four", "e", 1);
    SetRow(b, 4, "four again", "f", 1);
    // These 12 characters exceed VARCHAR(10). "four again" has exactly 10 and fits, so that row
    // fails for its repeated key alone.
    SetRow(b, 5, "far too long", "g", 1);
    SetRow(b, 6, "six", "h", 1);
    const auto& outcomes = b.Send();
    ASSERT_EQ(outcomes.size(), 6u);
    std::vector<bool> failed;
    for (const auto& o : outcomes)
        failed.push_back(o.has_value());
    // Row 3 is good but shared the refused batch, so it must succeed when sent again, and row 6
    // must still go in after the failures before it.
    EXPECT_EQ(failed, (std::vector<bool>{false, true, false, true, true, false}));
    EXPECT_NE(outcomes[1]->find("PRIMARY or UNIQUE KEY"), std::string::npos) << *outcomes[1];
    EXPECT_NE(outcomes[4]->find("string right truncation"), std::string::npos) << *outcomes[4];
    const std::vector<std::string> rows = s.Rows();
    ASSERT_EQ(rows.size(), 5u) << "1, 2, 3, 4 and 6, each once";
    // The first row with key 4 wins. Index 3 is ID 4 because the rows come sorted as 1, 2, 3, 4,
    // 6.
    EXPECT_EQ(rows[3], "4|four|1|e|1|4.25");
    EXPECT_EQ(rows[4], "6|six|1|h|1|6.25");
}

TEST_P(BatchInsertTest, ABatchHoldsNoMoreThanTheStatementsLimitsAllow) {
    Session s(NewDatabase("wide.fdb", "UTF8"));
    std::string create = "CREATE TABLE W (", insert = "INSERT INTO W VALUES (";
    std::vector<std::string> columns;
    for (int c = 0; c < 100; ++c) {
        columns.push_back("C" + std::to_string(c));
        create += (c ? ", " : "") + columns.back() + " INTEGER";
        insert += c ? ", ?" : "?";
    }
    s.q.SetText(create + ")");
    s.q.Execute();
    s.tr.Commit();
    s.tr.Start();
    s.single.SetText(insert + ")");
    s.single.Prepare();
    BatchInsert wide(s.single, "W", columns, 250);
    // 250 rows were asked for, but at 100 parameters a row, 2,000 / 100 leaves 20.
    EXPECT_EQ(wide.Capacity(), 20) << "2,000 parameters at most";
    EXPECT_EQ(s.Batch(1).Capacity(), 1);
    // Valid indexes run from 0 to 99, so 100 is the first one past the end.
    EXPECT_THROW(wide.Params(100), DatabaseError);
    // Each cell gets a number of its own, r * 100 + c, so a value landing in the wrong column
    // would change the sum: C99 holds 99 in row 0 and 1999 in row 19.
    for (int r = 0; r < 20; ++r) {
        for (int c = 0; c < 100; ++c)
            wide.Params(c).SetInteger(r * 100 + c);
        wide.Add();
    }
    EXPECT_TRUE(wide.Full());
    for (const auto& o : wide.Send())
        EXPECT_FALSE(o) << *o;
    s.q.SetText("SELECT COUNT(*), SUM(C99) FROM W");
    s.q.Execute();
    EXPECT_EQ(s.q.FieldAsText(0), "20");
    EXPECT_EQ(s.q.FieldAsText(1), "20980");  // 99 + 199 + ... + 1999
}

// TEST_P only defines the cases; without an instantiation none of them would run.
DORVASK_DEST_INSTANTIATE(BatchInsertTest);

}  // namespace
}  // namespace dorvask::dest::testing
