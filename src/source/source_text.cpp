#include "source/source_text.h"

#include <cstdio>

namespace dorvask::source {

namespace {
bool IsControl(char c) {
    auto b = static_cast<unsigned char>(c);
    return b < 0x20 || b == 0x7F;
}
}  // namespace

std::string EscapeControl(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (char c : s) {
        if (!IsControl(c)) {
            out += c;
            continue;
        }
        char buf[8];
        std::snprintf(buf, sizeof buf, "\\x%02X", static_cast<unsigned char>(c));
        out += buf;
    }
    return out;
}

bool HasControl(std::string_view s) {
    for (char c : s) {
        if (IsControl(c)) return true;
    }
    return false;
}

std::string CleanName(std::string_view s) {
    std::string out(s);
    for (char& c : out) {
        if (IsControl(c)) c = '_';
    }
    return out;
}

}  // namespace dorvask::source
