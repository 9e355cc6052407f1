// "Transfer All" through the window: every used Paradox table copied into a new UTF8
// database in one run, with one confirmation, one emptying question and a summary.

#include <gtest/gtest.h>

#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTextCursor>

#include "dest/query.h"
#include "dest/transaction.h"
#include "gui_fixture.h"

namespace dorvask::testing {
namespace {

TEST(GuiTransferAll, EveryTableArrivesAndTheReportEndsWithASummary) {
    DORVASK_REQUIRE_FIXTURES();
    GuiFixture f;
    Wizard& w = f.w();
    const std::string database = (f.dir / "all.fdb").string();
    f.CreateDatabase(database, "UTF8");
    f.WalkTo(4);
    f.Click("btnGenerateAll");
    f.Click("btnExecScript");
    f.Click("btnNext");
    ASSERT_EQ(f.Page(), 5);

    f.boxes->boxes.clear();
    f.boxes->replies = {true, true};
    f.Click("btnTransferAll");
    const std::vector<std::string> texts = f.boxes->Texts();
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[0].substr(0, 5), "Copy ");
    EXPECT_NE(texts[0].find(" records of 11 tables into " + database + "?"), std::string::npos)
        << texts[0];
    EXPECT_EQ(texts[1], "Empty the 11 destination tables before data transfer?");
    // Every record arrived; the text of NOTE1251.DB in the code page its header names, which
    // the text does not look like, is named with the warning icon.
    EXPECT_NE(texts[2].find("into 11 tables\nNOTE1251.DB: "), std::string::npos) << texts[2];
    EXPECT_EQ(f.boxes->boxes[2].icon, QMessageBox::Warning);

    const CopyAllResult& result = w.transfer_all.LastResult();
    ASSERT_EQ(result.tables.size(), 11u);
    std::int64_t records = 0;
    if (!w.IBTransaction1.Active()) w.IBTransaction1.Start();
    for (const TableCopyResult& r : result.tables) {
        EXPECT_EQ(r.error, "") << r.destination;
        EXPECT_EQ(r.counts.inserted, r.counts.records) << r.destination;
        w.IBQuery1.Close();
        w.IBQuery1.SetText("select count(*) from " + SafeTableName(r.destination));
        w.IBQuery1.Execute();
        EXPECT_EQ(w.IBQuery1.FieldAsText(0), std::to_string(r.counts.records)) << r.destination;
        w.IBQuery1.Close();
        records += r.counts.records;
    }
    w.IBTransaction1.Commit();
    EXPECT_EQ(result.inserted, records);
    EXPECT_NE(texts[0].find(std::to_string(records) + " records"), std::string::npos);

    const QString report = f.Find<QPlainTextEdit>("memReport")->toPlainText();
    EXPECT_TRUE(report.contains(
        QRegularExpression(QStringLiteral("^Table +Read +Inserted +Failed +Seconds$"),
                           QRegularExpression::MultilineOption)));
    EXPECT_TRUE(report.contains(QRegularExpression(
        QStringLiteral("^Total +%1 +%1 +0 ").arg(records), QRegularExpression::MultilineOption)));
    EXPECT_TRUE(report.contains(QStringLiteral("CUSTOMER.DB > CUSTOMER :")));
    EXPECT_EQ(f.Find<QPushButton>("btnTransferAll")->text(), "Transfer All");
    EXPECT_TRUE(f.Find<QPushButton>("btnNext")->isEnabled() == false);
    EXPECT_TRUE(f.Find<QPushButton>("btnPrev")->isEnabled());

    // The report ends in view: its last line whole, above the horizontal scroll bar.
    auto* memo = f.Find<QPlainTextEdit>("memReport");
    QTest::qWait(10);
    QTextCursor end(memo->document());
    end.movePosition(QTextCursor::End);
    EXPECT_LE(memo->cursorRect(end).bottom(), memo->viewport()->height());
    // Twice the start size, so the picture holds the whole summary.
    const QSize start_size = f.window->size();
    f.window->resize(start_size * 2);
    SaveScreenshot(*f.window, "page-6-transfer-all.png");
    f.window->resize(start_size);

    // A table whose destination is gone is named in the end message, with the warning icon.
    if (!w.IBTransaction1.Active()) w.IBTransaction1.Start();
    w.IBQuery1.Close();
    w.IBQuery1.SetText("DROP TABLE CONTACTS");
    w.IBQuery1.Execute();
    w.IBTransaction1.Commit();
    f.boxes->boxes.clear();
    f.boxes->replies = {true, true};
    f.Click("btnTransferAll");
    ASSERT_EQ(f.boxes->boxes.size(), 3u);
    // Only the tables that are there are offered to be emptied.
    EXPECT_EQ(f.boxes->boxes[1].text, "Empty the 10 destination tables before data transfer?");
    const BoxAnswerer::Box& lost = f.boxes->boxes[2];
    EXPECT_EQ(lost.icon, QMessageBox::Warning);
    EXPECT_EQ(lost.text.rfind("Copied ", 0), 0u) << lost.text;
    const std::string gone =
        "CONTACTS is not in the database: run the script first or untick it on the Tables page";
    EXPECT_NE(lost.text.find(" records of 11 tables\nCONTACTS.DB was not copied: " + gone),
              std::string::npos)
        << lost.text;
    // The summary reads what the table's block says: nothing read.
    for (const TableCopyResult& r : w.transfer_all.LastResult().tables) {
        if (r.destination == "CONTACTS") {
            EXPECT_EQ(r.counts.read, 0);
        }
    }
    const QString summary = f.Find<QPlainTextEdit>("memReport")->toPlainText();
    EXPECT_TRUE(summary.contains(QRegularExpression(QStringLiteral("^CONTACTS +0 +0 +0 "),
                                                    QRegularExpression::MultilineOption)))
        << summary.toStdString();

    // Transfer Data says the same in plain words, before anything is asked.
    auto* list = f.Find<QListWidget>("lbxSTableNames");
    const auto found = list->findItems(QStringLiteral("CONTACTS.DB"), Qt::MatchExactly);
    ASSERT_FALSE(found.isEmpty());
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualItemRect(found.front()).center());
    f.boxes->boxes.clear();
    f.Click("btnTransferQuery");
    EXPECT_EQ(f.boxes->Texts(), std::vector<std::string>{gone});

    // A second run stopped with its button: it ends after a commit, before the last table.
    bool clicked = false;
    f.host.SetEventsObserver([&] {
        auto* button = f.Find<QPushButton>("btnTransferAll");
        if (clicked || button->text() != "Cancel") return;
        clicked = true;
        EXPECT_TRUE(button->isEnabled());
        QTest::mouseClick(button, Qt::LeftButton);
    });
    f.boxes->replies = {true, true};
    f.Click("btnTransferAll");
    f.host.SetEventsObserver({});
    EXPECT_TRUE(clicked);
    EXPECT_TRUE(w.transfer_all.LastResult().cancelled);
    EXPECT_LT(w.transfer_all.LastResult().tables.size(), 11u);
    const BoxAnswerer::Box& cancelled = f.boxes->boxes.back();
    EXPECT_EQ(cancelled.icon, QMessageBox::Warning);
    EXPECT_NE(cancelled.text.find(" records of 11 tables; cancelled\n"), std::string::npos)
        << cancelled.text;
    EXPECT_NE(cancelled.text.find("\nNot reached: "), std::string::npos) << cancelled.text;
    EXPECT_EQ(f.Find<QPushButton>("btnTransferAll")->text(), "Transfer All");
}

}  // namespace
}  // namespace dorvask::testing
