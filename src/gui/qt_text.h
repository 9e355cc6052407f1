#pragma once
// The borders between the core's UTF-8 texts and Qt's strings.

#include <QString>
#include <string>

namespace dorvask::gui {

inline QString Q(const std::string& utf8) {
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

inline std::string Std(const QString& text) {
    return text.toUtf8().toStdString();
}

// A file dialog filter of the core ("Title|*.sql|Title|*.*") in Qt's form
// ("Title (*.sql);;Title (*.*)"). A title that already names its patterns keeps them.
QString QtFilter(const std::string& filter);

}  // namespace dorvask::gui
