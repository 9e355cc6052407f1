#pragma once

#include <filesystem>
#include <memory>

#include "source/engine.h"

namespace dorvask::source {

// Opens a ASCII table (.TXT data file; its .SCH schema stands beside it). Raises SourceError naming
// the file when it cannot be read.
std::unique_ptr<SourceTable> OpenAsciiTable(const std::filesystem::path& file,
                                            const OpenOptions& options);

}  // namespace dorvask::source
