#pragma once
// The schema of an ASCII table: the .SCH file beside the .TXT data, in INI form, as the
// desktop engine's text driver read it:
//
//     [CUSTOMER]
//     FILETYPE=VARYING          FIXED (columns at offsets) or VARYING (separated values)
//     DELIMITER="               encloses character values in a VARYING file
//     SEPARATOR=,               separates the values of a VARYING file
//     CHARSET=ascii             language driver name or code page
//     Field1=Name,CHAR,30,00,20 name, type, width, decimals, offset (FIXED files)
//
// Keys and type names are read without regard to letter case.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace dorvask::source {

struct AsciiField {
    std::string raw_name;   // as written, in the table's code page
    std::string type_name;  // upper-case, as written
    std::uint8_t type = 0;  // TFieldType ordinal
    int width = 0;
    int decimals = 0;
    int offset = 0;  // 0-based column of a FIXED file
};

struct AsciiSchema {
    bool fixed = true;
    char delimiter = '"';  // '\0': values are not enclosed
    char separator = ',';
    std::string charset;  // as written; empty when the schema names none
    std::vector<AsciiField> fields;
};

// Reads the schema; raises SourceError naming the schema file for anything it cannot use.
AsciiSchema ReadAsciiSchema(const std::filesystem::path& schema_file);

}  // namespace dorvask::source
