#pragma once

#include <filesystem>
#include <memory>

#include "source/engine.h"

namespace dorvask::source {

// Opens a Paradox table (.DB). Raises SourceError naming the file when it cannot be read.
std::unique_ptr<SourceTable> OpenParadoxTable(const std::filesystem::path& file,
                                              const OpenOptions& options);

}  // namespace dorvask::source
