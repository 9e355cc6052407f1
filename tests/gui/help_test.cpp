// The help book against the program: a section for every topic the wizard opens, and
// every control it names in bold is a caption, header or tab the window really shows.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QRegularExpression>
#include <QSet>
#include <QTabWidget>
#include <QTextDocumentFragment>

#include "gui/grid_view.h"
#include "gui_fixture.h"

namespace dorvask::testing {
namespace {

QString ReadBook() {
    QFile file(QStringLiteral(DORVASK_SOURCE_DIR "/help/DORVASK.HLP"));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return QString::fromUtf8(file.readAll());
}

// Every text the window shows as a caption, without the mnemonic marks.
QSet<QString> WindowTexts(GuiFixture& f) {
    QSet<QString> texts;
    auto add = [&texts](QString text) { texts.insert(text.remove(QLatin1Char('&')).trimmed()); };
    for (auto* button : f.window->findChildren<QAbstractButton*>())
        add(button->text());
    for (auto* label : f.window->findChildren<QLabel*>())
        add(label->text());
    for (auto* group : f.window->findChildren<QGroupBox*>())
        add(group->title());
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
    const QString book = ReadBook();
    // Next gives 110, 130, 115, 120, 105, 135; Back from the Creating page gives 125.
    for (int topic = 105; topic <= 135; topic += 5)
        EXPECT_TRUE(book.contains(QStringLiteral("name=\"topic-%1\"").arg(topic))) << topic;
}

TEST(GuiHelp, EveryCaptionItNamesIsInTheWindow) {
    GuiFixture f;
    const QSet<QString> texts = WindowTexts(f);
    const QRegularExpression bold(QStringLiteral("<b>(.*?)</b>"),
                                  QRegularExpression::DotMatchesEverythingOption);
    int named = 0;
    for (const auto& match : bold.globalMatch(ReadBook())) {
        const QString caption =
            QTextDocumentFragment::fromHtml(match.captured(1)).toPlainText().simplified();
        EXPECT_TRUE(texts.contains(caption)) << caption.toStdString();
        ++named;
    }
    EXPECT_GT(named, 40);
}

}  // namespace
}  // namespace dorvask::testing
