#include "source/engine.h"

#include "model/text.h"
#include "source/source_text.h"

namespace dorvask::source {

SourceError::SourceError(const std::string& message) : std::runtime_error(EscapeControl(message)) {}

void SourceTable::AddWarning(SourceWarning warning) {
    warning.text = EscapeControl(warning.text);
    warnings_.push_back(std::move(warning));
}

std::string SourceTable::CleanFieldName(const std::string& label, const std::string& name) {
    if (!HasControl(name)) return name;
    std::string clean = CleanName(name);
    AddWarning({label + ": the field name \"" + text::Cp1251ToUtf8(name) +
                    "\" holds control characters; it is read as " + text::Cp1251ToUtf8(clean),
                false});
    return clean;
}

std::string SourceTable::Binary(int field) const {
    Value v = GetValue(field);
    if (v.kind == Value::Kind::Binary || v.kind == Value::Kind::Text) return v.text;
    return FormatValue(v);
}

double SourceTable::AsDateTime(int field) const {
    Value v = GetValue(field);
    switch (v.kind) {
        case Value::Kind::Date:
        case Value::Kind::Time:
        case Value::Kind::DateTime:
            return v.real;
        default:
            return 0;
    }
}

}  // namespace dorvask::source
