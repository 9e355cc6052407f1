#pragma once
// One parameter value as a setter left it, until Execute sends it.

#include <cstdint>
#include <string>

namespace dorvask::dest {

enum class ParamKind {
    kUnset,  // sent as NULL
    kNull,
    kText,      // UTF-8 in `bytes`
    kInteger,   // `integer`
    kFloat,     // `number`
    kDecimal,   // `integer` scaled by 10^-scale
    kDate,      // server day count in `integer`
    kTime,      // server time units in `integer`
    kDateTime,  // server day count in `integer`, time units in `time`
    kBoolean,   // `integer` 0 or 1
    kBlob,      // raw bytes in `bytes`
    kTextBlob,  // UTF-8 in `bytes`
};

struct ParamValue {
    ParamKind kind = ParamKind::kUnset;
    std::string bytes;
    std::int64_t integer = 0;
    std::uint32_t time = 0;
    double number = 0;
    int scale = 0;  // digits after the point of a decimal
};

// Reads an exact decimal text such as "-12.3400" or "7" into a scaled integer; a text
// with more digits than an int64 holds becomes kText so the server converts it. Raises
// DatabaseError for a text that is no decimal number.
ParamValue DecimalValue(std::string_view text);

}  // namespace dorvask::dest
