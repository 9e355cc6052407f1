#pragma once
// The lines of the copy's error files: the row number right-aligned in 6 characters, a
// marker, the key text, CR LF. The copy writes them; the source listing knows them, so that a
// file the program wrote is never taken for a table.

#include <filesystem>
#include <string_view>

namespace dorvask {

// A row that could not be inserted, and a damaged value that arrived as NULL.
inline constexpr std::string_view kInsertErrorMarker = " Insert Error with Key: ";
inline constexpr std::string_view kEmptiedValueMarker = " Value Emptied with Key: ";
// A number that arrived as the nearest value its column keeps.
inline constexpr std::string_view kChangedValueMarker = " Value Rounded with Key: ";

// True for one line of an error file, read without its LF (its CR still there).
bool IsErrorFileLine(std::string_view line);

enum class ErrorFileContent {
    Empty,       // a file without a byte
    ErrorLines,  // one line or more, each an error-file line
    Other,       // anything else, or a file that cannot be read
};

ErrorFileContent ReadErrorFileContent(const std::filesystem::path& file);

}  // namespace dorvask
