#pragma once

#include <filesystem>
#include <memory>

#include "source/engine.h"

namespace dorvask::source {

// Opens a dBase or FoxPro table (.DBF). Raises SourceError naming the file when it cannot be read.
std::unique_ptr<SourceTable> OpenDbaseTable(const std::filesystem::path& file,
                                            const OpenOptions& options);

}  // namespace dorvask::source
