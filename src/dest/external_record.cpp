#include "dest/external_record.h"

#include <cstring>
#include <stdexcept>

namespace dorvask::dest {

namespace {

// Bytes a field takes and the boundary the engine aligns it to.
struct Room {
    unsigned size, align;
};

Room RoomOf(const ExternalField& f) {
    switch (f.type) {
        case ExternalType::kVarchar:
            return {2 + f.room, 2};  // a 16-bit length, then the room
        case ExternalType::kSmallint:
            return {2, 2};
        case ExternalType::kBigint:
        case ExternalType::kDouble:
            return {8, 8};
        case ExternalType::kDate:
        case ExternalType::kTime:
            return {4, 4};
        case ExternalType::kTimestamp:
            return {8, 8};  // two 32-bit halves, placed as a 64-bit value is
        case ExternalType::kBoolean:
            return {1, 1};
    }
    return {1, 1};
}

template <typename T>
void Put(unsigned char* at, T value) {
    std::memcpy(at, &value, sizeof value);
}

}  // namespace

std::string ExternalTypeText(const ExternalField& f) {
    switch (f.type) {
        case ExternalType::kVarchar:
            return "VARCHAR(" + std::to_string(f.chars) + ") CHARACTER SET " + f.charset;
        case ExternalType::kSmallint:
            return "SMALLINT";
        case ExternalType::kBigint:
            return f.scale == 0 ? "BIGINT" : "NUMERIC(18, " + std::to_string(f.scale) + ")";
        case ExternalType::kDouble:
            return "DOUBLE PRECISION";
        case ExternalType::kDate:
            return "DATE";
        case ExternalType::kTime:
            return "TIME";
        case ExternalType::kTimestamp:
            return "TIMESTAMP";
        case ExternalType::kBoolean:
            return "BOOLEAN";
    }
    return {};
}

ExternalRecord::ExternalRecord(std::vector<ExternalField> fields) : fields_(std::move(fields)) {
    const auto count = static_cast<unsigned>(fields_.size());
    unsigned at = 4 * ((count + 31) / 32);  // the null bitmap ahead of the fields in memory
    unsigned first = at;
    offsets_.reserve(fields_.size());
    for (std::size_t i = 0; i < fields_.size(); ++i) {
        const Room room = RoomOf(fields_[i]);
        at = (at + room.align - 1) / room.align * room.align;
        if (i == 0) first = at;
        offsets_.push_back(at - first);
        at += room.size;
    }
    length_ = at - first;
}

void ExternalRecord::Require(std::size_t i, ExternalType type) const {
    if (i >= fields_.size() || fields_[i].type != type)
        throw std::logic_error("external record: a value of another type than its field");
}

void ExternalRecord::PutText(unsigned char* record, std::size_t i, std::string_view bytes) const {
    Require(i, ExternalType::kVarchar);
    if (bytes.size() > fields_[i].room)
        throw std::logic_error("external record: a text longer than its field");
    unsigned char* at = record + offsets_[i];
    Put(at, static_cast<std::uint16_t>(bytes.size()));
    if (!bytes.empty()) std::memcpy(at + 2, bytes.data(), bytes.size());
}

void ExternalRecord::PutInteger(unsigned char* record, std::size_t i, std::int64_t value) const {
    if (i < fields_.size() && fields_[i].type == ExternalType::kSmallint) {
        Put(record + offsets_[i], static_cast<std::int16_t>(value));
        return;
    }
    Require(i, ExternalType::kBigint);
    Put(record + offsets_[i], value);
}

void ExternalRecord::PutDouble(unsigned char* record, std::size_t i, double value) const {
    Require(i, ExternalType::kDouble);
    Put(record + offsets_[i], value);
}

void ExternalRecord::PutDate(unsigned char* record, std::size_t i, std::int32_t days) const {
    Require(i, ExternalType::kDate);
    Put(record + offsets_[i], days);
}

void ExternalRecord::PutTime(unsigned char* record, std::size_t i, std::uint32_t units) const {
    Require(i, ExternalType::kTime);
    Put(record + offsets_[i], units);
}

void ExternalRecord::PutTimestamp(unsigned char* record, std::size_t i, std::int32_t days,
                                  std::uint32_t units) const {
    Require(i, ExternalType::kTimestamp);
    Put(record + offsets_[i], days);
    Put(record + offsets_[i] + 4, units);
}

void ExternalRecord::PutBoolean(unsigned char* record, std::size_t i, bool value) const {
    Require(i, ExternalType::kBoolean);
    record[offsets_[i]] = value ? 1 : 0;
}

}  // namespace dorvask::dest
