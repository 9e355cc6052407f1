// dorvask-cli tables, describe and dump, run as a person runs them.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>

#include "model/text.h"
#include "source/paradox/px_format.h"
#include "testkit/dbase_writer.h"
#include "testkit/fixtures.h"
#include "testkit/paradox_writer.h"

namespace dorvask {
namespace {

namespace fs = std::filesystem;

// Runs the built dorvask-cli through the shell and checks exit status, stdout and stderr against
// fixture folders and small tables written on the spot. Cli returns a Result for each run; Lines
// cuts a listing into names, and ParseCsv cuts a dump into rows. The sweeping tests chain the
// commands: names printed by tables go to describe and dump, and the record count in describe's
// JSON is what the dump's row count is held to. The expected statuses are 0 for success, 1 for a
// dump that met damaged values and 2 for a refusal.
struct Result {
    int status = -1;
    std::string out, err;
};

// Inside single quotes the shell expands nothing, so only the quote itself needs care: it closes
// the string, adds an escaped quote and opens the string again. it's becomes 'it'\''s'.
std::string Quote(const std::string& s) {
    std::string q = "'";
    for (char c : s)
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

Result Cli(const std::vector<std::string>& args) {
    testkit::TempDir tmp("dorvask-cli");
    // The macro has to be a string literal, as it is joined to the path at compile time. The
    // program of this build is run, not one found on PATH.
    std::string command = Quote(DORVASK_BINARY_DIR "/src/app/dorvask-cli");
    for (const std::string& a : args)
        command += " " + Quote(a);
    // The two streams go to separate files, so a test can demand an empty stdout while a message
    // stands on stderr.
    command += " >" + Quote((tmp / "out").string()) + " 2>" + Quote((tmp / "err").string());
    int raw = std::system(command.c_str());
    Result r;
    // system() returns a wait status, not an exit code, so the code has to be unpacked. A run that
    // did not end normally gives -1, which matches no status expected here.
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    r.out = testkit::ReadFile(tmp / "out");
    r.err = testkit::ReadFile(tmp / "err");
    return r;
}

// A newline ends a line and does not open another: "a\nb\n" gives a and b, and empty text gives no
// lines. A blank line in the middle is kept as an empty string.
std::vector<std::string> Lines(const std::string& s) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < s.size()) {
        std::size_t end = s.find('\n', start);
        // The last line may lack its newline. It then runs to the end of the text, and start moves
        // past size(), which ends the loop.
        if (end == std::string::npos) end = s.size();
        lines.push_back(s.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// Records of RFC 4180 text; a cell keeps its quotes so that NULL and "" stay apart.
std::vector<std::vector<std::string>> ParseCsv(const std::string& csv) {
    // The last row is the record being filled, so there has to be one before the first character
    // is read.
    std::vector<std::vector<std::string>> rows(1);
    std::string cell;
    bool quoted = false;
    for (std::size_t i = 0; i < csv.size(); ++i) {
        char c = csv[i];
        if (quoted) {
            // Between quotes, commas and line breaks are part of the value, so this test has to
            // come before those for separators.
            cell += c;
            if (c == '"') {
                // A doubled quote stands for one quote in the value. Both are kept and the second
                // is skipped here, or it would be taken for the closing one.
                if (i + 1 < csv.size() && csv[i + 1] == '"')
                    cell += csv[++i];
                else
                    quoted = false;
            }
        } else if (c == '"') {
            quoted = true;
            cell += c;
        } else if (c == ',') {
            rows.back().push_back(cell);
            cell.clear();
        } else if (c == '\r' && i + 1 < csv.size() && csv[i + 1] == '\n') {
            // Only CR LF outside quotes ends a record. A lone CR or LF falls through to the last
            // branch and stays in the cell.
            rows.back().push_back(cell);
            cell.clear();
            rows.emplace_back();
            ++i;
        } else {
            cell += c;
        }
    }
    // The last record may lack its CR LF. "a," at the end leaves an empty cell but a row that has
    // begun, so a second, empty cell is added.
    if (!cell.empty() || !rows.back().empty()) rows.back().push_back(cell);
    // A final CR LF has opened a row that gets no cells. Without this the count would be one too
    // high, and empty text would give one row instead of none.
    if (rows.back().empty()) rows.pop_back();
    return rows;
}

std::string Fixtures(const char* sub) {
    return (testkit::FixturesDir() / sub).string();
}

// The order counts, as listings are compared element by element. A table added to the dbase
// fixtures needs its sorted place here: dbase_03.dbf precedes dbase_03_cyrillic.dbf because a dot
// sorts before an underscore. The alias test expects the same list.
const std::vector<std::string> kDbaseTables = {
    "cp1251.dbf",   "dbase_02.dbf", "dbase_03.dbf", "dbase_03_cyrillic.dbf",     "dbase_30.dbf",
    "dbase_31.dbf", "dbase_32.dbf", "dbase_83.dbf", "dbase_83_missing_memo.dbf", "dbase_8b.dbf",
    "mazovia.dbf"};

TEST(CliSource, TablesListsInTheWizardsOrder) {
    DORVASK_REQUIRE_FIXTURES();
    Result r = Cli({"tables", Fixtures("dbase")});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Lines(r.out), kDbaseTables);
    r = Cli({"tables", Fixtures("ascii")});
    EXPECT_EQ(Lines(r.out), (std::vector<std::string>{"CUSTFIX.TXT", "CUSTOMER.TXT"}));

    testkit::TempDir dir;
    // The Cyrillic pair is the telling one. By plain bytes A, b and c would come out in the same
    // order, but capital Б has a lower code than small а and would be listed first.
    for (const char* name :
         {"b.dbf", "A.DBF", "Б.dbf", "а.dbf", "c.txt", "c.sch", "d.txt", "notes.doc"}) {
        // Empty files will do, since the listing is expected to go by names and by the schema
        // beside a .txt: c.txt has c.sch, d.txt has none.
        testkit::WriteFile(dir / name, "");
    }
    r = Cli({"tables", dir.path().string()});
    EXPECT_EQ(r.status, 0) << r.err;
    // Letter case does not order; a .TXT without a schema is no table.
    EXPECT_EQ(Lines(r.out),
              (std::vector<std::string>{"A.DBF", "b.dbf", "c.txt", "а.dbf", "Б.dbf"}));
}

TEST(CliSource, DescribeEveryFixtureAsTextAndJson) {
    DORVASK_REQUIRE_FIXTURES();
    for (const char* sub : {"dbase", "ascii", "paradox/db", "paradox/fields"}) {
        // Lines returns a vector of its own, which the loop keeps alive. The Result it was cut
        // from is gone before the body runs.
        for (const std::string& table : Lines(Cli({"tables", Fixtures(sub)}).out)) {
            SCOPED_TRACE(table);
            Result text = Cli({"describe", Fixtures(sub), table});
            EXPECT_EQ(text.status, 0) << text.err;
            EXPECT_NE(text.out.find("Fields:"), std::string::npos);
            Result json = Cli({"describe", "--json", Fixtures(sub), table});
            EXPECT_EQ(json.status, 0) << json.err;
            // rfind with position 0 tries only the start of the text, so this asks whether the
            // output begins with the key.
            EXPECT_EQ(json.out.rfind("{\"table\":", 0), 0u) << json.out;
            // Only the table whose header names the wrong code page is doubted.
            EXPECT_EQ(json.out.find("the text looks like") != std::string::npos,
                      table == "NOTE1251.DB")
                << json.out;
        }
    }
    Result r = Cli({"describe", "--json", Fixtures("dbase"), "dbase_83.dbf"});
    // The fragments here span neighbouring keys, so they fix the order of the JSON keys as well as
    // the values.
    EXPECT_NE(r.out.find("\"codepage\":\"CP866\",\"records\":67,"), std::string::npos) << r.out;
    EXPECT_NE(
        r.out.find("{\"name\":\"ID\",\"type\":\"ftFloat\",\"ordinal\":6,\"size\":0,\"precision\":0,"
                   "\"required\":false}"),
        std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("{\"name\":\"DESC\",\"type\":\"ftMemo\",\"ordinal\":16,"),
              std::string::npos);
    EXPECT_NE(r.out.find("\"indexes\":[],\"warnings\":[],\"missing_memo\":null}"),
              std::string::npos);
    r = Cli({"describe", "--json", Fixtures("dbase"), "dbase_03_cyrillic.dbf"});
    EXPECT_NE(r.out.find("{\"name\":\"ШАР\",\"type\":\"ftString\""), std::string::npos) << r.out;
    // The table's name in another letter case and without its extension.
    EXPECT_EQ(Cli({"describe", Fixtures("dbase"), "DBASE_8B"}).status, 0);
}

TEST(CliSource, DescribeShowsIndexes) {
    testkit::TempDir dir;
    testkit::DbfWriter w({0x30, 0x03, 0x01, {{"ID", 'I', 4}, {"NAME", 'C', 10}}});
    // The value of an 'I' field is handed over as its four stored bytes, not as digits.
    w.Add({testkit::Int32LE(1), "a"});
    w.Write(dir / "t.dbf");
    // The index file shares the table's stem, t. One tag is a bare field name and the other an
    // expression, which decides whether describe fills "fields" or "expression".
    testkit::WriteCdx(dir / "t.cdx",
                      {{"ID", "ID", true, false, ""}, {"UP", "LEFT(NAME,3)", false, true, ""}});
    Result r = Cli({"describe", "--json", dir.path().string(), "t.dbf"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(
        r.out.find(
            "\"indexes\":[{\"name\":\"ID\",\"fields\":\"ID\",\"options\":2,\"expression\":\"\"},"
            "{\"name\":\"UP\",\"fields\":\"\",\"options\":20,\"expression\":\"LEFT(NAME,3)\"}]"),
        std::string::npos)
        << r.out;
    // The options number is a set of flags. The text form spells out 20 as descending and
    // expression, while the JSON gives the bare number.
    r = Cli({"describe", dir.path().string(), "t.dbf"});
    EXPECT_NE(r.out.find("20 (descending, expression)"), std::string::npos) << r.out;
}

TEST(CliSource, DescribeShowsTheRulesAsMigrateCarriesThem) {
    namespace px = source::paradox;
    using testkit::PxCell;
    testkit::TempDir dir;
    testkit::PxTableSpec spec;
    spec.key_fields = 1;
    spec.fields = {
        {"Id", px::kAutoInc}, {"CustNo", px::kLong}, {"Qty", px::kShort}, {"Code", px::kAlpha, 6}};
    spec.table_name = "ORDERS.DB";
    testkit::WriteParadoxTable(
        dir / "ORDERS.DB", spec,
        {{PxCell::Int(1), PxCell::Int(1), PxCell::Int(2), PxCell::Text("a")}});
    // Defaults and limits are kept in the field's own stored form, so each value is encoded by the
    // type of the field it belongs to. The index counts from 0.
    auto stored = [&](int field, const PxCell& c) {
        return testkit::PxStoredValue(spec.fields[static_cast<std::size_t>(field)], c);
    };
    // Two ways of counting meet here. The validity rows count fields from 0, so 2 is Qty and 3 is
    // Code; the relation counts from 1, so its 2 is CustNo. The three stored values are default,
    // lowest and highest, which is how Qty gets default 1 and the check from 1 to 100.
    testkit::WriteParadoxValidity(
        dir / "ORDERS.VAL", spec,
        {{2, false, "", stored(2, PxCell::Int(1)), stored(2, PxCell::Int(1)),
          stored(2, PxCell::Int(100))},
         {3, false, "&&#", stored(3, PxCell::Text("it's")), "", "", "CODES.DB"}},
        {{"ByCustomer", {2}, "CUSTOMER.DB", {1}, true}});

    Result text = Cli({"describe", dir.path().string(), "ORDERS.DB"});
    ASSERT_EQ(text.status, 0) << text.err;
    // The runs of blanks are column padding, so a changed column width breaks these matches.
    // Fields are numbered from 1 in this output, which makes Qty the third.
    for (const char* shown :
         {"Rules:", "1 Id", "yes", "3 Qty   1       Qty >= 1 AND Qty <= 100", "'it''s'",
          "lookup table CODES.DB; picture \"&&#\"", "A generator and a trigger",
          "ByCustomer CustNo CUSTOMER.DB cascade   restrict"}) {
        EXPECT_NE(text.out.find(shown), std::string::npos) << shown << "\n" << text.out;
    }
    Result json = Cli({"describe", "--json", dir.path().string(), "ORDERS.DB"});
    ASSERT_EQ(json.status, 0) << json.err;
    // Id has no validity row and is listed for its kAutoInc type alone. CustNo has neither and is
    // left out. The quote in it's is doubled because the default is given as an SQL literal; the
    // lookup table and the picture end up in not_carried.
    EXPECT_NE(json.out.find(
                  "\"rules\":[{\"field\":\"Id\",\"default\":\"\",\"check\":\"\",\"caption\":\"\","
                  "\"generator\":true,\"not_carried\":[]},{\"field\":\"Qty\",\"default\":\"1\","
                  "\"check\":\"Qty >= 1 AND Qty <= 100\",\"caption\":\"\",\"generator\":false,"
                  "\"not_carried\":[]},{\"field\":\"Code\",\"default\":\"'it''s'\",\"check\":\"\","
                  "\"caption\":\"\",\"generator\":false,\"not_carried\":[\"lookup table CODES.DB\","
                  "\"picture \\\"&&#\\\"\"]}],\"relations\":[{\"name\":\"ByCustomer\",\"fields\":"
                  "[\"CustNo\"],\"master\":\"CUSTOMER.DB\",\"on_update\":\"cascade\","
                  "\"on_delete\":\"restrict\"}],\"indexes\":"),
              std::string::npos)
        << json.out;
    // A table that keeps no rules is described as it always was.
    testkit::DbfWriter w({0x03, 0x03, 0x01, {{"NAME", 'C', 10}}});
    w.Add({"a"});
    w.Write(dir / "plain.dbf");
    Result plain = Cli({"describe", "--json", dir.path().string(), "plain.dbf"});
    EXPECT_NE(plain.out.find("\"rules\":[],\"relations\":[],\"indexes\":[]"), std::string::npos)
        << plain.out;
    Result plain_text = Cli({"describe", dir.path().string(), "plain.dbf"});
    // The two forms differ when there is nothing to show: JSON keeps its keys with empty arrays,
    // while the text leaves out the headings.
    EXPECT_EQ(plain_text.out.find("Rules:"), std::string::npos) << plain_text.out;
    EXPECT_EQ(plain_text.out.find("Master/detail"), std::string::npos) << plain_text.out;
}

TEST(CliSource, DumpEveryFixtureRowForRecord) {
    DORVASK_REQUIRE_FIXTURES();
    for (const char* sub : {"dbase", "ascii", "paradox/db", "paradox/fields"}) {
        for (const std::string& table : Lines(Cli({"tables", Fixtures(sub)}).out)) {
            SCOPED_TRACE(table);
            Result r = Cli({"dump", Fixtures(sub), table});
            // This table lacks its memo file, so a plain dump is refused and names the file. The
            // second run replaces r, and the checks below then hold for this table too.
            if (table == "dbase_83_missing_memo.dbf") {
                EXPECT_EQ(r.status, 2);
                EXPECT_NE(r.err.find("dbase_83_missing_memo.dbt"), std::string::npos) << r.err;
                r = Cli({"dump", "--missing-memos=null", Fixtures(sub), table});
            }
            EXPECT_EQ(r.status, 0) << r.err;
            std::string json = Cli({"describe", "--json", Fixtures(sub), table}).out;
            // 10 is the length of "records": with its quotes and colon, so at points to the first
            // digit. stoul stops at the comma after the number.
            std::size_t at = json.find("\"records\":") + 10;
            std::size_t records = std::stoul(json.substr(at));
            auto rows = ParseCsv(r.out);
            // The header row makes one more than the records. The assertion also ensures that
            // rows[0] exists for the loop below.
            ASSERT_EQ(rows.size(), records + 1);
            // A comma or line break written without quotes would split a value and show up here as
            // a row of another width.
            for (const auto& row : rows)
                EXPECT_EQ(row.size(), rows[0].size());
        }
    }
    Result cyrillic = Cli({"dump", Fixtures("dbase"), "cp1251.dbf"});
    EXPECT_EQ(cyrillic.out.rfind("RN,NAME\r\n1,амбулаторно-поликлиническое\r\n", 0), 0u)
        << cyrillic.out;
    Result polish = Cli({"dump", Fixtures("dbase"), "mazovia.dbf"});
    EXPECT_NE(polish.out.find("2020-01-04,Ś╫êëτ⌡ś\r\n"), std::string::npos) << polish.out;
    // A code page given by hand overrides the one in the header. The wrong one garbles the text
    // but is no error, so the status stays 0.
    Result forced = Cli({"dump", "--codepage", "866", Fixtures("dbase"), "cp1251.dbf"});
    EXPECT_EQ(forced.status, 0);
    EXPECT_EQ(forced.out.find("амбулаторно"), std::string::npos);
}

TEST(CliSource, MissingMemoFileIsDescribedAndStopsTheDumpUnlessNull) {
    DORVASK_REQUIRE_FIXTURES();
    const std::string dbase = Fixtures("dbase");
    const char* table = "dbase_83_missing_memo.dbf";
    Result text = Cli({"describe", dbase, table});
    EXPECT_EQ(text.status, 0) << text.err;
    // The leading line break ties the heading to the start of a line.
    EXPECT_NE(text.out.find("\nWarnings:\n  dbase_83_missing_memo.dbf: the memo file "),
              std::string::npos)
        << text.out;
    Result json = Cli({"describe", "--json", dbase, table});
    EXPECT_NE(json.out.find("\"warnings\":[{\"text\":\"dbase_83_missing_memo.dbf: the memo file"),
              std::string::npos)
        << json.out;
    EXPECT_NE(json.out.find("\"data_loss\":true}],\"missing_memo\":{\"file\":"), std::string::npos);
    // The file name is looked for apart from its key, so the folder in front of it does not
    // matter. DESC is the field whose values are out of reach.
    EXPECT_NE(json.out.find("dbase_83_missing_memo.dbt\",\"fields\":[\"DESC\"]}}"),
              std::string::npos)
        << json.out;

    Result stopped = Cli({"dump", dbase, table});
    EXPECT_EQ(stopped.status, 2);
    // The refusal has to come before the header row is written, so that no partial CSV is left on
    // stdout.
    EXPECT_TRUE(stopped.out.empty()) << stopped.out;
    EXPECT_NE(stopped.err.find("--missing-memos=null"), std::string::npos) << stopped.err;
    Result nulls = Cli({"dump", "--missing-memos=null", dbase, table});
    EXPECT_EQ(nulls.status, 0) << nulls.err;
    std::size_t records = std::stoul(json.out.substr(json.out.find("\"records\":") + 10));
    EXPECT_EQ(ParseCsv(nulls.out).size(), records + 1);
    // Giving the option accepts the loss, so the status is 0, but the lost values are still
    // counted on stderr.
    EXPECT_NE(nulls.err.find(" memo values were lost"), std::string::npos) << nulls.err;
    EXPECT_EQ(Cli({"dump", "--missing-memos=maybe", dbase, table}).status, 2);
}

TEST(CliSource, CodePagePerTableAndEmptySources) {
    DORVASK_REQUIRE_FIXTURES();
    const std::string dbase = Fixtures("dbase");
    // A code page for one table leaves the others as their headers say.
    Result one = Cli({"dump", "--codepage", "CP1251.DBF:866", dbase, "cp1251.dbf"});
    EXPECT_EQ(one.status, 0) << one.err;
    EXPECT_EQ(one.out.find("амбулаторно"), std::string::npos);
    Result other = Cli({"dump", "--codepage", "mazovia.dbf:866", dbase, "cp1251.dbf"});
    EXPECT_NE(other.out.find("амбулаторно"), std::string::npos);
    // The setting for one table wins over the general one, whose 866 would garble the name.
    Result both =
        Cli({"dump", "--codepage", "866", "--codepage", "cp1251.dbf:1251", dbase, "cp1251.dbf"});
    EXPECT_NE(both.out.find("амбулаторно"), std::string::npos);
    // Two different code pages for the same table are refused; the later one does not silently
    // win.
    EXPECT_EQ(Cli({"dump", "--codepage", "cp1251.dbf:1251", "--codepage", "cp1251.dbf:866", dbase,
                   "cp1251.dbf"})
                  .status,
              2);

    testkit::TempDir empty;
    // A folder without tables is no error. The notice goes to stderr, so a script reading stdout
    // gets an empty list.
    Result none = Cli({"tables", empty.path().string()});
    EXPECT_EQ(none.status, 0);
    EXPECT_TRUE(none.out.empty());
    EXPECT_NE(none.err.find("No tables"), std::string::npos) << none.err;

    // Cli starts only dorvask-cli, so this other program is run by hand with the same quoting.
    std::string sample = DORVASK_BINARY_DIR "/tools/dorvask-make-sample";
    int status =
        std::system((Quote(sample) + " --help >" + Quote((empty / "usage").string())).c_str());
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(testkit::ReadFile(empty / "usage").rfind("Usage: dorvask-make-sample DIR", 0), 0u);
    // The program takes a directory as its argument. Had it taken --help for one, a folder of that
    // name would now stand in the working directory, which the child shares with this test.
    EXPECT_FALSE(fs::exists("--help"));
}

TEST(CliSource, CsvNullsQuotingDatesAndNumbers) {
    testkit::TempDir dir;
    testkit::WriteFile(
        dir / "T.SCH",
        "[T]\nFILETYPE=VARYING\nDELIMITER=\"\nSEPARATOR=,\nField1=A,CHAR,20,0,0\n"
        "Field2=B,CHAR,20,0,0\nField3=C,DATE,10,0,0\nField4=D,FLOAT,20,2,0\nField5=E,TIME,8,0,0\n");
    testkit::WriteFile(dir / "T.TXT",
                       "\"a,b\",\"\",01/02/2003,1.5,13:05:09\n"
                       "\"say \"\"hi\"\"\",,,,\n"
                       "\"x\",\"y\",12/31/1999,123456789012345678901,00:00:00\n");
    Result r = Cli({"dump", dir.path().string(), "T.TXT"});
    EXPECT_EQ(r.status, 0) << r.err;
    // A quoted empty value is an empty string and stays "", while nothing between separators is
    // NULL and stays bare. Other quotes are dropped unless the value needs them, as x shows. Dates
    // are read month first, so 01/02/2003 is 2 January. The long number comes out as the nearest
    // double, written without an exponent.
    EXPECT_EQ(r.out,
              "A,B,C,D,E\r\n"
              "\"a,b\",\"\",2003-01-02,1.5,13:05:09\r\n"
              "\"say \"\"hi\"\"\",,,,\r\n"
              "x,y,1999-12-31,123456789012345683968,00:00:00\r\n");

    testkit::DbfWriter w({0x83, 0x03, 0, {{"NOTE", 'M', 10}, {"N", 'N', 20, 2}}});
    w.Add({"line one\r\nline two", "12345678.05"});
    w.Add({"", "-0.5"});
    w.Write(dir / "m.dbf");
    r = Cli({"dump", dir.path().string(), "m.dbf"});
    // The line break inside the memo is kept as it is and only forces quotes. The empty memo of
    // the second record is NULL, not "".
    EXPECT_EQ(r.out, "NOTE,N\r\n\"line one\r\nline two\",12345678.05\r\n,-0.5\r\n");
}

TEST(CliSource, DumpWritesEveryRecordWithDamagedValuesEmptyAndExitsOne) {
    testkit::TempDir dir;
    testkit::WriteFile(dir / "T.SCH",
                       "[T]\nFILETYPE=VARYING\nDELIMITER=\"\nSEPARATOR=,\nField1=ID,LONGINT,5,0,0\n"
                       "Field2=BORN,DATE,10,0,0\nField3=QTY,FLOAT,10,2,0\n");
    testkit::WriteFile(dir / "T.TXT",
                       "1,13/45/1990,1\n2,01/02/1990,1,200.00\n3,01/03/1990,1.2.3\n"
                       "\"4,01/04/1990,1\n5,01/05/1990,5\n");
    Result r = Cli({"dump", dir.path().string(), "T.TXT"});
    // 1 tells a script that the dump is complete but has gaps, as against 2, where it was refused.
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(r.out, "ID,BORN,QTY\r\n1,,1\r\n,,\r\n3,1990-01-03,\r\n,,\r\n5,1990-01-05,5\r\n");
    for (const char* told : {"line 1 (record 1), field BORN: \"13/45/1990\" is not a date",
                             "line 2 (record 2): the line has 4 values, the schema 3 fields",
                             "line 3 (record 3), field QTY: \"1.2.3\" is not a number",
                             "line 4 (record 4): a value opened with \" is not closed",
                             "2 damaged values", "2 damaged records"}) {
        EXPECT_NE(r.err.find(told), std::string::npos) << told << "\n" << r.err;
    }
}

TEST(CliSource, BinaryValuesAsHexOrHash) {
    testkit::TempDir dir;
    std::string thousand;
    // The bytes run from 0 to 250 and start again, so zero, quotes and line breaks occur. 251
    // shares no factor with a power of two, so blocks of such a size, if swapped or repeated,
    // would change the value.
    for (int i = 0; i < 1000; ++i)
        thousand += static_cast<char>(i % 251);
    testkit::DbfWriter w({0x8B, 0, 0, {{"DATA", 'B', 10}, {"NOTE", 'M', 10}}});
    w.Add({"abc", "text"});
    w.Add({thousand, ""});
    w.Add({"", "x"});
    w.Write(dir / "bin.dbf");
    Result hex = Cli({"dump", dir.path().string(), "bin.dbf"});
    EXPECT_EQ(hex.status, 0) << hex.err;
    auto rows = ParseCsv(hex.out);
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[1], (std::vector<std::string>{"616263", "text"}));
    // Two hex digits for each of the 1000 bytes.
    EXPECT_EQ(rows[2][0].size(), 2000u);
    EXPECT_EQ(rows[2][0].substr(0, 8), "00010203");
    EXPECT_EQ(rows[3], (std::vector<std::string>{"", "x"}));
    Result hash = Cli({"dump", "--blobs=hash", dir.path().string(), "bin.dbf"});
    rows = ParseCsv(hash.out);
    ASSERT_EQ(rows.size(), 4u);
    // A hashed value is its length in bytes, a colon and 64 hex digits.
    EXPECT_EQ(rows[1][0], "3:ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(rows[2][0], "1000:4e4c294b331f7a2099a379bec34b9f9fc03dc46ab465d998f4d683da53487e6d");
    EXPECT_EQ(rows[1][1], "text");  // memo text is no blob
}

TEST(CliSource, AliasesNameDirectories) {
    DORVASK_REQUIRE_FIXTURES();
    testkit::TempDir dir;
    testkit::WriteFile(dir / "aliases.ini", "[FIX]\nPATH=" + Fixtures("dbase") + "\n");
    ::setenv("DORVASK_ALIASES", (dir / "aliases.ini").c_str(), 1);
    // The child inherits the environment, so the three runs have to lie between setenv and
    // unsetenv. Their results are checked only after the variable is gone again.
    Result listed = Cli({"tables", "--alias", "FIX"});
    // The alias takes the place of the directory, so the first plain argument is already the
    // table.
    Result described = Cli({"describe", "--alias", "FIX", "dbase_8b.dbf"});
    Result unknown = Cli({"tables", "--alias", "NOPE"});
    ::unsetenv("DORVASK_ALIASES");
    EXPECT_EQ(listed.status, 0) << listed.err;
    EXPECT_EQ(Lines(listed.out), kDbaseTables);
    EXPECT_EQ(described.status, 0) << described.err;
    EXPECT_EQ(unknown.status, 2);
    EXPECT_NE(unknown.err.find("Unknown alias \"NOPE\""), std::string::npos) << unknown.err;
    EXPECT_TRUE(unknown.out.empty());
}

TEST(CliSource, UsageAndErrorsExitTwoWithAMessage) {
    DORVASK_REQUIRE_FIXTURES();
    const std::string dbase = Fixtures("dbase");
    // Each case pairs the arguments with a piece of the message expected on stderr. Only a piece
    // is compared, so the wording around it may change.
    const std::pair<std::vector<std::string>, const char*> cases[] = {
        {{"tables"}, "directory"},
        {{"describe", dbase}, "table name is missing"},
        {{"describe", dbase, "nosuch.dbf"}, "does not exist"},
        {{"dump", dbase, "dbase_8b.dbf", "extra"}, "unexpected"},
        {{"dump", "--codepage", "12345", dbase, "dbase_8b.dbf"}, "Unknown code page"},
        {{"dump", "--codepage", "UTF-32", dbase, "dbase_8b.dbf"}, "cannot be a table's"},
        {{"dump", "--blobs=base64", dbase, "dbase_8b.dbf"}, "--blobs"},
        {{"tables", "--frobnicate", dbase}, "unknown option"},
        {{"tables", "/no/such/directory"}, "/no/such/directory"},
    };
    for (const auto& [args, message] : cases) {
        // The last argument labels a failure. No list here is empty, so back() is valid.
        SCOPED_TRACE(args.back());
        Result r = Cli(args);
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find(message), std::string::npos) << r.err;
    }
    for (const char* command : {"tables", "describe", "dump"}) {
        // Help needs no directory and goes to stdout with status 0, while a bare "tables" above is
        // an error.
        Result r = Cli({command, "--help"});
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out.rfind(std::string("Usage: dorvask-cli ") + command, 0), 0u) << r.out;
        EXPECT_NE(r.out.find("--codepage"), std::string::npos);
    }
}

}  // namespace
}  // namespace dorvask
