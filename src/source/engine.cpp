#include "source/engine.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "model/text.h"
#include "source/source_text.h"

namespace dorvask::source {

SourceError::SourceError(const std::string& message) : std::runtime_error(EscapeControl(message)) {}

std::string QuoteStored(std::string_view bytes, std::size_t limit) {
    std::string out = "\"";
    for (std::size_t i = 0; i < bytes.size() && i < limit; ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        if (b >= 0x20 && b < 0x7F && b != '"' && b != '\\') {
            out += static_cast<char>(b);
        } else {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02X", b);
            out += buf;
        }
    }
    out += '"';
    if (bytes.size() > limit) out += "...";
    return out;
}

ValueError::ValueError(const std::string& where, const std::string& field, std::string_view stored,
                       const std::string& reason)
    : SourceError(where + ", field " + field + ": " + QuoteStored(stored) + " " + reason),
      field_(EscapeControl(field)),
      stored_(QuoteStored(stored)),
      reason_(EscapeControl(reason)) {}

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

const std::vector<RelationDef>& SourceTable::Relations() const {
    static const std::vector<RelationDef> kNone;
    return kNone;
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

std::string SourceKey(const SourceId& source) {
    if (source.kind == SourceId::Kind::Alias) return "alias:" + source.name;
    std::error_code ec;
    std::filesystem::path path = std::filesystem::absolute(source.name, ec);
    if (ec) path = source.name;
    std::string plain = path.lexically_normal().string();
    while (plain.size() > 1 && plain.back() == '/')
        plain.pop_back();
    return "dir:" + plain;
}

}  // namespace dorvask::source
