#include "source/dbase/dbf_header.h"

#include <algorithm>
#include <cstring>

#include "source/dbase/bytes.h"
#include "source/engine.h"

namespace dorvask::source {

namespace {

using bytes::U16LE;
using bytes::U32LE;
using bytes::U8;

constexpr std::uint32_t kDbase2HeaderLength = 521;
constexpr std::size_t kMaxFields = 4096;
constexpr std::string_view kFieldTypes = "CNFDLMBGPYTI+@OVQW0";

[[noreturn]] void Fail(const BinaryFile& file, const std::string& what) {
    throw SourceError(file.Path().string() + " is not a readable dBase table: " + what);
}

bool FlavorOf(std::uint8_t version, DbfFlavor& flavor) {
    switch (version) {
        case 0x02:
            flavor = DbfFlavor::DBase2;
            return true;
        case 0x03:
        case 0x83:
            flavor = DbfFlavor::DBase3;
            return true;
        case 0x05:
        case 0x43:
        case 0x63:
        case 0x7B:
        case 0x8B:
        case 0x8E:
        case 0xCB:
            flavor = DbfFlavor::DBase4;
            return true;
        case 0x04:
        case 0x8C:
            flavor = DbfFlavor::DBase7;
            return true;
        case 0xF5:
        case 0xFB:
            flavor = DbfFlavor::FoxPro;
            return true;
        case 0x30:
        case 0x31:
        case 0x32:
            flavor = DbfFlavor::VisualFoxPro;
            return true;
        default:
            return false;
    }
}

std::string NameBytes(const char* p, std::size_t capacity) {
    std::size_t n = 0;
    while (n < capacity && p[n] != '\0')
        ++n;
    while (n > 0 && p[n - 1] == ' ')
        --n;
    return std::string(p, n);
}

void ReadDbase2Fields(const BinaryFile& file, DbfHeader& h) {
    std::string block = file.Read(8, kDbase2HeaderLength - 8, "the field descriptors");
    for (std::size_t pos = 0; pos + 16 <= block.size(); pos += 16) {
        const char* d = block.data() + pos;
        if (U8(d) == 0x0D || U8(d) == 0x00) break;
        DbfField f;
        f.raw_name = NameBytes(d, 11);
        f.type = d[11];
        f.length = U8(d + 12);
        f.decimals = U8(d + 15);
        h.fields.push_back(std::move(f));
    }
}

void ReadDescriptors(const BinaryFile& file, DbfHeader& h) {
    bool level7 = h.flavor == DbfFlavor::DBase7;
    std::size_t first = level7 ? 68 : 32;
    std::size_t size = level7 ? 48 : 32;
    if (h.header_length < first + 1) Fail(file, "the header is too short for its field list");
    std::string block = file.Read(0, h.header_length, "the header");
    std::size_t pos = first;
    for (; pos < block.size() && U8(block.data() + pos) != 0x0D; pos += size) {
        if (pos + size > block.size()) {
            Fail(file,
                 "the field list runs past the header length " + std::to_string(h.header_length));
        }
        if (h.fields.size() >= kMaxFields) Fail(file, "the field list has no end");
        const char* d = block.data() + pos;
        DbfField f;
        if (level7) {
            f.raw_name = NameBytes(d, 32);
            f.type = d[32];
            f.length = U8(d + 33);
            f.decimals = U8(d + 34);
        } else {
            f.raw_name = NameBytes(d, 11);
            f.type = d[11];
            f.length = U8(d + 16);
            f.decimals = U8(d + 17);
            f.flags = h.flavor == DbfFlavor::VisualFoxPro ? U8(d + 18) : 0;
        }
        h.fields.push_back(std::move(f));
    }
    // A list that fills the header to its end without a terminator is accepted: some writers
    // leave the terminator out.
}

void CheckFields(const BinaryFile& file, DbfHeader& h) {
    std::uint64_t offset = 1;  // after the deletion flag
    for (std::size_t i = 0; i < h.fields.size(); ++i) {
        DbfField& f = h.fields[i];
        if (f.type >= 'a' && f.type <= 'z') f.type = static_cast<char>(f.type - 'a' + 'A');
        if (kFieldTypes.find(f.type) == std::string_view::npos || f.type == '\0') {
            Fail(file, "field " + std::to_string(i + 1) + " has the unknown type code " +
                           std::to_string(static_cast<unsigned char>(f.type)));
        }
        // Clipper and FoxPro keep the high byte of a long character field's length in the
        // decimal count.
        if (f.type == 'C' && h.flavor != DbfFlavor::DBase7) {
            f.length += f.decimals * 256;
            f.decimals = 0;
        }
        if (f.length <= 0) Fail(file, "field " + std::to_string(i + 1) + " has length 0");
        f.offset = static_cast<int>(offset);
        offset += static_cast<std::uint64_t>(f.length);
        if (f.type == '0') h.null_flags_field = static_cast<int>(i);
    }
    if (offset > h.record_length) {
        Fail(file, "the record length " + std::to_string(h.record_length) +
                       " is shorter than its fields, which need " + std::to_string(offset));
    }
}

// Visual FoxPro keeps NULL marks, and the used length of variable fields, as bits of the
// hidden _NullFlags field: one bit per variable field, then one per nullable field, in field
// order, a nullable variable field's null bit right after its length bit. Some writers mark
// fields nullable without writing the flags field; those fields are read as never NULL.
void AssignNullBits(DbfHeader& h) {
    if (h.flavor != DbfFlavor::VisualFoxPro || h.null_flags_field < 0) return;
    int capacity = h.fields[static_cast<std::size_t>(h.null_flags_field)].length * 8;
    int bit = 0;
    for (DbfField& f : h.fields) {
        if (f.type == '0') continue;
        if ((f.type == 'V' || f.type == 'Q') && bit < capacity) f.varlength_bit = bit++;
        if ((f.flags & kFieldNullable) && bit < capacity) f.null_bit = bit++;
    }
}

}  // namespace

bool DbfField::IsMemo() const {
    switch (type) {
        case 'M':
        case 'G':
        case 'P':
        case 'W':
            return true;
        case 'B':
            return length == 10;  // dBase binary; the 8-byte FoxPro B is a double
        default:
            return false;
    }
}

bool DbfHeader::HasMemoFields() const {
    return std::any_of(fields.begin(), fields.end(), [](const DbfField& f) { return f.IsMemo(); });
}

DbfHeader ReadDbfHeader(const BinaryFile& file) {
    if (file.Size() < 32) Fail(file, "the file has only " + std::to_string(file.Size()) + " bytes");
    std::string head = file.Read(0, 32, "the header");
    DbfHeader h;
    h.version = U8(head.data());
    if (!FlavorOf(h.version, h.flavor)) {
        Fail(file,
             "the version byte " + std::to_string(h.version) + " is no dBase or FoxPro version");
    }
    if (h.flavor == DbfFlavor::DBase2) {
        h.record_count = U16LE(head.data() + 1);
        h.record_length = U16LE(head.data() + 6);
        h.header_length = kDbase2HeaderLength;
        ReadDbase2Fields(file, h);
    } else {
        h.record_count = U32LE(head.data() + 4);
        h.header_length = U16LE(head.data() + 8);
        h.record_length = U16LE(head.data() + 10);
        h.table_flags = U8(head.data() + 28);
        h.language_driver = U8(head.data() + 29);
        ReadDescriptors(file, h);
    }
    if (h.record_length == 0) Fail(file, "the record length is 0");
    CheckFields(file, h);
    AssignNullBits(h);
    std::uint64_t needed = static_cast<std::uint64_t>(h.header_length) +
                           static_cast<std::uint64_t>(h.record_count) * h.record_length;
    if (needed > file.Size()) {
        throw SourceError(file.Path().string() + " is truncated: its header declares " +
                          std::to_string(h.record_count) + " records of " +
                          std::to_string(h.record_length) + " bytes, which need " +
                          std::to_string(needed) + " bytes, but the file has " +
                          std::to_string(file.Size()));
    }
    return h;
}

}  // namespace dorvask::source
