/*
 * Shows an HTML help book in a dialog that is hidden rather than destroyed by its Close button, so
 * one viewer can serve repeated ShowTopic calls. Each call loads the topic or a notice, then
 * brings the window forward.
 */
#include "gui/help_viewer.h"

#include <QDialogButtonBox>
#include <QFileInfo>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

#include "gui/qt_text.h"

namespace dorvask::gui {

HelpViewer::HelpViewer(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("HelpViewer"));
    setWindowTitle(tr("Dorvask Help"));
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(6, 6, 6, 6);
    browser_ = new QTextBrowser;
    browser_->setObjectName(QStringLiteral("HelpBrowser"));
    browser_->setOpenExternalLinks(true);
    col->addWidget(browser_, 1);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::hide);
    col->addWidget(buttons);
    resize(560, 440);
}

void HelpViewer::ShowTopic(const std::string& help_file, int topic) {
    const QString file = Q(help_file);
    if (QFileInfo(file).isReadable()) {
        QUrl url = QUrl::fromLocalFile(file);
        // Topic 12 becomes the fragment "topic-12", which the book must carry as an anchor.
        url.setFragment(QStringLiteral("topic-%1").arg(topic));
        // The book is HTML whatever its file name says.
        browser_->setSource(url, QTextDocument::HtmlResource);
    } else {
        // The path is escaped because it is placed inside HTML.
        browser_->setHtml(tr("<h3>No help</h3><p>The help file <tt>%1</tt> was not found.</p>")
                              .arg(file.toHtmlEscaped()));
    }
    show();
    // A window already open behind others is not brought forward by show alone.
    raise();
    activateWindow();
}

}  // namespace dorvask::gui
