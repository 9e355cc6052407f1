/*
 * Rewrites the core's file filters, a flat list of titles and patterns split by bars, into the
 * form Qt's file dialogs read.
 */
#include "gui/qt_text.h"

#include <QStringList>

namespace dorvask::gui {

QString QtFilter(const std::string& filter) {
    const QStringList parts = Q(filter).split(QLatin1Char('|'));
    QStringList out;
    // Steps through title and pattern pairs; a last part without a partner is dropped.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString title = parts[i].trimmed();
        const QString patterns = parts[i + 1].trimmed().replace(QLatin1Char(';'), QLatin1Char(' '));
        // "All Files (*.*)" already shows its pattern; Qt reads the one in parentheses.
        const QString shown = QLatin1String(" (") + patterns + QLatin1Char(')');
        // A pattern in the title is cut and the real one put in its place: "SQL
        // (*.sql)|*.sql;*.txt" becomes "SQL (*.sql *.txt)".
        if (title.endsWith(QLatin1Char(')')) && title.contains(QLatin1Char('('))) {
            title = title.left(title.lastIndexOf(QLatin1Char('('))).trimmed();
        }
        out << (title.isEmpty() ? patterns : title) + shown;
    }
    return out.join(QLatin1String(";;"));
}

}  // namespace dorvask::gui
