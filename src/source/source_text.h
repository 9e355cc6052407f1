#pragma once
// Text taken from source files and shown to a person or used as a name: control characters
// are data, never format, so they cannot break a line of a message, a terminal or a file the
// wizard writes.

#include <string>
#include <string_view>

namespace dorvask::source {

// `s` with every control character (codes 0 to 31 and 127) written as \xNN.
std::string EscapeControl(std::string_view s);

// True when `s` holds a control character.
bool HasControl(std::string_view s);

// A name with every control character replaced by '_'.
std::string CleanName(std::string_view s);

}  // namespace dorvask::source
