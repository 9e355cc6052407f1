#pragma once
// The record of an external table as the engine reads it from its file, measured with the
// engine itself: each field lies where the engine's record in memory holds it, aligned to its
// type from the start of that record, which begins with a null bitmap of 4 bytes for each 32
// fields or part of 32; the file holds each record from its first field's place to the end of
// its last field, with nothing between records. An external file has no NULLs: a NULL travels
// as an indicator field of its own.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace dorvask::dest {

enum class ExternalType {
    kVarchar,
    kSmallint,
    kBigint,
    kDouble,
    kDate,
    kTime,
    kTimestamp,
    kBoolean
};

struct ExternalField {
    ExternalType type = ExternalType::kBoolean;
    int scale = 0;        // places of a kBigint, declared NUMERIC(18, scale)
    std::string charset;  // of a kVarchar, as the engine names it
    unsigned chars = 0;   // declared length of a kVarchar in characters
    unsigned room = 0;    // bytes of text a kVarchar holds: chars times bytes a character
    bool operator==(const ExternalField&) const = default;
};

// The field's type as a column definition says it ("VARCHAR(24) CHARACTER SET UTF8").
std::string ExternalTypeText(const ExternalField& field);

class ExternalRecord {
  public:
    explicit ExternalRecord(std::vector<ExternalField> fields);

    const std::vector<ExternalField>& Fields() const { return fields_; }
    // Bytes of one record in the file.
    unsigned Length() const { return length_; }
    // Where field `i` lies in a record of the file.
    unsigned Offset(std::size_t i) const { return offsets_[i]; }

    // Each writes field `i` of the record at `record` (Length() bytes, zeroed by the caller:
    // padding and the unused room of a text stay zero). Raises std::logic_error when the
    // field is of another type or a text longer than its room.
    void PutText(unsigned char* record, std::size_t i, std::string_view bytes) const;
    void PutInteger(unsigned char* record, std::size_t i, std::int64_t value) const;
    void PutDouble(unsigned char* record, std::size_t i, double value) const;
    void PutDate(unsigned char* record, std::size_t i, std::int32_t days) const;
    void PutTime(unsigned char* record, std::size_t i, std::uint32_t units) const;
    void PutTimestamp(unsigned char* record, std::size_t i, std::int32_t days,
                      std::uint32_t units) const;
    void PutBoolean(unsigned char* record, std::size_t i, bool value) const;

  private:
    void Require(std::size_t i, ExternalType type) const;

    std::vector<ExternalField> fields_;
    std::vector<unsigned> offsets_;
    unsigned length_ = 0;
};

}  // namespace dorvask::dest
