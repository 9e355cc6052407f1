// The help book against the program: a section for every topic the wizard opens, and
// every control it names in bold is a caption, header or tab the window really shows.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QRegularExpression>
#include <QSet>
#include <QTabWidget>
#include <QTest>
#include <QTextBrowser>
#include <QTextDocumentFragment>

#include "gui/grid_view.h"
#include "gui_fixture.h"

namespace dorvask::testing {
namespace {

// The book is read from the source tree on each call, at a path fixed when the tests are built,
// and decoded as UTF-8. Callers get the raw markup, which the anchor and bold searches need;
// PlainBook makes the readable text from it. A failed open is recorded but does not stop the test:
// the caller then goes on with an empty string.
QString ReadBook() {
    QFile file(QStringLiteral(DORVASK_SOURCE_DIR "/help/DORVASK.HLP"));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return QString::fromUtf8(file.readAll());
}

// Every text the window shows as a caption, without the mnemonic marks.
QSet<QString> WindowTexts(GuiFixture& f) {
    QSet<QString> texts;
    // The text is taken by value because remove() edits in place. The later lookup is exact and
    // case-sensitive, so "&Next " has to be stored as "Next" to match the book.
    auto add = [&texts](QString text) { texts.insert(text.remove(QLatin1Char('&')).trimmed()); };
    for (auto* button : f.window->findChildren<QAbstractButton*>())
        add(button->text());
    for (auto* label : f.window->findChildren<QLabel*>())
        add(label->text());
    for (auto* group : f.window->findChildren<QGroupBox*>())
        add(group->title());
    // Tab captions are read for every index, whether or not the tab is selected. The searches
    // above ignore visibility too, so controls on pages not shown count as well.
    for (auto* tabs : f.window->findChildren<QTabWidget*>()) {
        for (int i = 0; i < tabs->count(); ++i)
            add(tabs->tabText(i));
    }
    for (auto* grid : f.window->findChildren<gui::GridView*>()) {
        for (int col = 0; col < grid->model().columnCount(); ++col)
            add(grid->model().headerData(col, Qt::Horizontal, Qt::DisplayRole).toString());
    }
    return texts;
}

TEST(GuiHelp, EveryTopicHasItsSection) {
    // Steps of 5 from 105 to 135 check seven topics. The closing quote is part of the searched
    // text, so a longer number cannot stand in for a shorter one.
    const QString book = ReadBook();
    // Next gives 110, 130, 115, 120, 105, 135; Back from the Creating page gives 125.
    for (int topic = 105; topic <= 135; topic += 5)
        EXPECT_TRUE(book.contains(QStringLiteral("name=\"topic-%1\"").arg(topic))) << topic;
}

// F1 opens the section whose heading names the page shown, whichever way it was reached.
TEST(GuiHelp, F1AfterBackOpensThePagesOwnTopic) {
    DORVASK_REQUIRE_FIXTURES();
    GuiFixture f;
    const QString book = ReadBook();
    // Cuts the book from the anchor's name attribute to the end of its heading, drops the rest of
    // the anchor's own tag at the first closing bracket, and turns what is left into plain text.
    // An unknown fragment gives an empty string, which fails the callers' prefix checks.
    auto heading_of_topic = [&book](const QString& fragment) {
        const qsizetype at = book.indexOf(QStringLiteral("name=\"%1\"").arg(fragment));
        if (at < 0) return QString();
        const qsizetype end = book.indexOf(QStringLiteral("</h2>"), at);
        return QTextDocumentFragment::fromHtml(book.mid(at, end - at).section(QLatin1Char('>'), 1))
            .toPlainText();
    };
    auto f1_heading = [&] {
        // The key goes to the focused control, as a real key press would, or to the window itself
        // when nothing in it has the focus.
        QWidget* focus = f.window->focusWidget() ? f.window->focusWidget() : f.window.get();
        QTest::keyClick(focus, Qt::Key_F1);
        EXPECT_TRUE(f.host.helpViewer());
        // The expectation above does not end the lambda, so this return keeps a missing viewer
        // from being dereferenced. The viewer is hidden, not closed for good: its source is still
        // read below.
        if (!f.host.helpViewer()) return QString();
        f.host.helpViewer()->hide();
        return heading_of_topic(f.host.helpViewer()->browser()->source().fragment());
    };
    f.WalkTo(Wizard::kCreating);
    EXPECT_TRUE(f1_heading().startsWith(QStringLiteral("Creating")));
    for (int page = Wizard::kFields; page >= Wizard::kDatabases; --page) {
        f.Click("btnPrev");
        ASSERT_EQ(f.Page(), page);
        const QString heading = f1_heading();
        EXPECT_TRUE(heading.startsWith(QString::fromLatin1(Wizard::kPageCaptions[page])))
            << "after Back to " << Wizard::kPageCaptions[page] << " F1 shows "
            << heading.toStdString();
        // Going forward once from Domains reaches Fields by Next instead of Back. The second Back
        // returns to Domains; without it the page check in the next round would be off by one.
        if (page == Wizard::kDomains) {
            f.Click("btnNext");
            EXPECT_TRUE(f1_heading().startsWith(QStringLiteral("Fields")));
            f.Click("btnPrev");
        }
    }
}

TEST(GuiHelp, EveryCaptionItNamesIsInTheWindow) {
    GuiFixture f;
    const QSet<QString> texts = WindowTexts(f);
    // The lazy match ends at the nearest closing tag; a greedy one would swallow everything up to
    // the last bold text. The dot also matches line breaks, for captions wrapped in the source.
    const QRegularExpression bold(QStringLiteral("<b>(.*?)</b>"),
                                  QRegularExpression::DotMatchesEverythingOption);
    int named = 0;
    for (const auto& match : bold.globalMatch(ReadBook())) {
        const QString caption =
            QTextDocumentFragment::fromHtml(match.captured(1)).toPlainText().simplified();
        EXPECT_TRUE(texts.contains(caption)) << caption.toStdString();
        ++named;
    }
    // Without a lower bound the loop would pass with nothing checked, for example if the book were
    // empty or marked its captions another way.
    EXPECT_GT(named, 40);
}

// The book's text as one line, tags and entities resolved.
std::string PlainBook() {
    return QTextDocumentFragment::fromHtml(ReadBook()).toPlainText().simplified().toStdString();
}

TEST(GuiHelp, WhatItSaysTheWindowDoesItDoes) {
    DORVASK_REQUIRE_FIXTURES();
    GuiFixture f;
    const std::string book = PlainBook();
    // Each claim is pinned word for word before the window is checked against it, so rewording the
    // book fails here until the matching check is looked at again.
    auto says = [&book](const std::string& claim) {
        EXPECT_NE(book.find(claim), std::string::npos) << "the book no longer says: " << claim;
    };

    // The page sizes it names are the ones offered.
    says("Page Size (4096, 8192 or 16384, the sizes Firebird 3 makes)");
    auto* sizes = f.Find<QComboBox>("cbxPageSize");
    QStringList offered;
    for (int i = 0; i < sizes->count(); ++i)
        offered << sizes->itemText(i);
    EXPECT_EQ(offered.join(QStringLiteral(",")).toStdString(), "4096,8192,16384");

    // "Check" says what the book quotes.
    says("Check tries to connect: it says \u201cOK!\u201d when the database can be opened");
    // Check needs a database it can open. Boxes raised while making it are cleared, so the
    // comparison sees only the answer to Check.
    f.CreateDatabase((f.dir / "help.fdb").string(), "UTF8");
    f.boxes->boxes.clear();
    f.Click("btnDConnect");
    EXPECT_EQ(f.boxes->Texts(), std::vector<std::string>{"OK!"});

    // Transfer Data and Transfer All ask the questions the book counts: whether to copy and,
    // with the emptying ticked, whether to empty.
    says(
        "Transfer Data asks whether to copy the records and, when Empty Table before "
        "transfer is ticked, whether to empty the destination table first");
    says(
        "It asks once whether to copy, for the whole run, and, when Empty Table before "
        "transfer is ticked, once whether to empty the tables first");
    // The script is generated and run first, so that the transfer has destination tables to fill.
    f.WalkTo(4);
    f.Click("btnGenerateAll");
    f.Click("btnExecScript");
    f.Click("btnNext");
    ASSERT_EQ(f.Page(), 5);
    // Counts only the boxes that ask something; a plain message, such as a report of the result,
    // adds 0.
    auto questions = [&f] {
        int asked = 0;
        for (const BoxAnswerer::Box& box : f.boxes->boxes)
            asked += box.question;
        return asked;
    };
    auto* list = f.Find<QListWidget>("lbxSTableNames");
    const auto found = list->findItems(QStringLiteral("AREACODE.DB"), Qt::MatchExactly);
    ASSERT_FALSE(found.isEmpty());
    // Item views take mouse events through their viewport, and visualItemRect is in its
    // coordinates.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualItemRect(found.front()).center());
    for (bool empty : {true, false}) {
        SCOPED_TRACE(empty ? "emptied" : "not emptied");
        // A click flips the box, so it is made only when the state differs from the one wanted,
        // whatever state the box starts in.
        if (f.w().transfer.chkEmptyTable.Checked != empty) f.Click("chkEmptyTable");
        f.boxes->boxes.clear();
        f.Click("btnTransferQuery");
        EXPECT_EQ(questions(), empty ? 2 : 1) << "Transfer Data";
        f.boxes->boxes.clear();
        f.Click("btnTransferAll");
        EXPECT_EQ(questions(), empty ? 2 : 1) << "Transfer All";
    }
}

}  // namespace
}  // namespace dorvask::testing
