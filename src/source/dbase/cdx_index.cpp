// Tags of a FoxPro compound index (.CDX). The file begins with a B-tree of its own whose keys
// are the tag names and whose record numbers are the offsets of the tags' headers. Leaf nodes
// store keys compressed: each keeps only the bytes it does not share with the key before it,
// less its trailing blanks, packed from the end of the node.

#include <set>

#include "source/dbase/bytes.h"
#include "source/dbase/dbf_indexes.h"

namespace dorvask::source {

namespace {

constexpr std::uint64_t kNode = 512;
constexpr std::uint64_t kHeader = 1024;
constexpr std::size_t kLeafInfoStart = 24;
constexpr std::size_t kInteriorStart = 12;
constexpr int kMaxDepth = 32;
constexpr std::uint8_t kUnique = 0x01;
constexpr std::uint8_t kHasFilter = 0x08;
constexpr std::uint8_t kCompound = 0x40;
constexpr std::uint16_t kLeafNode = 0x02;

std::string ReadNode(const BinaryFile& file, std::uint64_t offset) {
    if (offset < kHeader || offset % kNode != 0 || offset + kNode > file.Size()) {
        IndexDamaged(file, "a node offset " + std::to_string(offset) + " outside the file");
    }
    return file.Read(offset, kNode, "an index node");
}

struct LeafEntry {
    std::string key;
    std::uint64_t record;
};

void DecodeLeaf(const BinaryFile& file, const std::string& node, std::size_t key_length,
                std::vector<LeafEntry>& out) {
    std::size_t count = bytes::U16LE(node.data() + 2);
    int record_bits = bytes::U8(node.data() + 20);
    int dup_bits = bytes::U8(node.data() + 21);
    int trail_bits = bytes::U8(node.data() + 22);
    std::size_t entry_bytes = bytes::U8(node.data() + 23);
    if (entry_bytes == 0 || entry_bytes > 8 ||
        record_bits + dup_bits + trail_bits > static_cast<int>(entry_bytes * 8) ||
        record_bits > 32 || dup_bits > 16 || trail_bits > 16) {
        IndexDamaged(file, "a leaf node with an impossible key layout");
    }
    std::size_t info_end = kLeafInfoStart + count * entry_bytes;
    if (info_end > node.size()) IndexDamaged(file, "a leaf node with too many keys");
    std::size_t data = node.size();
    std::string previous;
    for (std::size_t i = 0; i < count; ++i) {
        std::uint64_t v = 0;
        for (std::size_t b = 0; b < entry_bytes; ++b) {
            v |= static_cast<std::uint64_t>(
                     bytes::U8(node.data() + kLeafInfoStart + i * entry_bytes + b))
                 << (8 * b);
        }
        std::uint64_t record = v & ((1ull << record_bits) - 1);
        std::size_t dup = (v >> record_bits) & ((1ull << dup_bits) - 1);
        std::size_t trail = (v >> (record_bits + dup_bits)) & ((1ull << trail_bits) - 1);
        if (dup + trail > key_length || dup > previous.size())
            IndexDamaged(file, "a key longer than the key length");
        std::size_t fresh = key_length - dup - trail;
        if (fresh > data - info_end) IndexDamaged(file, "keys overlapping their descriptions");
        data -= fresh;
        std::string key =
            previous.substr(0, dup) + node.substr(data, fresh) + std::string(trail, ' ');
        out.push_back({key, record});
        previous = std::move(key);
    }
}

// Every leaf entry of the tree rooted at `root`: down the leftmost branch, then along the leaves.
std::vector<LeafEntry> ReadTree(const BinaryFile& file, std::uint64_t root,
                                std::size_t key_length) {
    std::uint64_t offset = root;
    std::string node = ReadNode(file, offset);
    for (int depth = 0; !(bytes::U16LE(node.data()) & kLeafNode); ++depth) {
        if (depth >= kMaxDepth) IndexDamaged(file, "a tree deeper than any index has");
        if (bytes::U16LE(node.data() + 2) == 0) IndexDamaged(file, "an interior node without keys");
        if (kInteriorStart + key_length + 8 > kNode) IndexDamaged(file, "keys too long for a node");
        offset = bytes::U32BE(node.data() + kInteriorStart + key_length + 4);
        node = ReadNode(file, offset);
    }
    std::vector<LeafEntry> entries;
    std::set<std::uint64_t> visited;
    while (true) {
        if (!visited.insert(offset).second) IndexDamaged(file, "leaf nodes linked in a circle");
        DecodeLeaf(file, node, key_length, entries);
        std::uint32_t right = bytes::U32LE(node.data() + 8);
        if (right == 0xFFFFFFFFu) break;
        offset = right;
        node = ReadNode(file, offset);
    }
    return entries;
}

IndexTag ReadTagHeader(const BinaryFile& file, const std::string& name, std::uint64_t offset) {
    if (offset % kNode != 0 || offset + kHeader > file.Size()) {
        IndexDamaged(file, "the header of tag " + name + " lies outside the file");
    }
    std::string header = file.Read(offset, kHeader, "a tag header");
    std::uint8_t options = bytes::U8(header.data() + 14);
    IndexTag tag;
    tag.name = name;
    tag.unique = (options & kUnique) != 0;
    tag.descending = bytes::U16LE(header.data() + 502) != 0;
    std::string_view pool = std::string_view(header).substr(512);
    tag.expression = CString(pool);
    if (tag.expression.empty()) IndexDamaged(file, "tag " + name + " has no key");
    if ((options & kHasFilter) && tag.expression.size() + 1 < pool.size()) {
        tag.filter = CString(pool.substr(tag.expression.size() + 1));
    }
    return tag;
}

std::string TrimKey(std::string key) {
    while (!key.empty() && (key.back() == ' ' || key.back() == '\0'))
        key.pop_back();
    return key;
}

}  // namespace

std::vector<IndexTag> ReadCdxTags(const BinaryFile& file) {
    if (file.Size() < kHeader) IndexDamaged(file, "it is shorter than its header");
    std::string header = file.Read(0, kHeader, "the index header");
    std::uint64_t root = bytes::U32LE(header.data());
    std::size_t key_length = bytes::U16LE(header.data() + 12);
    if (!(bytes::U8(header.data() + 14) & kCompound)) IndexDamaged(file, "it is no compound index");
    if (key_length == 0 || key_length > 240)
        IndexDamaged(file, "a tag name key of " + std::to_string(key_length) + " bytes");
    std::vector<IndexTag> tags;
    for (const LeafEntry& e : ReadTree(file, root, key_length)) {
        tags.push_back(ReadTagHeader(file, TrimKey(e.key), e.record));
    }
    return tags;
}

}  // namespace dorvask::source
