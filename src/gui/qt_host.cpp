/*
 * Carries out the core's requests to the user with Qt dialogs, converting texts between UTF-8 and
 * QString on the way. The dialogs share one parent window, which SetWindow supplies together with
 * the refresh function. A long step calls SetBusy around its work and ProcessEvents during it, so
 * that the window follows the core. The busy count mirrors the wait cursors this host has put on
 * Qt's cursor stack.
 */
#include "gui/qt_host.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>

#include "gui/help_viewer.h"
#include "gui/qt_text.h"
#include "shell/wizard.h"

namespace dorvask::gui {

namespace {

QString Caption() {
    return QString::fromLatin1(Wizard::kCaption);
}

}  // namespace

// Takes back each wait cursor still set, since Qt keeps them for the whole application and not for
// this object.
QtHost::~QtHost() {
    while (busy_ > 0) {
        --busy_;
        QApplication::restoreOverrideCursor();
    }
}

void QtHost::SetWindow(QWidget* window, std::function<void()> refresh) {
    window_ = window;
    refresh_ = std::move(refresh);
}

void QtHost::ShowMessage(const std::string& text) {
    QMessageBox::information(window_, Caption(), Q(text));
}

// Closing the box with Escape counts as No, so the result is then false.
bool QtHost::AskYesNo(const std::string& text) {
    return QMessageBox::question(window_, Caption(), Q(text), QMessageBox::Yes | QMessageBox::No) ==
           QMessageBox::Yes;
}

// Passes No as the default button, so pressing Enter straight away answers false.
bool QtHost::AskYesNoDefaultNo(const std::string& text) {
    return QMessageBox::question(window_, Caption(), Q(text), QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::No) == QMessageBox::Yes;
}

void QtHost::ShowWarning(const std::string& text) {
    QMessageBox::warning(window_, Caption(), Q(text));
}

void QtHost::ShowRefused(const std::vector<RefusedStatement>& refused) {
    // The box stays small for a long run: the first items by name, every message in the
    // details, which scroll.
    constexpr std::size_t kListed = 12;
    const auto count = static_cast<qsizetype>(refused.size());
    QString text = count == 1 ? QObject::tr("1 statement of the script was refused:")
                              : QObject::tr("%1 statements of the script were refused:").arg(count);
    QString details;
    // With 15 refused statements the text names the first 12 and ends with "... and 3 more", while
    // the details hold all 15.
    for (std::size_t i = 0; i < refused.size(); ++i) {
        if (i < kListed) text += QStringLiteral("\n") + Q(refused[i].item);
        details += Q(refused[i].item) + QStringLiteral(":\n") + Q(refused[i].message) +
                   QStringLiteral("\n\n");
    }
    if (refused.size() > kListed)
        text += QStringLiteral("\n") + QObject::tr("... and %1 more").arg(refused.size() - kListed);
    // Built by hand because the static QMessageBox functions take no detailed text.
    QMessageBox box(QMessageBox::Warning, Caption(), text, QMessageBox::Ok, window_);
    box.setInformativeText(QObject::tr("Show Details... gives the message of each statement."));
    box.setDetailedText(details.trimmed());
    box.exec();
}

void QtHost::ShowError(const std::string& text) {
    QMessageBox::critical(window_, Caption(), Q(text));
}

void QtHost::ShowErrorBox(const std::string& title, const std::string& text) {
    QMessageBox::critical(window_, Q(title), Q(text));
}

// Calls may nest: true, true, false leaves the count at 1 and the wait cursor on. A false without
// a matching true is ignored, so cursors set elsewhere are not removed.
void QtHost::SetBusy(bool busy) {
    if (busy) {
        ++busy_;
        QApplication::setOverrideCursor(Qt::WaitCursor);
    } else if (busy_ > 0) {
        --busy_;
        QApplication::restoreOverrideCursor();
    }
}

// The refresh comes first, so the repaints it asks for are among the events handled next; the
// observer then sees the finished pass. Clicks and keys are delivered too, so other handlers may
// run before this returns.
void QtHost::ProcessEvents() {
    if (refresh_) refresh_();
    QCoreApplication::processEvents();
    if (observer_) observer_();
}

bool QtHost::RunFileDialog(FileDialog& dialog, bool save) {
    QFileDialog box(window_, save ? QObject::tr("Save") : QObject::tr("Open"), QString(),
                    QtFilter(dialog.Filter));
    box.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    box.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    box.setDefaultSuffix(Q(dialog.DefaultExt));
    // A name already set in the dialog record is offered as the starting choice.
    if (!dialog.FileName.empty()) box.selectFile(Q(dialog.FileName));
    // On cancel the function returns here, leaving the caller's file name unchanged.
    if (box.exec() != QDialog::Accepted || box.selectedFiles().isEmpty()) return false;
    dialog.FileName = Std(box.selectedFiles().constFirst());
    return true;
}

void QtHost::ShowHelp(const std::string& help_file, int topic) {
    // One viewer is made at the first request and used again; the QPointer turns null if it is
    // destroyed, and the next request makes another.
    if (!help_) help_ = new HelpViewer(window_);
    help_->ShowTopic(help_file, topic);
}

}  // namespace dorvask::gui
