#pragma once
// Little- and big-endian integers from raw table bytes. Callers check the bounds first.

#include <cstdint>
#include <cstring>

namespace dorvask::source::bytes {

inline std::uint8_t U8(const char* p) {
    return static_cast<std::uint8_t>(*p);
}

inline std::uint16_t U16LE(const char* p) {
    return static_cast<std::uint16_t>(U8(p) | (U8(p + 1) << 8));
}

inline std::uint32_t U32LE(const char* p) {
    return static_cast<std::uint32_t>(U8(p)) | (static_cast<std::uint32_t>(U8(p + 1)) << 8) |
           (static_cast<std::uint32_t>(U8(p + 2)) << 16) |
           (static_cast<std::uint32_t>(U8(p + 3)) << 24);
}

inline std::uint64_t U64LE(const char* p) {
    return static_cast<std::uint64_t>(U32LE(p)) | (static_cast<std::uint64_t>(U32LE(p + 4)) << 32);
}

inline std::uint16_t U16BE(const char* p) {
    return static_cast<std::uint16_t>((U8(p) << 8) | U8(p + 1));
}

inline std::uint32_t U32BE(const char* p) {
    return (static_cast<std::uint32_t>(U8(p)) << 24) |
           (static_cast<std::uint32_t>(U8(p + 1)) << 16) |
           (static_cast<std::uint32_t>(U8(p + 2)) << 8) | static_cast<std::uint32_t>(U8(p + 3));
}

inline std::uint64_t U64BE(const char* p) {
    return (static_cast<std::uint64_t>(U32BE(p)) << 32) | static_cast<std::uint64_t>(U32BE(p + 4));
}

inline std::int32_t I32LE(const char* p) {
    return static_cast<std::int32_t>(U32LE(p));
}
inline std::int64_t I64LE(const char* p) {
    return static_cast<std::int64_t>(U64LE(p));
}

inline double DoubleFromBits(std::uint64_t bits) {
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

}  // namespace dorvask::source::bytes
