// Tags of a dBase IV production index (.MDX). The file starts with a 544-byte header and the
// tag table; each tag's own header lies in a 512-byte page and holds the key expression.

#include "source/dbase/bytes.h"
#include "source/dbase/dbf_indexes.h"

namespace dorvask::source {

namespace {

constexpr std::uint64_t kPage = 512;
constexpr std::uint64_t kTagTable = 544;
constexpr std::size_t kMaxTags = 48;
constexpr std::size_t kExpressionCapacity = 220;

}  // namespace

std::vector<IndexTag> ReadMdxTags(const BinaryFile& file) {
    if (file.Size() < kTagTable) IndexDamaged(file, "it is shorter than its header");
    std::string head = file.Read(0, 48, "the index header");
    std::size_t entry_length = bytes::U8(head.data() + 26);
    std::size_t in_use = bytes::U16LE(head.data() + 28);
    if (entry_length < 24)
        IndexDamaged(file, "tag entries of " + std::to_string(entry_length) + " bytes");
    if (in_use > kMaxTags) IndexDamaged(file, std::to_string(in_use) + " tags in use");
    std::vector<IndexTag> tags;
    for (std::size_t i = 0; i < in_use; ++i) {
        std::string entry = file.Read(kTagTable + i * entry_length, entry_length, "the tag table");
        std::uint64_t page = bytes::U32LE(entry.data());
        if (page == 0 || page * kPage + 24 > file.Size()) {
            IndexDamaged(file, "tag " + std::to_string(i + 1) + " points outside the file");
        }
        std::string header = file.ReadSome(page * kPage, 24 + kExpressionCapacity);
        IndexTag tag;
        tag.name = CString(std::string_view(entry).substr(4, 11));
        std::uint8_t format = bytes::U8(header.data() + 8);
        tag.descending = (format & 0x08) != 0;
        tag.unique = (format & 0x40) != 0 || bytes::U8(header.data() + 23) != 0;
        tag.expression = CString(std::string_view(header).substr(24));
        if (tag.expression.empty())
            IndexDamaged(file, "tag " + std::to_string(i + 1) + " has no key");
        tags.push_back(std::move(tag));
    }
    return tags;
}

}  // namespace dorvask::source
