// Whole migrations of the shared fixture tables with dorvask-cli, compared table by table
// with `dorvask-cli dump` of the source.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <set>
#include <sstream>

#include "dest/database.h"
#include "dest/query.h"
#include "dest/transaction.h"
#include "model/text.h"
#include "model/types.h"
#include "source/desktop_engine.h"
#include "source/tables_page.h"
#include "testkit/fixtures.h"

namespace dorvask {
namespace {

const std::string kCli = DORVASK_BINARY_DIR "/src/app/dorvask-cli";

// Runs a program; its standard output goes to `out`, standard error is dropped.
int RunProgram(const std::vector<std::string>& args, std::string& out) {
    int pipefd[2];
    if (pipe(pipefd) != 0) return -1;
    pid_t pid = fork();
    if (pid == 0) {
        dup2(pipefd[1], STDOUT_FILENO);
        FILE* null = std::fopen("/dev/null", "w");
        if (null) dup2(fileno(null), STDERR_FILENO);
        close(pipefd[0]);
        std::vector<char*> argv;
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(pipefd[1]);
    out.clear();
    char buffer[65536];
    for (ssize_t n; (n = read(pipefd[0], buffer, sizeof buffer)) > 0;)
        out.append(buffer, static_cast<std::size_t>(n));
    close(pipefd[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// RFC 4180 CSV: a cell is nullopt when it is empty and unquoted.
using Cell = std::optional<std::string>;
std::vector<std::vector<Cell>> ParseCsv(const std::string& csv) {
    std::vector<std::vector<Cell>> rows;
    std::vector<Cell> row;
    std::string cell;
    bool quoted = false, was_quoted = false;
    auto end_cell = [&] {
        row.push_back(cell.empty() && !was_quoted ? Cell() : Cell(cell));
        cell.clear();
        was_quoted = false;
    };
    for (std::size_t i = 0; i < csv.size(); ++i) {
        char c = csv[i];
        if (quoted) {
            if (c == '"' && i + 1 < csv.size() && csv[i + 1] == '"') {
                cell += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                cell += c;
            }
        } else if (c == '"') {
            quoted = was_quoted = true;
        } else if (c == ',') {
            end_cell();
        } else if (c == '\r' || c == '\n') {
            if (c == '\r' && i + 1 < csv.size() && csv[i + 1] == '\n') ++i;
            end_cell();
            rows.push_back(std::move(row));
            row.clear();
        } else {
            cell += c;
        }
    }
    if (!cell.empty() || !row.empty()) {
        end_cell();
        rows.push_back(std::move(row));
    }
    return rows;
}

std::string Hex(const std::string& bytes) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

std::string RTrim(std::string s) {
    while (!s.empty() && s.back() == ' ')
        s.pop_back();
    return s;
}

// Milliseconds of a time text "HH:MM:SS", "HH:MM:SS.mmm" or the server's "HH:MM:SS.ffff".
long long Msec(const std::string& t) {
    int h = 0, m = 0, s = 0;
    char frac[16] = "";
    std::sscanf(t.c_str(), "%d:%d:%d.%15s", &h, &m, &s, frac);
    std::string f = std::string(frac) + "0000";
    return ((h * 60LL + m) * 60 + s) * 1000 + std::stoll(f.substr(0, 3)) + (f[3] >= '5' ? 1 : 0);
}

bool NearlyEqual(const std::string& a, const std::string& b, double places = -1) {
    double x = std::stod(a), y = std::stod(b);
    if (places >= 0) {
        double f = std::pow(10.0, places);
        return std::llround(x * f) == std::llround(y * f);
    }
    return std::fabs(x - y) <= 1e-12 * std::max({1.0, std::fabs(x), std::fabs(y)});
}

// Whether the destination value is the source value after the documented type mapping.
bool Matches(int type, const Cell& src, const std::optional<std::string>& dst, std::string& why) {
    if (!src) {
        // NULL stays NULL (at a key position of a text column it arrives as an empty text).
        if (!dst || RTrim(*dst).empty()) return true;
        why = "NULL became '" + *dst + "'";
        return false;
    }
    const std::string& s = *src;
    if (!dst) {
        if (s.empty() && (type == ftString || type == ftMemo || type == ftFmtMemo))
            return true;  // empty string as NULL
        if ((type == ftDate || type == ftDateTime) && s.substr(0, 10) <= "0001-01-02")
            return true;  // old dates as NULL
        if (IsBinaryFieldType(type) && s.empty()) return true;
        why = "'" + s + "' became NULL";
        return false;
    }
    const std::string& d = *dst;
    bool ok = true;
    switch (type) {
        case ftString:
            ok = RTrim(s) == RTrim(d);
            break;
        case ftSmallint:
        case ftInteger:
        case ftWord:
        case ftAutoInc:
            ok = s == d;
            break;
        case ftFloat:
            ok = NearlyEqual(s, d);
            break;
        case ftCurrency:
        case ftBCD:
            ok = NearlyEqual(s, d, 2);
            break;  // DECIMAL ( 9, 2 ) domains
        case ftBoolean:
            ok = (s == "true" ? "1" : "0") == RTrim(d);
            break;
        case ftDate:
            ok = s == d;
            break;
        case ftTime:
            ok = Msec(s) == Msec(d);
            break;
        case ftDateTime:
            ok = s.substr(0, 10) == d.substr(0, 10) && Msec(s.substr(11)) == Msec(d.substr(11));
            break;
        case ftMemo:
        case ftFmtMemo:
            ok = s == d;
            break;
        default:
            ok = IsBinaryFieldType(type) ? s == Hex(d) : s == d;
    }
    if (!ok) why = "'" + s + "' became '" + d + "'";
    return ok;
}

// A row the migration refuses by the wizard's own rules, with the reason.
struct ExpectedFailure {
    std::string table;
    std::set<int> rows;  // 1-based; empty: every row
    std::string reason;
};

struct Folder {
    std::string path;
    std::vector<ExpectedFailure> failures;
};

class EndToEnd : public ::testing::TestWithParam<Folder> {};

TEST_P(EndToEnd, EveryTableArrivesAsTheSourceHasIt) {
    DORVASK_REQUIRE_FIXTURES();
    const Folder& folder = GetParam();
    const std::string dir = (testkit::FixturesDir() / folder.path).string();
    testkit::TempDir tmp("dorvask-e2e");
    const std::string old_cwd = std::filesystem::current_path().string();
    ASSERT_EQ(chdir(tmp.path().c_str()), 0);
    struct Back {
        std::string cwd;
        ~Back() { (void)!chdir(cwd.c_str()); }
    } back{old_cwd};

    const std::string database = (tmp / "dest.fdb").string();
    std::string out;
    int status = RunProgram(
        {kCli, "migrate", "--source", dir, "--database", database, "--create", "--charset", "UTF8",
         "--ini", (tmp / "m.ini").string(), "--sql", (tmp / "m.sql").string()},
        out);
    ASSERT_TRUE(status == 0 || status == 1) << out;

    // The destination names of the tables, as the wizard derives them.
    source::DesktopEngine engine;
    SourceTableNameList names;
    TTableDataList tables;
    ComboBox chooser;
    TablesPage page(engine, names, tables, chooser);
    page.ReadTableNames({source::SourceId::Kind::Directory, dir});
    page.BuildTableList();
    page.CorrectTableNames();

    dest::Database db;
    db.DBName = database;
    db.DBParams = {"user_name=SYSDBA", "password=", "sql_dialect=3", "lc_ctype=UTF8"};
    db.Open();
    dest::Transaction tr(db);
    dest::Query q(db, tr);
    tr.Start();

    int compared = 0;
    for (const TTableData& t : tables) {
        const std::string table = text::Cp1251ToUtf8(t.SourceName.str());
        SCOPED_TRACE(folder.path + "/" + table);
        auto source_table =
            engine.OpenTable({source::SourceId::Kind::Directory, dir}, t.SourceName.str());
        auto defs = source_table->Fields();
        std::string csv;
        std::vector<std::vector<Cell>> source_rows;
        if (RunProgram({kCli, "dump", dir, table}, csv) == 0) {
            source_rows = ParseCsv(csv);
            ASSERT_FALSE(source_rows.empty());
            source_rows.erase(source_rows.begin());  // the header
        } else {
            // A table the dump cannot read either: every row must have failed.
            source_rows.resize(static_cast<std::size_t>(source_table->RecordCount()));
            for (auto& row : source_rows)
                row.resize(defs.size());
        }

        // Rows the error file lists, each with a reason of the expected list.
        std::set<int> failed;
        std::istringstream errors(
            testkit::ReadFile(tmp / (text::Cp1251ToUtf8(t.NewName.str()) + ".TXT")));
        for (std::string line; std::getline(errors, line);)
            failed.insert(std::stoi(line));
        std::set<int> expected;
        for (const ExpectedFailure& e : folder.failures) {
            if (e.table != table) continue;
            for (int r = 1; r <= static_cast<int>(source_rows.size()); ++r) {
                if (e.rows.empty() || e.rows.count(r)) expected.insert(r);
            }
        }
        EXPECT_EQ(failed, expected) << "failed rows";

        q.Close();
        q.SetText("select * from " + text::Cp1251ToUtf8(t.NewName.str()));
        std::vector<std::vector<std::optional<std::string>>> dest_rows;
        for (q.Execute(); !q.Eof(); q.Next()) {
            std::vector<std::optional<std::string>> row;
            for (int i = 0; i < q.FieldCount(); ++i) {
                row.push_back(q.FieldIsNull(i) ? std::nullopt
                                               : std::optional<std::string>(q.FieldAsText(i)));
            }
            dest_rows.push_back(std::move(row));
        }
        q.Close();
        ASSERT_EQ(dest_rows.size() + failed.size(), source_rows.size());
        std::size_t d = 0;
        for (std::size_t r = 0; r < source_rows.size(); ++r) {
            if (failed.count(static_cast<int>(r) + 1)) continue;
            const auto& src = source_rows[r];
            const auto& dst = dest_rows[d++];
            ASSERT_EQ(src.size(), defs.size());
            ASSERT_EQ(dst.size(), defs.size());
            for (std::size_t i = 0; i < defs.size(); ++i) {
                std::string why;
                EXPECT_TRUE(Matches(defs[i].Type, src[i], dst[i], why))
                    << "row " << r + 1 << ", field " << text::Cp1251ToUtf8(defs[i].Name) << " ("
                    << FieldTypeName(defs[i].Type) << "): " << why;
            }
            ++compared;
        }
    }
    EXPECT_GT(compared, 0);
}

// Rows refused by the rules of the copy: a table without a primary key is identified by its
// second to fourth fields, and a NULL there is passed as an empty text, which a numeric or
// date column refuses; a memo whose memo file is missing cannot be read, and its row fails.
const char* const kNullAtKey = "NULL in the 2nd to 4th field of a table without a primary key";

INSTANTIATE_TEST_SUITE_P(
    Fixtures, EndToEnd,
    ::testing::Values(Folder{"paradox/db", {}},
                      Folder{"paradox/fields",
                             {{"bcd.db", {3}, kNullAtKey}, {"date7.db", {5}, kNullAtKey}}},
                      Folder{"dbase",
                             {{"dbase_30.dbf", {1, 10, 18}, kNullAtKey},
                              {"dbase_8b.dbf", {9, 10}, kNullAtKey},
                              {"dbase_83_missing_memo.dbf",
                               {},
                               "its memo file dbase_83_missing_memo.dbt is missing"}}},
                      Folder{"ascii", {}}),
    [](const ::testing::TestParamInfo<Folder>& param) {
        std::string name;
        for (char c : param.param.path)
            name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
        return name;
    });

}  // namespace
}  // namespace dorvask

namespace dorvask {
namespace {

TEST(MigrateCommand, HelpNamesEveryOptionsWizardCounterpart) {
    std::string out;
    ASSERT_EQ(RunProgram({kCli, "migrate", "--help"}, out), 0);
    for (const char* caption : {"\"Directory\"", "\"Alias\"", "\"Create\"", "\"Char. Set\"",
                                "\"Use\"", "\"Upper Case for names\"", "\"Get Existing Domains\"",
                                "\"For Every Field Type\"", "\"Name Prefix\"", "\"by Char Length\"",
                                "\"With Indexes\"", "\"Empty Table before transfer\"",
                                "\"Dates prior 01.01.0001 as NULL\"", "\"Empty String as NULL\""}) {
        EXPECT_NE(out.find(caption), std::string::npos) << caption;
    }
}

TEST(MigrateCommand, RefusesWhatItCannotDo) {
    testkit::TempDir tmp("dorvask-e2e");
    std::string out;
    EXPECT_EQ(RunProgram({kCli, "migrate", "--source", tmp.path().string()}, out), 2)
        << "no database";
    EXPECT_EQ(RunProgram({kCli, "migrate", "--source", tmp.path().string(), "--database", "x.fdb",
                          "--password", "secret"},
                         out),
              2)
        << "a password on the command line";
    EXPECT_EQ(RunProgram({kCli, "migrate", "--database", "x.fdb"}, out), 2) << "no source";
    DORVASK_REQUIRE_FIXTURES();
    const std::string dir = (testkit::FixturesDir() / "paradox" / "db").string();
    EXPECT_EQ(RunProgram({kCli, "migrate", "--source", dir, "--database", (tmp / "d.fdb").string(),
                          "--create", "--ini", (tmp / "m.ini").string(), "--sql",
                          (tmp / "m.sql").string(), "--tables", "CUSTOMER.DB,NOSUCH.DB"},
                         out),
              2)
        << "a table the source does not have";
}

TEST(MigrateCommand, ChosenTablesOnlyAndASecondRunReloads) {
    DORVASK_REQUIRE_FIXTURES();
    testkit::TempDir tmp("dorvask-e2e");
    const std::string dir = (testkit::FixturesDir() / "paradox" / "db").string();
    const std::vector<std::string> args = {kCli,
                                           "migrate",
                                           "--source",
                                           dir,
                                           "--database",
                                           (tmp / "d.fdb").string(),
                                           "--create",
                                           "--ini",
                                           (tmp / "m.ini").string(),
                                           "--sql",
                                           (tmp / "m.sql").string(),
                                           "--tables",
                                           "customer,ORDERS.DB"};
    std::string out;
    ASSERT_EQ(RunProgram(args, out), 0) << out;
    EXPECT_NE(out.find("2 tables: 244 records read, 244 inserted, 0 failed"), std::string::npos)
        << out;
    ASSERT_EQ(RunProgram(args, out), 0) << out;
    EXPECT_NE(out.find("2 tables: 244 records read, 244 inserted, 0 failed"), std::string::npos)
        << out;
    EXPECT_NE(out.find("refused"), std::string::npos)
        << "the second run's script meets the existing objects";
}

}  // namespace
}  // namespace dorvask
