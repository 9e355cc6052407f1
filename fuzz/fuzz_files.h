#pragma once
// What the fuzz targets share: one fuzz input carries several files (a table and the files
// beside it), each as a 4-byte little-endian length and that many bytes, in a fixed order of
// names. The files are written into a private folder that every input starts from empty, and
// the table is opened and read to the end the way a copy reads it.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace dorvask::fuzz {

// The files of one input of each table target, in the order the input holds them.
inline const std::vector<std::string> kParadoxFiles = {"T.DB",  "T.MB",  "T.PX",  "T.X02",
                                                       "T.Y02", "T.XG0", "T.YG0", "T.VAL"};
inline const std::vector<std::string> kDbaseFiles = {"T.DBF", "T.DBT", "T.FPT", "T.MDX",
                                                     "T.CDX", "T.DBC", "T.DCT"};
inline const std::vector<std::string> kAsciiFiles = {"T.TXT", "T.SCH"};

// Splits the input into at most `parts` files; a length beyond the input takes what is left,
// a missing part is empty.
std::vector<std::string> SplitParts(const std::uint8_t* data, std::size_t size, std::size_t parts);
// The opposite of SplitParts, for the seed corpus.
std::string JoinParts(const std::vector<std::string>& parts);

// A folder of this process, emptied on every call; `names[i]` gets `parts[i]` unless that
// part is empty. Returns the folder.
std::filesystem::path WriteParts(const std::vector<std::string>& names,
                                 const std::vector<std::string>& parts);

// Opens the table file and reads every field definition, index definition, warning and
// value of every record, as text and as stored bytes. A SourceError (from opening, from a
// record or from one value) is the reader's answer to damaged input and ends that step, but
// it must name the file; any other exception escapes, and the fuzzer reports it. Field and
// index names must be free of control characters.
void ReadWholeTable(const std::filesystem::path& table_file);

}  // namespace dorvask::fuzz
