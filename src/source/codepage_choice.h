#pragma once
// The code pages a person picks in the wizard: for the whole source on the Databases page,
// for one table on the Tables page. A choice is a code page number or name, optionally
// followed by a description ("1251 Windows Cyrillic").

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace dorvask::source {

// The choice that leaves the tables' headers in force.
inline constexpr const char* kCodePageFromHeaders = "from the table headers";

// The choices offered, kCodePageFromHeaders first.
const std::vector<std::string>& CodePageChoices();

// The iconv name a choice stands for: empty for kCodePageFromHeaders and an empty text.
// Raises SourceError for a code page nothing knows.
std::string CodePageOfChoice(std::string_view choice);

// Per-table choices (table name as listed, upper-cased Latin letters, to the choice) as
// iconv names; empty choices are left out.
std::map<std::string, std::string> TableCodePagesOfChoices(
    const std::map<std::string, std::string>& choices);

}  // namespace dorvask::source
