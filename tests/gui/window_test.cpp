// The window at start-up, its bindings in both directions, closing and help.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTest>
#include <QTextBrowser>
#include <filesystem>

#include "gui/grid_view.h"
#include "gui/help_viewer.h"
#include "gui/qt_text.h"
#include "gui_fixture.h"

namespace dorvask::testing {
namespace {

TEST(GuiWindow, StartsOnTheDatabasesPageWithTheCoreDefaults) {
    GuiFixture f;
    const std::string dir = f.dir.path().string() + "/";
    EXPECT_EQ(f.window->windowTitle(), "Interbase Database Dorvask");
    EXPECT_EQ(f.window->size(), QSize(578, 430));
    EXPECT_EQ(f.Page(), 0);
    EXPECT_EQ(f.window->notebook()->count(), 6);
    EXPECT_TRUE(f.Find<QLabel>("lblPageTitle")->text().contains("Databases"));
    EXPECT_TRUE(f.Find<QLabel>("lblPageTitle")->text().contains(Wizard::kPageTitles[0]));

    EXPECT_FALSE(f.Find<QPushButton>("btnPrev")->isEnabled());
    EXPECT_TRUE(f.Find<QPushButton>("btnNext")->isEnabled());
    EXPECT_EQ(f.Find<QPushButton>("btnPrev")->text(), "< &Back");
    EXPECT_EQ(f.Find<QPushButton>("btnCreateIBDatabase")->toolTip(), "Create Database");
    EXPECT_TRUE(f.Find<QRadioButton>("rbtnAlias")->isChecked());
    EXPECT_FALSE(f.Find<QRadioButton>("rbtnFromINI")->isEnabled());
    EXPECT_FALSE(f.Find<QLineEdit>("dedtDatabaseName")->isEnabled());
    EXPECT_EQ(f.Find<QLineEdit>("dedtDatabaseName")->text().toStdString(), dir);
    EXPECT_EQ(f.Find<QLineEdit>("fedtDestDatabase")->text().toStdString(), dir + "new.gdb");
    EXPECT_EQ(f.Find<QLineEdit>("edtDUserName")->text(), "SYSDBA");
    EXPECT_EQ(f.Find<QLineEdit>("edtDPassword")->echoMode(), QLineEdit::Password);
    EXPECT_EQ(f.Find<QSpinBox>("upDDialect")->value(), 3);
    EXPECT_EQ(f.Find<QSpinBox>("upDDialect")->maximum(), 3);
    EXPECT_TRUE(f.Find<QPushButton>("btnLoadScript")->isEnabled());
    EXPECT_FALSE(f.Find<QPushButton>("btnAddField")->isEnabled());
    EXPECT_TRUE(f.Find<QPushButton>("btnCreateINIfile")->isHidden());
    EXPECT_TRUE(f.window->findChild<QWidget*>("fedtDestDatabaseBrowse"));
    EXPECT_FALSE(f.window->findChild<QWidget*>("edtDUserNameBrowse"));
}

TEST(GuiWindow, EveryControlHasAWidgetOfItsName) {
    GuiFixture f;
    for (const auto& [name, ref] : f.w().AllControls()) {
        // Pictures are drawn into cells; the choosers open over grid cells when used.
        if (name.rfind("img", 0) == 0 || name == "ImgKey" || name == "cbxFieldType" ||
            name == "cbxDomainName") {
            continue;
        }
        EXPECT_TRUE(f.window->findChild<QWidget*>(QString::fromStdString(name))) << name;
    }
}

TEST(GuiWindow, EditsGoIntoTheCoreAndHandlersRun) {
    GuiFixture f;
    Wizard& w = f.w();
    f.Click("rbtnDirectory");
    EXPECT_TRUE(w.databases.rbtnDirectory.Checked);
    EXPECT_FALSE(w.databases.rbtnAlias.Checked);
    EXPECT_FALSE(f.Find<QRadioButton>("rbtnAlias")->isChecked()) << "the core's group rules";
    EXPECT_TRUE(f.Find<QLineEdit>("dedtDatabaseName")->isEnabled());
    EXPECT_FALSE(f.Find<QComboBox>("cbxDatabaseAliases")->isEnabled());

    f.Type("edtDRole", "ADMIN");
    EXPECT_EQ(w.databases.edtDRole.Text, "ADMIN");
    auto* charset = f.Find<QComboBox>("lbxDCharSet");
    charset->setCurrentIndex(charset->findText("UNICODE_FSS"));
    EXPECT_EQ(w.databases.lbxDCharSet.Text, "UNICODE_FSS");
    QTest::keyClick(f.Find<QSpinBox>("upDDialect"), Qt::Key_Down);
    EXPECT_EQ(w.databases.upDDialect.Text, "2");

    // A change of the script's name rereads the description file's Init section.
    testkit::WriteFile(f.dir / "migrate.ini", "[Init]\r\nDirectory=/data/old/\r\n");
    f.Type("fedtSQLfile", (f.dir / "new.sql").string());
    EXPECT_EQ(w.databases.fedtSQLfile.Text, (f.dir / "new.sql").string());
    EXPECT_EQ(f.Find<QLineEdit>("dedtDatabaseName")->text(), "/data/old/");

    // The browse button's dialog, with the box's filter in Qt's form.
    const std::string picked = (f.dir / "picked.gdb").string();
    f.boxes->files = {picked};
    f.Click("fedtDestDatabaseBrowse");
    EXPECT_EQ(f.boxes->last_file_filters,
              QStringList({"Interbase files (*.gdb)", "All Files (*.*)"}));
    EXPECT_EQ(w.databases.fedtDestDatabase.Text, picked);
    EXPECT_EQ(f.Find<QLineEdit>("fedtDestDatabase")->text().toStdString(), picked);
}

TEST(GuiWindow, QtFiltersFromTheCoreFilters) {
    const std::pair<std::string, QString> cases[] = {
        {"SQL scripts (*.sql)|*.sql|INI files|*.ini|All files|*.*",
         "SQL scripts (*.sql);;INI files (*.ini);;All files (*.*)"},
        {"Interbase files|*.gdb|All Files (*.*)|*.*", "Interbase files (*.gdb);;All Files (*.*)"},
        {"Tables|*.db;*.dbf", "Tables (*.db *.dbf)"},
        {"", ""},
    };
    for (const auto& [core, qt] : cases)
        EXPECT_EQ(gui::QtFilter(core), qt) << core;
}

TEST(GuiWindow, TheExitQuestionKeepsOrClosesTheWindow) {
    GuiFixture f;
    const auto description = f.dir / "migrate.ini";
    f.boxes->replies = {false};
    f.Click("btnClose");
    ASSERT_EQ(f.boxes->boxes.size(), 1u);
    EXPECT_EQ(f.boxes->boxes[0].text, "Are you sure that you want to exit now?");
    EXPECT_EQ(f.boxes->boxes[0].title, Wizard::kCaption);
    EXPECT_TRUE(f.window->isVisible());
    EXPECT_FALSE(f.w().Closed());
    EXPECT_FALSE(std::filesystem::exists(description));

    f.boxes->replies = {true};
    f.Click("btnClose");
    EXPECT_FALSE(f.window->isVisible());
    EXPECT_TRUE(f.w().Closed());
    EXPECT_TRUE(std::filesystem::exists(description));
}

TEST(GuiWindow, HelpOpensTheBookAtThePagesTopic) {
    GuiFixture f;
    f.Click("btnHelp");
    gui::HelpViewer* viewer = f.host.helpViewer();
    ASSERT_TRUE(viewer);
    EXPECT_TRUE(viewer->isVisible());
    EXPECT_EQ(viewer->browser()->source().fragment(), "topic-110");
    EXPECT_TRUE(viewer->browser()->toPlainText().contains("Databases: where the data comes from"));
    // Every topic the wizard can ask for has its section in the book.
    const QString html = viewer->browser()->toHtml();
    for (int topic : {105, 110, 115, 120, 125, 130, 135})
        EXPECT_TRUE(html.contains(QStringLiteral("topic-%1").arg(topic))) << topic;
}

}  // namespace
}  // namespace dorvask::testing
