// The text the destination layer builds without a server: parameter and clause lines,
// the creation statement, markers, decimals, day numbers and the password lookup.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dest/database.h"
#include "dest/database_error.h"
#include "dest/day_numbers.h"
#include "dest/operations.h"
#include "dest/param_block.h"
#include "dest/param_value.h"
#include "dest/query.h"
#include "dest/settings.h"
#include "dest/sql_markers.h"
#include "dest/transaction.h"
#include "testkit/fixtures.h"

namespace dorvask::dest {
namespace {

using Lines = std::vector<std::string>;

DestinationSettings MakeSettings(std::string user, std::string password, std::string role,
                                 std::string charset, std::string page_size, int dialect) {
    DestinationSettings s;
    s.database = "E:\\DATA\\NEW.GDB";
    s.user = std::move(user);
    s.password = std::move(password);
    s.role = std::move(role);
    s.charset = std::move(charset);
    s.page_size = std::move(page_size);
    s.dialect = dialect;
    return s;
}

TEST(DestinationLines, ParameterAndClauseLinesInOrder) {
    struct Case {
        DestinationSettings settings;
        Lines params;
        Lines clauses;
    };
    const Case cases[] = {
        {MakeSettings("SYSDBA", "plumtrees", "", "WIN1251", "4096", 3),
         {"user_name=SYSDBA", "password=plumtrees", "sql_dialect=3", "lc_ctype=WIN1251"},
         {"USER 'SYSDBA'", "PASSWORD 'plumtrees'", "PAGE_SIZE 4096",
          "DEFAULT CHARACTER SET WIN1251"}},
        {MakeSettings("ANNA", "", "READER", "", "", 1),
         {"user_name=ANNA", "password=", "sql_role_name=READER", "sql_dialect=1"},
         {"USER 'ANNA'", "PASSWORD ''"}},
        {MakeSettings("O'Neil", "it's 'x'", "", "UTF8", "", 3),
         {"user_name=O'Neil", "password=it's 'x'", "sql_dialect=3", "lc_ctype=UTF8"},
         {"USER 'O''Neil'", "PASSWORD 'it''s ''x'''", "DEFAULT CHARACTER SET UTF8"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.settings.user);
        EXPECT_EQ(DestinationParamLines(c.settings), c.params);
        EXPECT_EQ(CreationClauseLines(c.settings), c.clauses);
    }
}

TEST(DestinationLines, WholeCreationStatement) {
    DestinationSettings s = MakeSettings("SYSDBA", "plumtrees", "", "WIN1251", "4096", 3);
    EXPECT_EQ(CreateDatabaseStatement(s.database, CreationClauseLines(s)),
              "CREATE DATABASE 'E:\\DATA\\NEW.GDB' USER 'SYSDBA'\r\n"
              "PASSWORD 'plumtrees'\r\n"
              "PAGE_SIZE 4096\r\n"
              "DEFAULT CHARACTER SET WIN1251\r\n");
    EXPECT_EQ(CreateDatabaseStatement("/data/o'hara.fdb", {}),
              "CREATE DATABASE '/data/o''hara.fdb' ");
}

TEST(DestinationLines, SetDestinationParamsReplacesEverything) {
    Database db;
    db.DBParams = {"lc_ctype=KOI8R", "num_buffers=10"};
    SetDestinationParams(db, MakeSettings("SYSDBA", "pw", "", "", "", 1));
    EXPECT_EQ(db.DBName, "E:\\DATA\\NEW.GDB");
    EXPECT_EQ(db.SQLDialect, 1);
    EXPECT_EQ(db.DBParams, (Lines{"user_name=SYSDBA", "password=pw", "sql_dialect=1"}));
    EXPECT_FALSE(db.Connected());
}

TEST(DestinationLines, DialectFromText) {
    const std::pair<const char*, int> cases[] = {
        {"3", 3}, {"1", 1}, {" 2 ", 2}, {"+3", 3}, {"", 1}, {"three", 1}, {"3.0", 1}, {"3x", 1},
    };
    for (auto [text, dialect] : cases)
        EXPECT_EQ(DialectFromText(text), dialect) << "'" << text << "'";
}

TEST(DestinationLines, ParameterMarkers) {
    struct Case {
        const char* text;
        const char* sql;
        Lines names;
    };
    const Case cases[] = {
        {"where A=:a and B = ?b and C=?", "where A=? and B = ? and C=?", {"a", "b", ""}},
        {"x=:T$1#%.y,:z", "x=?,?", {"T$1#%.y", "z"}},
        {"'it'':s :q' || :p", "'it'':s :q' || ?", {"p"}},
        {"\"A:B\" = :v", "\"A:B\" = ?", {"v"}},
        {"a -- :c ?d\n:e", "a -- :c ?d\n?", {"e"}},
        {"/* :c */ :e /* ?", "/* :c */ ? /* ?", {"e"}},
        {"a = : b and c ?", "a = : b and c ?", {""}},
        {"c::d", "c:?", {"d"}},
        {"'unterminated :x", "'unterminated :x", {}},
    };
    for (const Case& c : cases) {
        MarkedSql m = ReplaceParameterMarkers(c.text);
        EXPECT_EQ(m.sql, c.sql) << c.text;
        EXPECT_EQ(m.names, c.names) << c.text;
    }
}

TEST(DestinationLines, QueryTextAndParameterNamesWithoutServer) {
    Database db;
    Transaction tr(db);
    Query q(db, tr);
    q.SetText("select *\r\nfrom T\nwhere A = :a or B = :A\r\n");
    EXPECT_EQ(q.Lines(), (Lines{"select *", "from T", "where A = :a or B = :A"}));
    EXPECT_EQ(q.Text(), "select *\r\nfrom T\r\nwhere A = :a or B = :A\r\n");
    EXPECT_EQ(q.ParamCount(), 2);
    EXPECT_EQ(q.ParamIndex("A"), 0);
    EXPECT_THROW(q.Params(2), DatabaseError);
    EXPECT_THROW(q.Execute(), DatabaseError);  // not connected
    EXPECT_THROW(tr.Start(), DatabaseError);
    EXPECT_THROW(tr.Commit(), DatabaseError);
    EXPECT_THROW(db.Open(), DatabaseError);  // no name
    q.ParamCheck = false;
    q.SetText("select :a from T");
    EXPECT_EQ(q.ParamCount(), 0);
}

TEST(DestinationLines, ParameterBlocksRejectUnknownNames) {
    EXPECT_NO_THROW(DatabaseParameterBlock(
        {"user_name=SYSDBA", "isc_dpb_password=x", "", "LC_CTYPE=WIN1251", "sql_dialect=3"}));
    EXPECT_THROW(DatabaseParameterBlock({"colour=blue"}), DatabaseError);
    EXPECT_THROW(DatabaseParameterBlock({"sql_dialect=three"}), DatabaseError);
    EXPECT_EQ(DatabaseParameterValue({"user_name=A", "ISC_DPB_LC_CTYPE=UTF8"}, "lc_ctype"), "UTF8");
    EXPECT_NO_THROW(
        TransactionParameterBlock({"write", "nowait", "rec_version", "read_committed"}));
    EXPECT_THROW(TransactionParameterBlock({"write", "sometimes"}), DatabaseError);
}

TEST(DestinationLines, DecimalTexts) {
    struct Case {
        const char* text;
        ParamKind kind;
        std::int64_t integer;
        int scale;
    };
    const Case cases[] = {
        {"-12.3400", ParamKind::kDecimal, -123400, 4},
        {"7", ParamKind::kDecimal, 7, 0},
        {"+0.5", ParamKind::kDecimal, 5, 1},
        {"999999999999999999", ParamKind::kDecimal, 999999999999999999, 0},
        {"12345678901234567890.1", ParamKind::kText, 0, 0},
        // Fraction digits beyond 18 are rounded off: BCD values keep up to 32 digits.
        {"0.12299999999999999800000000000000", ParamKind::kDecimal, 122999999999999998, 18},
        {"-12345678.1234567890129", ParamKind::kDecimal, -123456781234567890, 10},
        {"0.99999999999999999999", ParamKind::kDecimal, 1000000000000000000, 18},
        {"0.0000000000000000000004", ParamKind::kDecimal, 0, 18},
    };
    for (const Case& c : cases) {
        ParamValue v = DecimalValue(c.text);
        EXPECT_EQ(v.kind, c.kind) << c.text;
        if (c.kind == ParamKind::kDecimal) {
            EXPECT_EQ(v.integer, c.integer) << c.text;
            EXPECT_EQ(v.scale, c.scale) << c.text;
        }
    }
    for (const char* bad : {"", "-", "1.2.3", "12,5", "1e5", "abc"})
        EXPECT_THROW(DecimalValue(bad), DatabaseError) << bad;
}

TEST(DestinationLines, DayNumbers) {
    EXPECT_EQ(DateText(ServerDate(0)), "1899-12-30");
    EXPECT_EQ(DateText(ServerDate(45000)), "2023-03-15");
    EXPECT_EQ(DateText(ServerDate(-693593)), "0001-01-01");
    EXPECT_EQ(TimeText(ServerTime(0.5)), "12:00:00");
    EXPECT_EQ(TimeText(ServerTime(1.0 / 86400 / 4)), "00:00:00.2500");
    ServerDateTime a = ServerTimestamp(-1.25);  // 29 December 1899, 06:00
    EXPECT_EQ(DateText(a.date) + " " + TimeText(a.time), "1899-12-29 06:00:00");
    ServerDateTime b = ServerTimestamp(1.9999999999);  // rounds up to the next midnight
    EXPECT_EQ(DateText(b.date) + " " + TimeText(b.time), "1900-01-01 00:00:00");
    EXPECT_THROW(ServerDate(1e300), DatabaseError);
}

TEST(DefaultPassword, FirstPlaceThatHasItWins) {
    testkit::TempDir dir("dorvask-pw");
    testkit::WriteFile(dir / "user.ini", "[Destination]\r\nDefaultPassword=mine\r\n");
    testkit::WriteFile(dir / "other.ini", "[Other]\nDefaultPassword=no\n");
    testkit::WriteFile(dir / "shipped.ini", "[destination]\ndefaultpassword = shipped\n");
    const auto user = dir / "user.ini", other = dir / "other.ini", shipped = dir / "shipped.ini",
               missing = dir / "missing.ini";

    EXPECT_EQ(DefaultAdminPassword({std::string("env"), {user, shipped}}), "env");
    EXPECT_EQ(DefaultAdminPassword({std::nullopt, {user, shipped}}), "mine");
    EXPECT_EQ(DefaultAdminPassword({std::nullopt, {missing, other, shipped}}), "shipped");
    EXPECT_EQ(DefaultAdminPassword({std::nullopt, {missing}}), "");
}

TEST(DefaultPassword, ShippedSettingsFileIsBesideTheProgram) {
    PasswordSources beside{std::nullopt, {DORVASK_BINARY_DIR "/src/app/dorvask.ini"}};
    EXPECT_EQ(DefaultAdminPassword(beside), "plumtrees");
}

}  // namespace
}  // namespace dorvask::dest
