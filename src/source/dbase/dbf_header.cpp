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

// The field list ends at its 0x0D mark. Writers that left the mark out, or put a 0x00 in its
// place, are read too: the list then ends where a descriptor begins with 0x00, where no whole
// descriptor fits the header any more, or where the fields read so far fill the record
// exactly.
void ReadDescriptors(const BinaryFile& file, DbfHeader& h) {
    bool level7 = h.flavor == DbfFlavor::DBase7;
    std::size_t first = level7 ? 68 : 32;
    std::size_t size = level7 ? 48 : 32;
    if (h.header_length < first + 1) Fail(file, "the header is too short for its field list");
    std::string block = file.Read(0, h.header_length, "the header");
    std::uint64_t filled = 1;  // the deletion flag
    std::string end;           // how the list ended, when not by its mark
    for (std::size_t pos = first;; pos += size) {
        if (pos >= block.size()) break;  // the list fills the header: some writers do that
        const char* d = block.data() + pos;
        if (U8(d) == 0x0D) break;
        if (U8(d) == 0x00) {
            end = "by a 0x00 byte";
            break;
        }
        if (pos + size > block.size()) {
            end = "by the end of the header";
            break;
        }
        if (!h.fields.empty() && filled == h.record_length) {
            end = "where its fields fill the record";
            break;
        }
        if (h.fields.size() >= kMaxFields) Fail(file, "the field list has no end");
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
        filled += static_cast<std::uint64_t>(f.length) +
                  (f.type == 'C' && !level7 ? 256u * static_cast<unsigned>(f.decimals) : 0u);
        h.fields.push_back(std::move(f));
    }
    if (h.fields.empty() && end == "by the end of the header") {
        Fail(file, "the header length " + std::to_string(h.header_length) +
                       " leaves no room for a field");
    }
    if (!end.empty()) {
        h.notes.push_back({"the field list ends " + end + " instead of its 0x0D mark", false});
    }
}

// The record length the header gives and the one the fields need may disagree. When the size
// of the file fits the fields' length and not the header's, the header is wrong and the
// fields' length is taken; otherwise records lie the header's length apart and each field is
// read as far as its record holds it.
void FitRecordLength(const BinaryFile& file, DbfHeader& h, std::uint64_t need) {
    if (need == h.record_length) return;
    const std::uint64_t data = file.Size() > h.header_length ? file.Size() - h.header_length : 0;
    auto fits = [&](std::uint64_t length) {
        const std::uint64_t all = length * h.record_count;
        return h.record_count > 0 && (data == all || data == all + 1);  // + the 0x1A mark
    };
    const std::string given = std::to_string(h.record_length), needed = std::to_string(need);
    if (fits(need) && !fits(h.record_length) && need <= 0xFFFF) {
        h.notes.push_back({"the header gives records of " + given + " bytes, the fields need " +
                               needed +
                               " and the file holds records of that length; they are "
                               "read so",
                           false});
        h.record_length = static_cast<std::uint32_t>(need);
        return;
    }
    if (need < h.record_length) {
        h.notes.push_back({"the records are " + given + " bytes long, the fields fill " + needed +
                               "; the rest of each record is not read",
                           false});
        return;
    }
    int cut = 0;
    for (DbfField& f : h.fields) {
        const std::uint64_t end = static_cast<std::uint64_t>(f.offset) + f.length;
        if (end <= h.record_length) continue;
        ++cut;
        f.length = f.offset >= static_cast<int>(h.record_length)
                       ? 0
                       : static_cast<int>(h.record_length) - f.offset;
    }
    h.notes.push_back({"the record length " + given + " is shorter than the fields need (" +
                           needed + "); " + std::to_string(cut) +
                           " fields are read as far as each record holds them",
                       true});
}

void CheckFields(const BinaryFile& file, DbfHeader& h) {
    std::uint64_t offset = 1;  // after the deletion flag
    for (std::size_t i = 0; i < h.fields.size(); ++i) {
        DbfField& f = h.fields[i];
        if (f.type >= 'a' && f.type <= 'z') f.type = static_cast<char>(f.type - 'a' + 'A');
        // Clipper and FoxPro keep the high byte of a long character field's length in the
        // decimal count.
        if (f.type == 'C' && h.flavor != DbfFlavor::DBase7) {
            f.length += f.decimals * 256;
            f.decimals = 0;
        }
        if (f.length <= 0) {
            h.notes.push_back(
                {"field " + std::to_string(i + 1) + " has the length 0; it holds no values",
                 false});
        }
        f.offset = static_cast<int>(offset);
        offset += static_cast<std::uint64_t>(f.length);
        if (f.type == '0') h.null_flags_field = static_cast<int>(i);
    }
    FitRecordLength(file, h, offset);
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

// The header's record count may disagree with the file's size. The records read are the whole
// ones the file holds: fewer than the count when the file was cut short; more when records
// follow the counted ones (a count that was never brought up to date), up to the end-of-file
// mark or anything that starts with no deletion flag.
void CountRecords(const BinaryFile& file, DbfHeader& h) {
    const std::uint64_t data = file.Size() > h.header_length ? file.Size() - h.header_length : 0;
    const std::uint64_t whole = std::min<std::uint64_t>(data / h.record_length, 0xFFFFFFFFu);
    const std::string counted = "the header counts " + std::to_string(h.record_count) + " records";
    if (whole < h.record_count) {
        h.notes.push_back({counted + ", the file holds " + std::to_string(whole) +
                               " whole records; those are read",
                           true});
        h.record_count = static_cast<std::uint32_t>(whole);
        return;
    }
    std::uint64_t more = 0;
    constexpr std::uint64_t kRecordsAtOnce = 4096;
    for (std::uint64_t r = h.record_count; r < whole;) {
        const std::uint64_t n = std::min(kRecordsAtOnce, whole - r);
        const std::string chunk =
            file.Read(h.header_length + r * h.record_length,
                      static_cast<std::size_t>(n * h.record_length), "the records");
        std::uint64_t i = 0;
        while (i < n && (chunk[i * h.record_length] == ' ' || chunk[i * h.record_length] == '*'))
            ++i;
        more += i;
        if (i < n) break;
        r += n;
    }
    if (more == 0) return;
    h.notes.push_back({counted + ", the file holds " + std::to_string(more) +
                           " more after them; they are read too",
                       false});
    h.record_count += static_cast<std::uint32_t>(more);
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
    // A record length of 0 is mended from the fields when the file's size agrees with them.
    CheckFields(file, h);
    if (h.record_length == 0) Fail(file, "the record length is 0");
    AssignNullBits(h);
    CountRecords(file, h);
    return h;
}

}  // namespace dorvask::source
