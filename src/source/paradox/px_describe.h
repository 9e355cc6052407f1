#pragma once
// How a Paradox table describes itself to the wizard: field definitions as the desktop engine
// reported them, and the code page its text is decoded from.

#include <string>

#include "source/engine.h"
#include "source/paradox/px_header.h"

namespace dorvask::source::paradox {

// The definition of a field; `name` already in cp1251.
FieldDef DescribeField(const PxFieldInfo& field, std::string name);

// The iconv name of the table's code page: the override when given (checked to be known to
// iconv), else the header's. Raises SourceError naming `file` for an unknown override.
std::string TableCodePage(const PxHeader& header, const std::string& override_name,
                          const std::string& file);

// The plain text of a formatted memo as Paradox for Windows stores it (a small header, the
// text, then its formatting); the whole blob when it has another form (RTF, plain text).
std::string FormattedMemoText(const std::string& blob);

}  // namespace dorvask::source::paradox
