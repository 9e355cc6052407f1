#pragma once
// The copy's value step for numbers a column cannot hold as they are: more decimal places
// than it keeps, more digits than 18, more than a binary float gives back. Such a value
// arrives as the column's nearest value, and the copy lists the change, so that no row is
// lost to rounding and no value changes in silence.

#include <cstdint>
#include <optional>
#include <string>

#include "dest/query.h"
#include "source/value.h"

namespace dorvask {

struct NearestValue {
    std::string source;  // the value as read, in the decimal form verify compares
    std::string stored;  // what the column keeps of it
    bool exact = false;  // `stored` goes as an exact decimal (else the value goes as it is)
};

// The value the column keeps of a number of a field of `field_type`, when it is not the
// value itself; nothing when the column keeps it whole or takes it as no number.
std::optional<NearestValue> NearestColumnValue(const source::Value& value, std::uint8_t field_type,
                                               const dest::Query::NumberParam& column);

}  // namespace dorvask
