#pragma once
// CSV as RFC 4180 has it, in UTF-8: cells quoted when they hold a comma, a quote or a line
// break, quotes doubled, rows ended by CRLF. A NULL is an empty cell; an empty text is "".

#include <ostream>
#include <string>
#include <string_view>

#include "source/engine.h"

namespace dorvask::cli {

enum class BlobForm { Hex, Hash };

// The cell of one value: binary field types as hex (or "<length>:<sha256>"), everything else
// as FormatValue writes it.
std::string CsvCell(const source::Value& value, std::uint8_t field_type, BlobForm blobs);
// A text as a cell, quoted when it must be.
std::string CsvText(std::string_view text);

}  // namespace dorvask::cli
