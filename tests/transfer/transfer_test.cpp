// The record copy on a real embedded Firebird database, driven through the wizard.

#include <gtest/gtest.h>
#include <unistd.h>

#include "source/paradox/px_format.h"
#include "testkit/paradox_writer.h"
#include "testkit/wizard_fixture.h"

namespace dorvask::testing {
namespace {

namespace px = source::paradox;
using testkit::PxCell;
using testkit::PxFieldSpec;
using testkit::PxTableSpec;
using Rows = std::vector<std::vector<PxCell>>;

// A source folder of Paradox tables, a wizard walked to the Creating page, and the error
// files in the temporary folder (the current directory during the test).
struct Migration : WizardFixture {
    std::filesystem::path src = dir / "src";
    std::string old_cwd;

    Migration() {
        std::filesystem::create_directories(src);
        old_cwd = std::filesystem::current_path().string();
        if (chdir(dir.path().c_str()) != 0) ADD_FAILURE() << "chdir";
    }
    ~Migration() {
        if (chdir(old_cwd.c_str()) != 0) ADD_FAILURE() << "chdir back";
    }
    void Table(const std::string& name, PxTableSpec spec, const Rows& rows) {
        testkit::WriteParadoxTable(src / name, spec, rows);
    }
    void ToCreating(const std::string& charset = "WIN1251") {
        UseDirectory(src.string());
        w().databases.lbxDCharSet.Text = charset;
        w().Fire("btnCreateIBDatabase");
        ASSERT_EQ(host.messages.size(), 1u) << (host.errors.empty() ? "" : host.errors.back());
        host.messages.clear();
        for (int i = 0; i < 4; ++i)
            Next();
    }
    // Generates and runs the script of everything, or runs the given script instead.
    void Execute(const std::string& script = "") {
        if (script.empty()) {
            w().Fire("btnGenerateAll");
        } else {
            w().creating.memSQL.SetText(script);
        }
        w().Fire("btnExecScript");
        ASSERT_EQ(host.messages.size(), 1u) << host.messages.front();
        host.messages.clear();
        Next();
    }
    // Transfers one source table (by its listed name) into the model's table, answering Yes.
    TransferCounts Transfer(const std::string& source_name) {
        auto& items = w().transfer.lbxSTableNames.Items;
        auto it = std::find(items.begin(), items.end(), source_name);
        EXPECT_NE(it, items.end()) << source_name;
        w().transfer.lbxSTableNames.ItemIndex = static_cast<int>(it - items.begin());
        w().Fire("lbxSTableNames");
        w().Fire("btnTransferQuery");
        return w().transfer.LastCounts();
    }
    std::vector<std::vector<std::string>> Select(const std::string& sql) {
        dest::Query& q = w().IBQuery1;
        if (!w().IBTransaction1.Active()) w().IBTransaction1.Start();
        std::vector<std::vector<std::string>> rows;
        q.Close();
        q.SetText(sql);
        for (q.Execute(); !q.Eof(); q.Next()) {
            std::vector<std::string> row;
            for (int i = 0; i < q.FieldCount(); ++i)
                row.push_back(q.FieldIsNull(i) ? "<null>" : q.FieldAsText(i));
            rows.push_back(row);
        }
        q.Close();
        return rows;
    }
    const std::vector<std::string>& Report() { return w().transfer.memReport.Lines; }
};

PxTableSpec IdName(int name_size = 20) {
    PxTableSpec spec;
    spec.fields = {{"ID", px::kLong}, {"NAME", px::kAlpha, name_size}};
    spec.key_fields = 1;
    return spec;
}

Rows Numbered(int n) {
    Rows rows;
    for (int i = 1; i <= n; ++i)
        rows.push_back({PxCell::Int(i), PxCell::Text("name " + std::to_string(i))});
    return rows;
}

TEST(Transfer, CopiesEveryRecordCommittingEveryTenRows) {
    Migration m;
    m.Table("T.DB", IdName(), Numbered(25));
    m.ToCreating();
    m.Execute();
    std::vector<int> positions;
    m.host.on_process_events = [&] { positions.push_back(m.w().transfer.ProgressBar1.Position); };
    TransferCounts c = m.Transfer("T.DB");
    EXPECT_EQ(positions, (std::vector<int>{10, 20}));
    EXPECT_EQ(m.w().transfer.ProgressBar1.Max, 25);
    EXPECT_FALSE(m.w().transfer.ProgressBar1.Visible);
    EXPECT_EQ(c.inserted, 25);
    EXPECT_EQ(c.failed, 0);
    EXPECT_EQ(m.host.questions, (std::vector<std::string>{"Copy 25 records from T.DB to T ?",
                                                          "Empty table T before data transfer?"}));
    EXPECT_EQ(m.host.messages, std::vector<std::string>{"25 records from 25 were inserted"});
    EXPECT_EQ(m.Report().front(), "T.DB > T :");
    EXPECT_EQ(m.Report()[1], "INSERT INTO T (");
    EXPECT_EQ(m.Report()[5], "  ?ID,");
    EXPECT_EQ(m.Report()[m.Report().size() - 2], "25 records from 25 were inserted");
    EXPECT_EQ(m.Report().back(), "25 records read: 25 inserted, 0 failed");
    EXPECT_EQ(m.w().transfer.lblRecCount.Caption, "25");
    EXPECT_FALSE(std::filesystem::exists(m.dir / "T.TXT"));
    EXPECT_FALSE(m.w().IBTransaction1.Active());
    EXPECT_EQ(m.Select("select count(*), trim(min(NAME)) from T"),
              (std::vector<std::vector<std::string>>{{"25", "name 1"}}));

    // A second run empties the table first and loads it again.
    m.Transfer("T.DB");
    EXPECT_EQ(m.Select("select count(*) from T")[0][0], "25");
}

TEST(Transfer, AFailedRowIsCountedReportedAndLogged) {
    Migration m;
    Rows rows = Numbered(10);
    rows[6][0] = PxCell::Int(3);  // row 7 repeats the key of row 3
    m.Table("T.DB", IdName(), rows);
    m.ToCreating();
    m.Execute();
    TransferCounts c = m.Transfer("T.DB");
    EXPECT_EQ(c.inserted, 9);
    EXPECT_EQ(c.failed, 1);
    EXPECT_NE(std::find(m.Report().begin(), m.Report().end(), "Rec N 7: \"3\""), m.Report().end());
    EXPECT_EQ(m.Report()[m.Report().size() - 2], "Look for records with errors in file T.TXT");
    EXPECT_EQ(m.Report().back(), "10 records read: 9 inserted, 1 failed");
    EXPECT_EQ(testkit::ReadFile(m.dir / "T.TXT"), "     7 Insert Error with Key: \"3\"\r\n");
}

TEST(Transfer, LongKeyValuesAreCutInTheLog) {
    Migration m;
    PxTableSpec spec;
    spec.fields = {{"CODE", px::kAlpha, 30}, {"N", px::kLong}};
    spec.key_fields = 1;
    const std::string code(30, 'K');
    m.Table("T.DB", spec,
            {{PxCell::Text(code), PxCell::Int(1)}, {PxCell::Text(code), PxCell::Int(2)}});
    m.ToCreating();
    m.Execute();
    m.Transfer("T.DB");
    EXPECT_EQ(testkit::ReadFile(m.dir / "T.TXT"),
              "     2 Insert Error with Key: \"" + std::string(20, 'K') + " ...\"\r\n");
}

TEST(Transfer, WithoutAPrimaryKeyTheSecondToFourthFieldsIdentifyARow) {
    Migration m;
    PxTableSpec spec;
    spec.fields = {{"A", px::kLong},
                   {"B", px::kLong},
                   {"C", px::kDate},
                   {"D", px::kAlpha, 5},
                   {"E", px::kLong}};
    m.Table("T.DB", spec,
            {{PxCell::Int(1), PxCell::Int(2), PxCell::Date(2020, 5, 17), PxCell::Text("x"),
              PxCell::Int(9)},
             {PxCell::Int(1), PxCell::Null(), PxCell::Date(2021, 1, 2), PxCell::Null(),
              PxCell::Null()}});
    m.ToCreating();
    m.Execute();
    TransferCounts c = m.Transfer("T.DB");
    EXPECT_EQ(c.inserted, 1);
    // A NULL at a key position is passed as empty text, which an INTEGER column refuses.
    EXPECT_EQ(testkit::ReadFile(m.dir / "T.TXT"),
              "     2 Insert Error with Key: \"\",\"2021-01-02\",\"\"\r\n");
}

TEST(Transfer, ADestinationWithFewerColumnsFailsEveryRow) {
    Migration m;
    m.Table("T.DB", IdName(), Numbered(3));
    m.ToCreating();
    m.Execute("CREATE TABLE T (ID INTEGER);");
    TransferCounts c = m.Transfer("T.DB");
    EXPECT_EQ(c.inserted, 0);
    EXPECT_EQ(c.failed, 3);
    EXPECT_EQ(m.host.messages.back(), "0 records from 3 were inserted");
}

TEST(Transfer, AMissingDestinationTableEndsTheRunAfterTheClosingSteps) {
    Migration m;
    m.Table("T.DB", IdName(), Numbered(3));
    m.ToCreating();
    m.Execute("CREATE TABLE OTHER (ID INTEGER);");
    m.Transfer("T.DB");
    EXPECT_EQ(m.host.messages.back(), "0 records from 3 were inserted");
    ASSERT_EQ(m.host.errors.size(), 1u);
    EXPECT_FALSE(m.w().Busy());
    EXPECT_TRUE(m.w().btnPrev.Enabled) << "the controls come back after a failed run";
}

TEST(Transfer, OldDatesBecomeNullOnRequest) {
    for (bool as_null : {true, false}) {
        Migration m;
        PxTableSpec spec;
        spec.fields = {{"ID", px::kLong}, {"D", px::kDate}, {"S", px::kTimestamp}};
        spec.key_fields = 1;
        m.Table(
            "T.DB", spec,
            {{PxCell::Int(1), PxCell::Date(1, 1, 1), PxCell::Stamp(1, 1, 2, 23, 59, 59)},
             {PxCell::Int(2), PxCell::Date(1, 1, 2), PxCell::Stamp(1, 1, 3, 0, 0, 0)},
             {PxCell::Int(3), PxCell::Date(1, 1, 3), PxCell::Stamp(2024, 2, 29, 13, 5, 9, 250)}});
        m.ToCreating();
        m.Execute();
        m.w().transfer.chkNullDates.Checked = as_null;
        m.Transfer("T.DB");
        auto rows = m.Select("select D, S from T order by ID");
        ASSERT_EQ(rows.size(), 3u);
        if (as_null) {
            EXPECT_EQ(rows[0], (std::vector<std::string>{"<null>", "<null>"}));
            EXPECT_EQ(rows[1][0], "<null>");
            EXPECT_EQ(rows[1][1].substr(0, 10), "0001-01-03");
        } else {
            EXPECT_EQ(rows[0][0], "0001-01-01");
            EXPECT_EQ(rows[1][0], "0001-01-02");
        }
        EXPECT_EQ(rows[2][0], "0001-01-03");
        EXPECT_EQ(rows[2][1].substr(0, 23), "2024-02-29 13:05:09.250");
    }
}

TEST(Transfer, BinaryFieldsArriveWithTheirExactBytes) {
    Migration m;
    PxTableSpec spec;
    spec.fields = {{"ID", px::kLong},        {"BY", px::kBytes, 8}, {"BL", px::kBlob, 10},
                   {"GR", px::kGraphic, 10}, {"OL", px::kOle, 10},  {"ME", px::kMemo, 10},
                   {"FM", px::kFmtMemo, 10}};
    spec.key_fields = 1;
    std::string big(5000, '\0');
    for (std::size_t i = 0; i < big.size(); ++i)
        big[i] = static_cast<char>(i * 7 % 251);
    const std::string small("\x00\x01\xFF\x7F", 4);
    m.Table("T.DB", spec,
            {{PxCell::Int(1), PxCell::Text(std::string("\x01\x02\x00\xFE", 4)), PxCell::Text(big),
              PxCell::Text(small), PxCell::Text(big), PxCell::Text("short memo"),
              PxCell::Text(std::string(3000, 'm'))},
             {PxCell::Int(2), PxCell::Null(), PxCell::Null(), PxCell::Null(), PxCell::Null(),
              PxCell::Null(), PxCell::Null()}});
    m.ToCreating();
    m.Execute();
    TransferCounts c = m.Transfer("T.DB");
    ASSERT_EQ(c.inserted, 2) << (m.host.errors.empty() ? "" : m.host.errors.back());
    auto rows = m.Select("select FBY, BL, GR, OL, ME, FM from T order by ID");  // BY is reserved
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0][0].substr(0, 4), std::string("\x01\x02\x00\xFE", 4));
    EXPECT_EQ(rows[0][1], big);
    EXPECT_EQ(rows[0][2], small);
    EXPECT_EQ(rows[0][3], big);
    EXPECT_EQ(rows[0][4], "short memo");
    EXPECT_EQ(rows[0][5], std::string(3000, 'm'));
    EXPECT_EQ(rows[1], std::vector<std::string>(6, "<null>"));
}

TEST(Transfer, CyrillicTextArrivesReadable) {
    for (const char* charset : {"WIN1251", "UTF8"}) {
        Migration m;
        PxTableSpec spec;
        spec.codepage = 1251;
        spec.fields = {
            {"ID", px::kLong}, {"\xC8\xEC\xFF", px::kAlpha, 20}, {"NOTE", px::kMemo, 10}};
        spec.key_fields = 1;
        const std::string hello = "\xCF\xF0\xE8\xE2\xE5\xF2, \xEC\xE8\xF0";  // "Привет, мир"
        m.Table("\xD1\xEF\xE8\xF1\xEE\xEA.DB", spec,                         // "Список.DB"
                {{PxCell::Int(1), PxCell::Text(hello),
                  PxCell::Text(hello + " " + std::string(40, '\xDF'))}});
        m.ToCreating(charset);
        m.Execute();
        EXPECT_EQ(m.w().Tables[0].NewName.str(), "SPISOK");
        EXPECT_EQ(m.w().Fields[1].NewName.str(), "IMYA");
        m.Transfer("\xD0\xA1\xD0\xBF\xD0\xB8\xD1\x81\xD0\xBE\xD0\xBA.DB");
        auto rows = m.Select("select trim(IMYA), NOTE from SPISOK");
        ASSERT_EQ(rows.size(), 1u) << charset;
        const std::string utf8 =
            "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82, \xD0\xBC\xD0\xB8\xD1\x80";
        EXPECT_EQ(rows[0][0], utf8) << charset;
        EXPECT_EQ(rows[0][1].substr(0, utf8.size()), utf8) << charset;
    }
}

TEST(Transfer, NoSourceTableChosen) {
    Migration m;
    m.Table("T.DB", IdName(), Numbered(1));
    m.ToCreating();
    m.Execute();
    m.w().Fire("btnTransferQuery");
    EXPECT_EQ(m.host.messages.back(), "Select Source Table Name to copy records!");
    m.w().transfer.lbxSTableNames.ItemIndex = 0;
    m.host.answers = {false};
    m.w().Fire("btnTransferQuery");
    EXPECT_EQ(m.Select("select count(*) from T")[0][0], "0")
        << "No to the copy question changes nothing";
}

}  // namespace
}  // namespace dorvask::testing
