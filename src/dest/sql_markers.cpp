/*
 * Rewrites a statement in one pass from left to right, copying text and turning each parameter
 * marker into a plain "?". Quoted text and comments are taken as whole pieces, so a colon or
 * question mark inside them is never seen as a marker. The names collected keep the order of the
 * question marks, which ties each name to its position.
 */
#include "dest/sql_markers.h"

namespace dorvask::dest {

namespace {

bool IsNameChar(char c) {
    unsigned char u = static_cast<unsigned char>(c);
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '$' || c == '#' || c == '%' || c == '.' || u >= 0x80;
}

// The position just after a literal or quoted name that starts at `start` with `quote`;
// a doubled quote stays inside. An unterminated one runs to the end of the text.
std::size_t SkipQuoted(std::string_view text, std::size_t start, char quote) {
    std::size_t i = start + 1;
    while (i < text.size()) {
        if (text[i] == quote) {
            // In 'it''s' the doubled quote is stepped over as a pair, so the literal ends at the
            // last quote.
            if (i + 1 < text.size() && text[i + 1] == quote) {
                i += 2;
                continue;
            }
            return i + 1;
        }
        ++i;
    }
    return text.size();
}

}  // namespace

MarkedSql ReplaceParameterMarkers(std::string_view text) {
    MarkedSql out;
    out.sql.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        char c = text[i];
        std::size_t end = i + 1;
        if (c == '\'' || c == '"') {
            end = SkipQuoted(text, i, c);
        } else if (c == '-' && i + 1 < text.size() && text[i + 1] == '-') {
            end = text.find('\n', i);
            end = end == std::string_view::npos ? text.size() : end;
        } else if (c == '/' && i + 1 < text.size() && text[i + 1] == '*') {
            end = text.find("*/", i + 2);
            end = end == std::string_view::npos ? text.size() : end + 2;
        } else if (c == ':' || c == '?') {
            std::size_t name_end = i + 1;
            while (name_end < text.size() && IsNameChar(text[name_end]))
                ++name_end;
            // "A = :ID" becomes "A = ?" with the name "ID". A colon with no name after it falls
            // through and is copied as it stands.
            if (name_end > i + 1 || c == '?') {
                out.names.emplace_back(text.substr(i + 1, name_end - i - 1));
                out.sql += '?';
                i = name_end;
                continue;
            }
        }
        out.sql.append(text.substr(i, end - i));
        i = end;
    }
    return out;
}

}  // namespace dorvask::dest
