#pragma once
// The tags of a table's production index (.MDX of dBase IV and later, .CDX of FoxPro) as index
// definitions. A tag whose key is a field, or fields joined by "+" (a text field may be
// upper-cased), lists those fields; any other key is an expression index: the expression bit
// and the key text, no fields.

#include <filesystem>
#include <string>
#include <vector>

#include "source/dbase/dbf_header.h"
#include "source/dbase/file_access.h"
#include "source/engine.h"

namespace dorvask::source {

// One tag as the index file keeps it, texts in the table's code page.
struct IndexTag {
    std::string name;
    std::string expression;
    std::string filter;  // the FOR condition, empty for none
    bool unique = false;
    bool descending = false;
};

std::vector<IndexTag> ReadMdxTags(const BinaryFile& file);
std::vector<IndexTag> ReadCdxTags(const BinaryFile& file);

// Raises the SourceError of a damaged index file, naming it.
[[noreturn]] void IndexDamaged(const BinaryFile& file, const std::string& what);
// The text before the first NUL.
std::string CString(std::string_view s);
// The index definition of a tag, names and texts converted to cp1251.
IndexDef IndexFromTag(const IndexTag& tag, const std::vector<FieldDef>& fields,
                      const std::string& codepage);

// The production index of the table when its header says there is one and the file is there
// (a table copied without it simply has no indexes). A damaged index file is left out, and
// `left_out` gets a warning naming it and the reason: a table is never lost for an index.
std::vector<IndexDef> ReadProductionIndex(const std::filesystem::path& table,
                                          const DbfHeader& header,
                                          const std::vector<FieldDef>& fields,
                                          const std::string& codepage,
                                          std::vector<SourceWarning>& left_out);

}  // namespace dorvask::source
