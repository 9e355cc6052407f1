#pragma once
// JSON text for the commands' machine-readable output.

#include <string>
#include <string_view>

namespace dorvask::cli {

// A JSON string: between double quotes, with quotes, backslashes and control characters
// escaped. The text is UTF-8 and passes through as it is.
std::string Json(std::string_view s);

}  // namespace dorvask::cli
