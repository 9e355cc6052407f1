#pragma once
// Secondary indexes of a Paradox table, read from the headers of its .Xnn (one field, named
// after it) and .XGn (composite or case-insensitive, named in the file) index files.

#include <filesystem>
#include <string>
#include <vector>

#include "source/engine.h"

namespace dorvask::source::paradox {

// `stored_names` are the table's field names as stored, `field_names` the same in cp1251;
// `key_fields` the number of fields in its primary key; `codepage` the iconv name the index
// names are decoded from. An index file that cannot be read is left out, and `left_out` gets
// a warning naming it and the reason: a table is never lost for an index.
std::vector<IndexDef> ReadSecondaryIndexes(const std::vector<std::filesystem::path>& companions,
                                           const std::vector<std::string>& stored_names,
                                           const std::vector<std::string>& field_names,
                                           int key_fields, const std::string& codepage,
                                           std::vector<SourceWarning>& left_out);

// True for the extension of a secondary index data file (".X06", ".XG0").
bool IsSecondaryIndexExtension(const std::string& upper_extension);

}  // namespace dorvask::source::paradox
