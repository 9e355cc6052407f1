// Rows through an external file into the embedded engine, against the real engine: every type
// the copy writes arrives as the one-row INSERT stores it (the record format measured by the
// engine reading it), a refused load fails exactly its failing rows, and no file or table
// outlives the load.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "dest/batch_insert.h"
#include "dest/database.h"
#include "dest/external_folder.h"
#include "dest/external_load.h"
#include "dest/external_record.h"
#include "dest/operations.h"
#include "dest/query.h"
#include "dest/transaction.h"
#include "dest_test_env.h"
#include "testkit/fixtures.h"

namespace dorvask::dest::testing {
namespace {

class ExternalLoadTest : public DestTest {};

// Every destination type the copy writes, twice: loaded through files (L) and row by row (R).
const char* const kColumnTypes[] = {
    "ID INTEGER NOT NULL PRIMARY KEY",
    "S SMALLINT",
    "B BIGINT",
    "N2 NUMERIC(9,2)",
    "N4 NUMERIC(18,4)",
    "D DOUBLE PRECISION",
    "F FLOAT",
    "DT DATE",
    "TM TIME",
    "TS TIMESTAMP",
    "BO BOOLEAN",
    "C1 CHAR(1)",
    "V VARCHAR(12)",
    "VU VARCHAR(12) CHARACTER SET UTF8",
    "VN VARCHAR(12) CHARACTER SET NONE",
    "MT BLOB SUB_TYPE TEXT",
    "MB BLOB SUB_TYPE 0",
};

struct Session {
    Database db;
    Transaction tr{db};
    Query q{db, tr};
    Query single{db, tr};
    std::vector<std::string> columns;

    Session(const DestinationSettings& s, const std::string& table,
            const std::vector<std::string>& definitions) {
        SetDestinationParams(db, s);
        db.Open();
        tr.Start();
        std::string create, insert, marks;
        for (const std::string& d : definitions) {
            columns.push_back(d.substr(0, d.find(' ')));
            create += (create.empty() ? "" : ", ") + d;
            insert += (insert.empty() ? "" : ", ") + columns.back();
            marks += marks.empty() ? "?" : ", ?";
        }
        for (const char* suffix : {"L", "R"}) {
            q.SetText("CREATE TABLE " + table + suffix + " (" + create + ")");
            q.Execute();
        }
        tr.Commit();
        tr.Start();
        single.SetText("INSERT INTO " + table + "L (" + insert + ") VALUES (" + marks + ")");
        single.Prepare();
        alone.SetText("INSERT INTO " + table + "R (" + insert + ") VALUES (" + marks + ")");
        alone.Prepare();
    }
    Query alone{db, tr};

    // Each row of the table as text, every column cast to text, NULL as "<null>".
    std::vector<std::string> Rows(const std::string& table) {
        std::string select;
        for (const std::string& c : columns) {
            // A memo by its length and start, a binary blob by its length.
            const std::string value = c == "MT"
                                          ? "CHAR_LENGTH(MT) || ':' || SUBSTRING(MT FROM 1 FOR 20)"
                                      : c == "MB" ? "OCTET_LENGTH(MB)"
                                                  : "CAST(" + c + " AS VARCHAR(200))";
            select += (select.empty() ? "" : " || '|' || ") + ("COALESCE(" + value + ", '<null>')");
        }
        std::vector<std::string> rows;
        q.SetText("SELECT " + select + " FROM " + table + " ORDER BY 1");
        for (q.Execute(); !q.Eof(); q.Next())
            rows.push_back(q.FieldAsText(0));
        return rows;
    }
    int ExternalTables() {
        q.SetText(
            "SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME STARTING WITH "
            "'DORVASK$LOAD_'");
        q.Execute();
        return static_cast<int>(q.FieldAsInteger(0));
    }
};

std::vector<std::filesystem::path> FilesInFolder() {
    std::vector<std::filesystem::path> files;
    for (const auto& e : std::filesystem::directory_iterator(ExternalLoadFolder()))
        files.push_back(e.path());
    return files;
}

// Sets row `r` of the every-type table, a NULL in turn in each column after the key.
void SetEveryType(RowSink& sink, int r) {
    const int null_at = 1 + r % 16;
    auto p = [&](int c) { return sink.Params(c); };
    p(0).SetInteger(r);
    p(1).SetInteger(r % 3000 - 1500);
    p(2).SetInteger(r * 1000000007LL);
    p(3).SetDecimal(std::to_string(r) + (r % 2 ? ".5" : ".25"));  // places differ row to row
    p(4).SetDecimal("-" + std::to_string(r) + ".0625");
    p(5).SetFloat(r / 7.0);
    p(6).SetFloat(r * 0.5);
    p(7).SetDate(36526 + r);  // days from 30 December 1899
    p(8).SetTime((r % 86400) / 86400.0);
    p(9).SetDateTime(36526 + r + 0.25);
    p(10).SetBoolean(r % 2 == 0);
    p(11).SetBoolean(r % 3 == 0);  // a logical into CHAR(1)
    p(12).SetText(r % 4 == 0 ? "" : "Ёлка " + std::to_string(r));
    p(13).SetText("\xC2\xAB\xD0\x81\xD0\xB6\xC2\xBB " + std::to_string(r));  // «Ёж»
    p(14).SetText("Мороз " + std::to_string(r % 100));
    p(15).SetTextBlob(r % 5 == 0 ? std::string(3000, 'm') : "note " + std::to_string(r));
    p(16).SetBlob(std::string(static_cast<std::size_t>(r % 40), '\x07'));
    p(null_at).SetNull();
}

TEST_P(ExternalLoadTest, EveryTypeArrivesAsTheOneRowInsertStoresIt) {
    Session s(NewDatabase("types.fdb", "WIN1251"), "T",
              std::vector<std::string>(std::begin(kColumnTypes), std::end(kColumnTypes)));
    ExternalFileLoad load(s.single, "TL", s.columns, 100);
    BatchInsert alone(s.alone, "TR", s.columns, 1);
    for (int r = 1; r <= 250; ++r) {
        SetEveryType(load, r);
        load.Add();
        if (load.Full()) {
            for (const auto& o : load.Send())
                ASSERT_FALSE(o) << *o;
        }
        SetEveryType(alone, r);
        alone.Add();
        for (const auto& o : alone.Send())
            ASSERT_FALSE(o) << *o;
    }
    for (const auto& o : load.Send())
        ASSERT_FALSE(o) << *o;
    EXPECT_TRUE(load.Loading());
    // Most rows through files: not the 47 whose memo is too long for one, nor runs of a shape
    // beyond the tables a load keeps (a NULL in a new column every row makes many).
    EXPECT_GT(load.RowsLoaded(), 120);
    for (const auto& file : FilesInFolder())
        EXPECT_EQ(std::filesystem::file_size(file), 0u) << "emptied after its load";
    const std::vector<std::string> rows = s.Rows("TL");
    ASSERT_EQ(rows.size(), 250u);
    EXPECT_EQ(rows, s.Rows("TR"));
    s.tr.Commit();
    load.Finish();
    s.tr.Start();
    EXPECT_EQ(s.ExternalTables(), 0);
    EXPECT_TRUE(FilesInFolder().empty());
}

// More than 32 fields move the record's start: the engine's null bitmap grows.
TEST_P(ExternalLoadTest, AWideRecordIsReadWhereTheEngineLaysIt) {
    std::vector<std::string> definitions{"ID INTEGER NOT NULL"};
    for (int c = 1; c < 40; ++c)
        definitions.push_back("C" + std::to_string(c) +
                              (c % 3 == 0   ? " BIGINT"
                               : c % 3 == 1 ? " CHAR(3)"
                                            : " DATE"));
    Session s(NewDatabase("wide.fdb", "UTF8"), "W", definitions);
    ExternalFileLoad load(s.single, "WL", s.columns, 50);
    for (int r = 1; r <= 30; ++r) {
        load.Params(0).SetInteger(r);
        s.alone.Params(0).SetInteger(r);
        for (int c = 1; c < 40; ++c) {
            Param p = load.Params(c), q = s.alone.Params(c);
            for (Param* x : {&p, &q}) {
                if ((r + c) % 11 == 0) {
                    x->SetNull();
                } else if (c % 3 == 0) {
                    x->SetInteger(-r * 100000000000LL - c);
                } else if (c % 3 == 1) {
                    x->SetText(std::to_string(r % 10) + "x");
                } else {
                    x->SetDate(40000 + r * c);
                }
            }
        }
        load.Add();
        s.alone.Execute();
    }
    for (const auto& o : load.Send())
        ASSERT_FALSE(o) << *o;
    EXPECT_EQ(load.RowsLoaded(), 30);
    EXPECT_EQ(s.Rows("WL"), s.Rows("WR"));
}

TEST(ExternalRecordTest, FieldsLieWhereTheEngineReadsThem) {
    // Measured from files the engine wrote itself: a 4-byte null bitmap ahead of up to 32
    // fields, 8 bytes ahead of 33 to 64.
    auto field = [](ExternalType type, int scale = 0) {
        ExternalField f;
        f.type = type;
        f.scale = scale;
        return f;
    };
    ExternalField text = field(ExternalType::kVarchar);
    text.charset = "NONE";
    text.chars = text.room = 5;
    const ExternalRecord mixed({field(ExternalType::kSmallint), field(ExternalType::kTimestamp),
                                field(ExternalType::kDate), field(ExternalType::kTime),
                                field(ExternalType::kBoolean), text,
                                field(ExternalType::kBigint, 4), field(ExternalType::kDouble)});
    EXPECT_EQ(mixed.Offset(1), 4u);
    EXPECT_EQ(mixed.Offset(5), 22u);
    EXPECT_EQ(mixed.Offset(6), 36u);
    EXPECT_EQ(mixed.Length(), 52u);
    const ExternalRecord first_wide({field(ExternalType::kBigint), field(ExternalType::kSmallint)});
    EXPECT_EQ(first_wide.Length(), 10u) << "a record starts at its first field's place";
    std::vector<ExternalField> many(32, field(ExternalType::kBoolean));
    many.push_back(field(ExternalType::kBigint));
    EXPECT_EQ(ExternalRecord(many).Length(), 40u);
    many.erase(many.begin());
    EXPECT_EQ(ExternalRecord(many).Length(), 44u);
    // A timestamp lies on an 8-byte boundary, though its halves are of 4.
    const ExternalRecord dates(
        {field(ExternalType::kDate), field(ExternalType::kDate), field(ExternalType::kTimestamp)});
    EXPECT_EQ(dates.Offset(2), 12u);
    EXPECT_EQ(dates.Length(), 20u);
    unsigned char record[64] = {};
    EXPECT_THROW(mixed.PutText(record, 5, "123456"), std::logic_error);
    EXPECT_THROW(mixed.PutDouble(record, 0, 1.0), std::logic_error);
}

// A run killed during a load leaves its folder with the rows of that load; the next run
// removes it, and nothing of a run still alive, of no run, or behind a link.
TEST(ExternalFolderTest, AFolderAKilledRunLeftIsRemovedByTheNext) {
    testkit::TempDir base("dorvask-folders");
    const pid_t ended = ::fork();
    if (ended == 0) ::_exit(0);
    ASSERT_GT(ended, 0);
    ::waitpid(ended, nullptr, 0);
    const std::string killed = "dorvask-load-" + std::to_string(ended) + "-aB3dE9";
    const std::string alive = "dorvask-load-" + std::to_string(::getppid()) + "-xY7kLm";
    const std::string link = "dorvask-load-" + std::to_string(ended) + "-link00";
    for (const std::string& folder :
         {killed, alive, std::string("dorvask-load-q1w2e3"), std::string("kept")}) {
        std::filesystem::create_directory(base / folder);
        testkit::WriteFile(base / folder / "load-1-0.dat", "rows");
    }
    std::filesystem::create_directory_symlink(base / "kept", base / link);
    RemoveLeftLoadFolders(base.path());
    EXPECT_FALSE(std::filesystem::exists(base / killed));
    for (const std::string& left : {alive, std::string("dorvask-load-q1w2e3"), link})
        EXPECT_TRUE(std::filesystem::exists(std::filesystem::symlink_status(base / left))) << left;
    EXPECT_TRUE(std::filesystem::exists(base / "kept" / "load-1-0.dat"));
}

// Layouts where a field lies where another type would lie elsewhere: every row goes through
// the files and reads back as the one-row INSERT stores it. A field read from the wrong place
// makes the engine refuse the loads, and the rows go one by one unseen.
TEST_P(ExternalLoadTest, EveryLayoutLoadsEveryRow) {
    const std::vector<std::vector<std::string>> layouts = {
        {"ID INTEGER", "DT DATE", "TS TIMESTAMP"},
        {"ID INTEGER", "DT DATE", "TM TIME", "TS TIMESTAMP", "S SMALLINT"},
        {"ID INTEGER", "V VARCHAR(3)", "TS TIMESTAMP", "BO BOOLEAN", "TS2 TIMESTAMP"},
        {"ID INTEGER", "BO BOOLEAN", "D DOUBLE PRECISION", "DT DATE", "TS TIMESTAMP"},
    };
    int n = 0;
    for (const auto& layout : layouts) {
        SCOPED_TRACE(layout[2]);
        const std::string table = "Y" + std::to_string(++n);
        Session s(NewDatabase("layout" + std::to_string(n) + ".fdb", "UTF8"), table, layout);
        ExternalFileLoad load(s.single, table + "L", s.columns, 100);
        for (int r = 1; r <= 40; ++r) {
            for (std::size_t c = 0; c < layout.size(); ++c) {
                Param p = load.Params(static_cast<int>(c));
                Param q = s.alone.Params(static_cast<int>(c));
                const std::string type = layout[c].substr(layout[c].find(' ') + 1);
                for (Param* x : {&p, &q}) {
                    if (c > 0 && r % 7 == static_cast<int>(c)) {
                        x->SetNull();
                    } else if (type == "INTEGER" || type == "SMALLINT") {
                        x->SetInteger(r);
                    } else if (type == "DATE") {
                        x->SetDate(40000 + r);
                    } else if (type == "TIME") {
                        x->SetTime(r / 97.0);
                    } else if (type == "TIMESTAMP") {
                        x->SetDateTime(40000 + r + r / 101.0);
                    } else if (type == "BOOLEAN") {
                        x->SetBoolean(r % 2 == 0);
                    } else if (type == "DOUBLE PRECISION") {
                        x->SetFloat(r / 3.0);
                    } else {
                        x->SetText(std::to_string(r % 1000));
                    }
                }
            }
            load.Add();
            s.alone.Execute();
        }
        for (const auto& o : load.Send())
            ASSERT_FALSE(o) << *o;
        EXPECT_EQ(load.RowsLoaded(), 40);
        EXPECT_EQ(load.Fallback(), "");
        EXPECT_EQ(s.Rows(table + "L"), s.Rows(table + "R"));
    }
}

TEST_P(ExternalLoadTest, ARefusedLoadFailsExactlyItsFailingRows) {
    Session s(NewDatabase("refused.fdb", "UTF8"), "K",
              {"ID INTEGER NOT NULL PRIMARY KEY", "NAME VARCHAR(10) NOT NULL", "AMT NUMERIC(9,2)"});
    ExternalFileLoad load(s.single, "KL", s.columns, 500);
    auto row = [&](int id, const char* name, const char* amount) {
        load.Params(0).SetInteger(id);
        if (name) {
            load.Params(1).SetText(name);
        } else {
            load.Params(1).SetNull();
        }
        load.Params(2).SetDecimal(amount);
        load.Add();
    };
    // Failing rows among many: a key seen before, a NULL in a NOT NULL column, a text too
    // long, a value with more places than its column; the rest each arrive once.
    std::vector<int> failing;
    for (int i = 0; i < 500; ++i) {
        const int id = i + 1;
        if (i == 7 || i == 260) {
            row(3, "again", "1");
            failing.push_back(i);
        } else if (i == 300) {
            row(id, nullptr, "1");
            failing.push_back(i);
        } else if (i == 301) {
            row(id, "far too long", "1");
            failing.push_back(i);
        } else if (i == 499) {
            row(id, "round", "1.125");
            failing.push_back(i);
        } else {
            row(id, "n", "2.5");
        }
    }
    const auto& outcomes = load.Send();
    ASSERT_EQ(outcomes.size(), 500u);
    std::vector<int> failed;
    for (std::size_t i = 0; i < outcomes.size(); ++i)
        if (outcomes[i]) failed.push_back(static_cast<int>(i));
    EXPECT_EQ(failed, failing);
    EXPECT_NE(outcomes[7]->find("PRIMARY or UNIQUE KEY"), std::string::npos) << *outcomes[7];
    EXPECT_NE(outcomes[301]->find("string right truncation"), std::string::npos);
    EXPECT_NE(outcomes[499]->find("rounded"), std::string::npos) << *outcomes[499];
    EXPECT_TRUE(load.Loading()) << "failing rows leave the loads on";
    EXPECT_GT(load.RowsLoaded(), 400) << "the good rows went through files";
    EXPECT_EQ(s.Rows("KL").size(), 495u);
}

// Only the embedded engine reads the program's files.
INSTANTIATE_TEST_SUITE_P(Access, ExternalLoadTest,
                         ::testing::Values(::dorvask::dest::testing::Access::kEmbedded),
                         ::dorvask::dest::testing::AccessName);

}  // namespace
}  // namespace dorvask::dest::testing
