#pragma once
// Facts of the Paradox file formats shared by the table reader, its companion files (.MB, .Xnn,
// .VAL) and the test writer: field type codes, byte order helpers and the date origin.
//
// Control structures (headers, block headers, blob pointers) are little-endian; field values
// in records are big-endian with the sign bit flipped, so that an all-zero field is blank.

#include <cstdint>
#include <cstring>
#include <string_view>

namespace dorvask::source::paradox {

// Field type codes of the field description array.
enum FieldCode : std::uint8_t {
    kAlpha = 0x01,
    kDate = 0x02,
    kShort = 0x03,
    kLong = 0x04,
    kMoney = 0x05,
    kNumber = 0x06,
    kLogical = 0x09,
    kMemo = 0x0C,
    kBlob = 0x0D,
    kFmtMemo = 0x0E,
    kOle = 0x0F,
    kGraphic = 0x10,
    kTime = 0x14,
    kTimestamp = 0x15,
    kAutoInc = 0x16,
    kBcd = 0x17,
    kBytes = 0x18,
};

// File types of the header's byte at 0x04.
enum FileType : std::uint8_t {
    kKeyedTable = 0,
    kPrimaryIndex = 1,
    kUnkeyedTable = 2,
    kSecondaryIndex = 3,      // .Xnn, not maintained
    kSecondaryIndexTree = 4,  // .Ynn
    kSecondaryIndexMaintained = 5,
    kCompositeIndex = 6,      // .XGn, not maintained
    kCompositeIndexTree = 7,  // .YGn
    kCompositeIndexMaintained = 8,
};

// File version ids (header byte 0x39): 3 = 3.0, 4 = 3.5, 5..9 = 4.x, 10..11 = 5.x, 12 = 7.x.
inline constexpr int kVersion30 = 3;
inline constexpr int kVersion35 = 4;
inline constexpr int kVersion7 = 12;

inline constexpr std::size_t kBcdBytes = 17;          // a BCD field always takes 17 bytes
inline constexpr int kBcdDigits = 32;                 // digits a BCD field holds
inline constexpr std::size_t kBlobPointerBytes = 10;  // offset, length, modification number
inline constexpr std::size_t kBlobBlockUnit = 4096;   // .MB files are made of 4 KiB units

// Paradox counts days from 1 January of year 1 as day 1; the desktop engines' day 0 is
// 30 December 1899, which is Paradox day 693594.
inline constexpr std::int64_t kDelphiDayZero = 693594;
inline constexpr double kMillisecondsPerDay = 86400000.0;

inline std::uint16_t U16(const unsigned char* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
inline std::uint32_t U32(const unsigned char* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
inline std::int16_t S16(const unsigned char* p) {
    return static_cast<std::int16_t>(U16(p));
}

inline const unsigned char* Bytes(std::string_view s) {
    return reinterpret_cast<const unsigned char*>(s.data());
}

// The number of record bytes a field of this code and declared size takes; for a code no
// reader knows, its declared size.
std::size_t StoredSize(std::uint8_t code, std::uint8_t declared);

// True for the codes of FieldCode. A field of any other code is read as its stored bytes.
bool IsKnownCode(std::uint8_t code);

// True for the fields whose value lives in the .MB file (with a leader in the record).
inline bool IsBlobCode(std::uint8_t code) {
    return code >= kMemo && code <= kGraphic;
}

}  // namespace dorvask::source::paradox
