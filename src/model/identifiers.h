#pragma once
// Rules that turn source names into SQL identifiers. All texts are cp1251.

#include <string>
#include <string_view>

namespace dorvask {

// True when the first 31 characters, upper-cased, are a reserved word.
bool IsReservedWord(std::string_view name);
// The name between double quotes when it is reserved or holds a small Latin letter.
std::string QuoteIdentifier(std::string_view name);
// Cyrillic letters to Latin letter groups, blank to "_", other signs dropped.
std::string Transliterate(std::string_view name);
// Everything from the first "." on removed.
std::string StripExtension(std::string_view name);

}  // namespace dorvask
