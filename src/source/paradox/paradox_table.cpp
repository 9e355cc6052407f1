#include "source/paradox/paradox_table.h"

namespace dorvask::source {

std::unique_ptr<SourceTable> OpenParadoxTable(const std::filesystem::path& file, const OpenOptions&) {
    throw SourceError("Reading " + file.string() + " is not supported yet");
}

}  // namespace dorvask::source
