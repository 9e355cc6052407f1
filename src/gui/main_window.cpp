#include "gui/main_window.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <filesystem>

#include "gui/binder.h"
#include "gui/pages.h"
#include "gui/qt_text.h"

namespace dorvask::gui {

MainWindow::MainWindow(Wizard& wizard, QWidget* parent)
    : QMainWindow(parent), wizard_(wizard), binder_(new Binder(wizard, this)) {
    setObjectName(QStringLiteral("frmDorvask"));
    setWindowTitle(QString::fromLatin1(Wizard::kCaption));

    auto* central = new QWidget;
    auto* col = new QVBoxLayout(central);
    col->setContentsMargins(6, 4, 6, 0);
    col->setSpacing(4);

    title_ = new QLabel;
    title_->setObjectName(QStringLiteral("lblPageTitle"));
    title_->setTextFormat(Qt::RichText);
    col->addWidget(title_);

    notebook_ = new QStackedWidget;
    notebook_->setObjectName(QStringLiteral("PageControl1"));
    QWidget* pages[] = {MakeDatabasesPage(*binder_), MakeTablesPage(*binder_),
                        MakeDomainsPage(*binder_),   MakeFieldsPage(*binder_),
                        MakeCreatingPage(*binder_),  MakeTransferPage(*binder_)};
    for (int i = 0; i < 6; ++i) {
        pages[i]->setObjectName(QStringLiteral("page") + QLatin1String(Wizard::kPageCaptions[i]));
        notebook_->addWidget(pages[i]);
    }
    col->addWidget(notebook_, 1);

    auto* panel = new QWidget;
    panel->setObjectName(QStringLiteral("pnlButtons"));
    panel->setFixedHeight(32);
    auto* buttons = new QHBoxLayout(panel);
    buttons->setContentsMargins(0, 2, 0, 2);
    buttons->setSpacing(6);
    buttons->addStretch(1);
    for (const char* name : {"btnPrev", "btnNext", "btnClose", "btnHelp"}) {
        QPushButton* button = binder_->Button(name);
        button->setMinimumWidth(80);
        buttons->addWidget(button);
    }
    col->addWidget(panel);
    setCentralWidget(central);
    resize(kStartWidth, kStartHeight);

    // F1 opens the help at the page's topic, as the Help button does, from any widget.
    auto* help = new QShortcut(QKeySequence(Qt::Key_F1), this);
    help->setContext(Qt::ApplicationShortcut);
    connect(help, &QShortcut::activated, this, [this] { binder_->Fire("btnHelp"); });

    wizard_.OnCloseRequest = [this] { close(); };
    // A person at the window looks for error files beside the description file, a place they
    // chose or know, rather than in whatever directory the program was started from.
    wizard_.transfer.ErrorDirectory = [&wizard = wizard_] {
        const std::filesystem::path file(wizard.DescriptionFileName);
        return file.empty() ? file : std::filesystem::absolute(file).parent_path();
    };
    binder_->SetWindowRefresh([this] { RefreshPage(); });
    binder_->Refresh();
}

MainWindow::~MainWindow() {
    wizard_.OnCloseRequest = nullptr;
    // The base class still hides the window after this body, which can close an open cell
    // editor and refresh the binder; by then this object is no longer a MainWindow.
    binder_->SetWindowRefresh(nullptr);
}

void MainWindow::Refresh() {
    binder_->Refresh();
}

void MainWindow::RefreshPage() {
    const int page = wizard_.PageIndex();
    if (page == shown_page_) return;
    shown_page_ = page;
    notebook_->setCurrentIndex(page);
    title_->setText(QStringLiteral("<b>%1. %2</b>&nbsp;&nbsp;&mdash;&nbsp;&nbsp;%3")
                        .arg(page + 1)
                        .arg(QLatin1String(Wizard::kPageCaptions[page]),
                             QString::fromLatin1(Wizard::kPageTitles[page]).toHtmlEscaped()));
}

void MainWindow::closeEvent(QCloseEvent* event) {
    if (wizard_.CloseQuery()) {
        event->accept();
    } else {
        event->ignore();
    }
    Refresh();
}

}  // namespace dorvask::gui
