#include "source/engine.h"

namespace dorvask::source {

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
