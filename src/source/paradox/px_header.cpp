#include "source/paradox/px_header.h"

#include <algorithm>

#include "source/engine.h"
#include "source/paradox/px_files.h"
#include "source/paradox/px_format.h"

namespace dorvask::source::paradox {

std::size_t StoredSize(std::uint8_t code, std::uint8_t declared) {
    switch (code) {
        case kAlpha:
        case kBytes:
        case kMemo:
        case kBlob:
        case kFmtMemo:
        case kOle:
        case kGraphic:
            return declared;
        case kDate:
        case kLong:
        case kTime:
        case kAutoInc:
            return 4;
        case kShort:
            return 2;
        case kMoney:
        case kNumber:
        case kTimestamp:
            return 8;
        case kLogical:
            return 1;
        case kBcd:
            return kBcdBytes;
        default:
            // A code no reader knows keeps as many bytes as its size byte says.
            return declared;
    }
}

bool IsKnownCode(std::uint8_t code) {
    switch (code) {
        case kAlpha:
        case kDate:
        case kShort:
        case kLong:
        case kMoney:
        case kNumber:
        case kLogical:
        case kMemo:
        case kBlob:
        case kFmtMemo:
        case kOle:
        case kGraphic:
        case kTime:
        case kTimestamp:
        case kAutoInc:
        case kBcd:
        case kBytes:
            return true;
        default:
            return false;
    }
}

namespace {

constexpr std::size_t kCommonPart = 0x58;    // the fixed part every version has
constexpr std::size_t kVersion4Part = 0x78;  // with the data header of 4.x and later files

[[noreturn]] void Fail(const std::string& file, const std::string& what) {
    throw SourceError("Paradox file " + file + ": " + what);
}

bool HasFieldNames(std::uint8_t file_type) {
    return file_type == kKeyedTable || file_type == kUnkeyedTable || file_type == kSecondaryIndex ||
           file_type == kSecondaryIndexMaintained || file_type == kCompositeIndex ||
           file_type == kCompositeIndexMaintained;
}

// A declared size that no Paradox program writes: the header is damaged.
bool DeclaredSizeValid(std::uint8_t code, std::uint8_t declared) {
    switch (code) {
        case kAlpha:
        case kBytes:
            return declared >= 1;
        case kMemo:
        case kBlob:
        case kFmtMemo:
        case kOle:
        case kGraphic:
            return declared >= kBlobPointerBytes;
        case kBcd:
            return declared <= kBcdDigits;
        default:
            return declared == StoredSize(code, declared);
    }
}

// Reads a NUL-terminated text starting at pos, not past end; advances pos past the NUL.
bool ReadText(const std::string& head, std::size_t end, std::size_t& pos, std::string& out) {
    if (pos >= end) return false;
    std::size_t nul = head.find('\0', pos);
    if (nul == std::string::npos || nul >= end) return false;
    out.assign(head, pos, nul - pos);
    pos = nul + 1;
    return true;
}

void ReadFields(const std::string& head, PxHeader& h, std::size_t info_at, int count,
                const std::string& file) {
    const unsigned char* p = Bytes(head);
    std::size_t offset = 0;
    for (int i = 0; i < count; ++i) {
        PxFieldInfo f;
        f.code = p[info_at + 2 * static_cast<std::size_t>(i)];
        f.declared = p[info_at + 2 * static_cast<std::size_t>(i) + 1];
        f.stored = StoredSize(f.code, f.declared);
        if (!DeclaredSizeValid(f.code, f.declared)) {
            Fail(file, "field " + std::to_string(i + 1) + " has the impossible size " +
                           std::to_string(f.declared) + " for its type");
        }
        f.offset = offset;
        offset += f.stored;
        h.fields.push_back(std::move(f));
    }
    if (offset != h.record_size) {
        Fail(file, "the fields take " + std::to_string(offset) + " bytes but the record size is " +
                       std::to_string(h.record_size));
    }
}

// Names and what follows them. A table's names are required; an index file's are read when
// present, since the index data file of a table needs only its field number.
void ReadNames(const std::string& head, PxHeader& h, std::size_t info_at, const std::string& file) {
    bool table = h.file_type == kKeyedTable || h.file_type == kUnkeyedTable;
    std::size_t n = h.fields.size();
    std::size_t end = h.header_size;
    std::size_t table_name = h.version >= kVersion7 ? 261 : 79;
    std::size_t pos = info_at + 2 * n + 4 + 4 * n + table_name;
    for (std::size_t i = 0; i < n; ++i) {
        if (ReadText(head, end, pos, h.fields[i].name)) continue;
        if (!table) {
            for (PxFieldInfo& f : h.fields)
                f.name.clear();
            return;
        }
        Fail(file, "the name of field " + std::to_string(i + 1) + " runs past the header");
    }
    // Encrypted tables keep their password data between the names and the field numbers.
    if (h.encryption != 0 && table) return;
    if (pos + 2 * n > end) return;
    const unsigned char* p = Bytes(head);
    for (std::size_t i = 0; i < n; ++i)
        h.field_numbers.push_back(S16(p + pos + 2 * i));
    pos += 2 * n;
    if (ReadText(head, end, pos, h.sort_order)) ReadText(head, end, pos, h.index_name);
}

}  // namespace

std::size_t HeaderBytesWanted(const std::string& first_bytes) {
    if (first_bytes.size() < 4) return kCommonPart;
    std::size_t size = U16(Bytes(first_bytes) + 2);
    return size < kVersion4Part ? kVersion4Part : size;
}

PxHeader ParseHeader(const std::string& head, std::uint64_t file_size, const std::string& file) {
    if (head.size() < kCommonPart) {
        Fail(file, "the file is too short for a Paradox header (" + std::to_string(file_size) +
                       " bytes)");
    }
    const unsigned char* p = Bytes(head);
    PxHeader h;
    h.record_size = U16(p);
    h.header_size = U16(p + 0x02);
    h.file_type = p[0x04];
    int block_code = p[0x05];
    std::uint32_t records = U32(p + 0x06);
    h.first_block = U16(p + 0x0E);
    h.last_block = U16(p + 0x10);
    h.index_field = p[0x15];
    int field_count = S16(p + 0x21);
    h.key_fields = S16(p + 0x23);
    h.version = p[0x39];
    h.index_flags = p[0x55];

    if (h.version < kVersion30 || h.version > kVersion7) {
        Fail(file, "unknown file version id " + std::to_string(h.version) +
                       " (not a Paradox 3.0 to 7.x file)");
    }
    if (h.file_type > kCompositeIndexMaintained) {
        Fail(file, "unknown file type " + std::to_string(h.file_type));
    }
    if (block_code < 1 || block_code > 32) {
        Fail(file, "invalid block size code " + std::to_string(block_code));
    }
    h.block_size = static_cast<std::size_t>(block_code) * 1024;
    // The count only tells how many records the chain should hold: the chain is read, and a
    // count it does not match is told.
    h.record_count = records;
    if (field_count < 1 || field_count > 255) {
        Fail(file, "invalid field count " + std::to_string(field_count));
    }
    if (h.key_fields < 0 || h.key_fields > field_count) {
        h.faults.push_back("the header names " + std::to_string(h.key_fields) +
                           " key fields of its " + std::to_string(field_count) +
                           "; the table is read without its primary key");
        h.key_fields = 0;
    }
    if (h.record_size == 0 || h.record_size + 6 > h.block_size) {
        Fail(file, "record size " + std::to_string(h.record_size) + " does not fit a block of " +
                       std::to_string(h.block_size) + " bytes");
    }
    if (h.header_size > file_size) {
        Fail(file, "header size " + std::to_string(h.header_size) + " exceeds the file size " +
                       std::to_string(file_size));
    }
    bool version4_layout = h.version > kVersion35 && HasFieldNames(h.file_type);
    std::size_t info_at = version4_layout ? kVersion4Part : kCommonPart;
    std::size_t fields_end = info_at + 2 * static_cast<std::size_t>(field_count);
    if (h.header_size < fields_end) {
        Fail(file, "header size " + std::to_string(h.header_size) + " is too small for " +
                       std::to_string(field_count) + " fields");
    }
    if (head.size() < h.header_size) Fail(file, "the header is truncated");
    h.encryption = version4_layout ? U32(p + 0x5C) : U32(p + 0x25);
    h.codepage = version4_layout ? U16(p + 0x6A) : 0;
    ReadFields(head, h, info_at, field_count, file);
    if (HasFieldNames(h.file_type)) ReadNames(head, h, info_at, file);
    return h;
}

PxHeader ReadHeader(PxFile& file) {
    std::string first =
        file.ReadAt(0, static_cast<std::size_t>(std::min<std::uint64_t>(file.Size(), kCommonPart)));
    std::size_t wanted = HeaderBytesWanted(first);
    std::string head =
        file.ReadAt(0, static_cast<std::size_t>(std::min<std::uint64_t>(file.Size(), wanted)));
    return ParseHeader(head, file.Size(), file.Name());
}

}  // namespace dorvask::source::paradox
