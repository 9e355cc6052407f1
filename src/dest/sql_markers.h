#pragma once
// Named parameter markers in statement texts. A ":" or "?" followed at once by a name
// (letters, digits, "_", "$", "#", "%", ".") marks a named parameter, a "?" alone an
// unnamed one; the server receives a plain "?" for each. String literals, quoted names and
// comments are copied untouched.

#include <string>
#include <string_view>
#include <vector>

namespace dorvask::dest {

struct MarkedSql {
    std::string sql;                 // the text the server receives
    std::vector<std::string> names;  // one per marker, in order; empty for a plain "?"
};

MarkedSql ReplaceParameterMarkers(std::string_view text);

}  // namespace dorvask::dest
