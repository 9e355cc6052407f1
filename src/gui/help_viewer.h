#pragma once
// The help book in a window of its own, opened at a topic.

#include <QDialog>
#include <string>

class QTextBrowser;

namespace dorvask::gui {

class HelpViewer : public QDialog {
    Q_OBJECT
  public:
    explicit HelpViewer(QWidget* parent = nullptr);

    // Shows the book (an HTML file) at the section "topic-<number>"; a missing book is said
    // so in the window.
    void ShowTopic(const std::string& help_file, int topic);
    QTextBrowser* browser() const { return browser_; }

  private:
    QTextBrowser* browser_;
};

}  // namespace dorvask::gui
