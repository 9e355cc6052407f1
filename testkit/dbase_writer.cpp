#include "testkit/dbase_writer.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "source/value.h"
#include "testkit/fixtures.h"

namespace dorvask::testkit {

namespace fs = std::filesystem;

namespace {

void Put16LE(std::string& s, std::size_t at, std::uint32_t v) {
    s[at] = static_cast<char>(v & 0xFF);
    s[at + 1] = static_cast<char>((v >> 8) & 0xFF);
}
void Put32LE(std::string& s, std::size_t at, std::uint32_t v) {
    Put16LE(s, at, v & 0xFFFF);
    Put16LE(s, at + 2, v >> 16);
}
void Put16BE(std::string& s, std::size_t at, std::uint32_t v) {
    s[at] = static_cast<char>((v >> 8) & 0xFF);
    s[at + 1] = static_cast<char>(v & 0xFF);
}
void Put32BE(std::string& s, std::size_t at, std::uint32_t v) {
    Put16BE(s, at, v >> 16);
    Put16BE(s, at + 2, v & 0xFFFF);
}

bool IsVfp(std::uint8_t version) {
    return version == 0x30 || version == 0x31 || version == 0x32;
}
bool IsFox(std::uint8_t version) {
    return IsVfp(version) || version == 0xF5 || version == 0xFB;
}
bool IsMemo(const DbfFieldSpec& f) {
    return f.type == 'M' || f.type == 'G' || f.type == 'P' || f.type == 'W' ||
           (f.type == 'B' && f.length == 10);
}

// Memo files of the three block formats, grown one memo at a time.
class MemoBuilder {
  public:
    explicit MemoBuilder(std::uint8_t version)
        : fox_(IsFox(version)), dbase4_(!fox_ && version != 0x03 && version != 0x83) {
        block_ = fox_ ? 64 : 512;
        bytes_.assign(512, '\0');
    }

    std::uint32_t Add(const std::string& memo) {
        auto block = static_cast<std::uint32_t>(bytes_.size() / block_);
        std::string entry;
        if (fox_) {
            entry.assign(8, '\0');
            Put32BE(entry, 0, 1);
            Put32BE(entry, 4, static_cast<std::uint32_t>(memo.size()));
            entry += memo;
        } else if (dbase4_) {
            entry = std::string("\xFF\xFF\x08\x00", 4) + std::string(4, '\0');
            Put32LE(entry, 4, static_cast<std::uint32_t>(memo.size() + 8));
            entry += memo;
        } else {
            entry = memo + "\x1A\x1A";
        }
        entry.resize((entry.size() + block_ - 1) / block_ * block_, '\0');
        bytes_ += entry;
        return block;
    }

    std::string Bytes() const {
        std::string out = bytes_;
        auto next = static_cast<std::uint32_t>(out.size() / block_);
        if (fox_) {
            Put32BE(out, 0, next);
            Put16BE(out, 6, block_);
        } else {
            Put32LE(out, 0, next);
            if (dbase4_) Put16LE(out, 20, block_);
        }
        return out;
    }

  private:
    bool fox_, dbase4_;
    std::uint32_t block_;
    std::string bytes_;
};

struct Layout {
    std::vector<DbfFieldSpec> fields;  // with _NullFlags when needed
    std::vector<int> null_bit, var_bit;
    int flags_field = -1;
};

Layout LayOut(const DbfTableSpec& spec) {
    Layout l;
    l.fields = spec.fields;
    int bits = 0;
    for (const DbfFieldSpec& f : spec.fields) {
        bool var = IsVfp(spec.version) && (f.type == 'V' || f.type == 'Q');
        l.var_bit.push_back(var ? bits++ : -1);
        l.null_bit.push_back(IsVfp(spec.version) && (f.flags & 0x02) ? bits++ : -1);
    }
    if (bits > 0) {
        l.flags_field = static_cast<int>(l.fields.size());
        l.fields.push_back({"_NullFlags", '0', (bits + 7) / 8, 0, 0x05});
    }
    return l;
}

// The table and its memo file, built together since the records hold the memo blocks.
std::pair<std::string, std::string> Build(const DbfTableSpec& spec,
                                          const std::vector<DbfValues>& rows,
                                          const std::vector<bool>& deleted) {
    Layout l = LayOut(spec);
    bool vfp = IsVfp(spec.version);
    bool level7 = (spec.version & 0x07) == 4;
    std::size_t first = level7 ? 68 : 32, size = level7 ? 48 : 32;
    std::size_t header_length = first + size * l.fields.size() + 1 + (vfp ? 263 : 0);
    std::size_t record_length = 1;
    for (const DbfFieldSpec& f : l.fields)
        record_length += static_cast<std::size_t>(f.length);
    std::string out(header_length, '\0');
    out[0] = static_cast<char>(spec.version);
    out[1] = 124;
    out[2] = 3;
    out[3] = 1;
    Put32LE(out, 4, static_cast<std::uint32_t>(rows.size()));
    Put16LE(out, 8, static_cast<std::uint32_t>(header_length));
    Put16LE(out, 10, static_cast<std::uint32_t>(record_length));
    out[28] = static_cast<char>(spec.table_flags);
    out[29] = static_cast<char>(spec.language_driver);
    if (level7)
        out.replace(32, std::min<std::size_t>(spec.driver_name.size(), 32),
                    spec.driver_name.substr(0, 32));
    std::size_t offset = 1;
    for (std::size_t i = 0; i < l.fields.size(); ++i) {
        const DbfFieldSpec& f = l.fields[i];
        std::size_t at = first + size * i;
        if (level7) {
            out.replace(at, std::min<std::size_t>(f.name.size(), 31), f.name.substr(0, 31));
            out[at + 32] = f.type;
            out[at + 33] = static_cast<char>(f.length);
            out[at + 34] = static_cast<char>(f.decimals);
            offset += static_cast<std::size_t>(f.length);
            continue;
        }
        std::memcpy(&out[at], f.name.data(), std::min<std::size_t>(f.name.size(), 10));
        out[at + 11] = f.type;
        if (vfp) Put32LE(out, at + 12, static_cast<std::uint32_t>(offset));
        bool wide_char = f.type == 'C' && f.length > 255;
        out[at + 16] = static_cast<char>(f.length & 0xFF);
        out[at + 17] = static_cast<char>(wide_char ? f.length >> 8 : f.decimals);
        out[at + 18] = static_cast<char>(f.flags);
        offset += static_cast<std::size_t>(f.length);
    }
    out[first + size * l.fields.size()] = '\x0D';
    if (vfp) {
        out.replace(first + size * l.fields.size() + 1,
                    std::min<std::size_t>(spec.backlink.size(), 263), spec.backlink.substr(0, 263));
    }
    MemoBuilder memo(spec.version);
    for (std::size_t r = 0; r < rows.size(); ++r) {
        std::string rec(record_length, ' ');
        rec[0] = deleted[r] ? '*' : ' ';
        std::string flags(l.flags_field >= 0 ? static_cast<std::size_t>(l.fields.back().length) : 0,
                          '\0');
        auto set_bit = [&](int bit) {
            flags[static_cast<std::size_t>(bit / 8)] |= static_cast<char>(1 << (bit % 8));
        };
        std::size_t at = 1;
        for (std::size_t i = 0; i < spec.fields.size(); ++i) {
            const DbfFieldSpec& f = spec.fields[i];
            auto width = static_cast<std::size_t>(f.length);
            std::string cell(width, f.type == 'C' || f.type == 'N' || f.type == 'F' ||
                                            f.type == 'D' || f.type == 'L' ||
                                            (IsMemo(f) && width == 10)
                                        ? ' '
                                        : '\0');
            const std::optional<std::string>& v = i < rows[r].size() ? rows[r][i] : std::nullopt;
            if (!v) {
                if (l.null_bit[i] >= 0) set_bit(l.null_bit[i]);
            } else if (IsMemo(f)) {
                if (!v->empty()) {
                    std::uint32_t block = memo.Add(*v);
                    if (width == 4) {
                        Put32LE(cell, 0, block);
                    } else {
                        std::string digits = std::to_string(block);
                        cell.replace(width - digits.size(), digits.size(), digits);
                    }
                }
            } else if (l.var_bit[i] >= 0 && v->size() < width) {
                cell.replace(0, v->size(), *v);
                cell[width - 1] = static_cast<char>(v->size());
                set_bit(l.var_bit[i]);
            } else {
                bool right = f.type == 'N' || f.type == 'F';
                std::string s = v->substr(0, width);
                cell.replace(right ? width - s.size() : 0, s.size(), s);
            }
            rec.replace(at, width, cell);
            at += width;
        }
        if (l.flags_field >= 0) rec.replace(at, flags.size(), flags);
        out += rec;
    }
    out += '\x1A';
    bool has_memo = std::any_of(spec.fields.begin(), spec.fields.end(), IsMemo);
    return {out, has_memo ? memo.Bytes() : std::string()};
}

}  // namespace

DbfWriter::DbfWriter(DbfTableSpec spec) : spec_(std::move(spec)) {}

void DbfWriter::Add(DbfValues values, bool deleted) {
    rows_.push_back({std::move(values), deleted});
}

std::string DbfWriter::TableBytes() const {
    std::vector<DbfValues> rows;
    std::vector<bool> deleted;
    for (const Row& r : rows_) {
        rows.push_back(r.values);
        deleted.push_back(r.deleted);
    }
    return Build(spec_, rows, deleted).first;
}

std::string DbfWriter::MemoBytes() const {
    std::vector<DbfValues> rows;
    std::vector<bool> deleted;
    for (const Row& r : rows_) {
        rows.push_back(r.values);
        deleted.push_back(r.deleted);
    }
    return Build(spec_, rows, deleted).second;
}

fs::path DbfWriter::Write(const fs::path& dbf) const {
    WriteFile(dbf, TableBytes());
    std::string memo = MemoBytes();
    if (!memo.empty()) {
        bool lower = dbf.extension() == ".dbf";
        std::string ext =
            IsFox(spec_.version) ? (lower ? ".fpt" : ".FPT") : (lower ? ".dbt" : ".DBT");
        fs::path memo_path = dbf;
        WriteFile(memo_path.replace_extension(ext), memo);
    }
    return dbf;
}

std::string Int32LE(std::int32_t v) {
    std::string s(4, '\0');
    Put32LE(s, 0, static_cast<std::uint32_t>(v));
    return s;
}

std::string Int64LE(std::int64_t v) {
    std::string s(8, '\0');
    auto u = static_cast<std::uint64_t>(v);
    Put32LE(s, 0, static_cast<std::uint32_t>(u & 0xFFFFFFFFu));
    Put32LE(s, 4, static_cast<std::uint32_t>(u >> 32));
    return s;
}

std::string DoubleLE(double v) {
    std::uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    return Int64LE(static_cast<std::int64_t>(bits));
}

std::string FoxDateTime(std::int32_t julian_day, std::int32_t msec) {
    return Int32LE(julian_day) + Int32LE(msec);
}

std::string Dbase7Long(std::int32_t v) {
    std::string s(4, '\0');
    Put32BE(s, 0, static_cast<std::uint32_t>(v) ^ 0x80000000u);
    return s;
}

std::string Dbase7Double(double v) {
    std::uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    bits = v < 0 ? ~bits : bits | 0x8000000000000000ull;
    std::string s(8, '\0');
    Put32BE(s, 0, static_cast<std::uint32_t>(bits >> 32));
    Put32BE(s, 4, static_cast<std::uint32_t>(bits & 0xFFFFFFFFu));
    return s;
}

std::string Dbase7Timestamp(int year, int month, int day, std::int32_t msec) {
    // Day 1 is 1 January of year 1, 693594 days before the model's day 0; the double is
    // stored big-endian as it is, without the sign flip of the O type.
    std::int64_t days = source::DaysFromCivil(year, month, day) + 693594;
    const double ms = static_cast<double>(days) * 86400000.0 + msec;
    std::uint64_t bits;
    std::memcpy(&bits, &ms, sizeof bits);
    std::string s(8, '\0');
    Put32BE(s, 0, static_cast<std::uint32_t>(bits >> 32));
    Put32BE(s, 4, static_cast<std::uint32_t>(bits & 0xFFFFFFFFu));
    return s;
}

void WriteMdx(const fs::path& file, const std::vector<IndexTagSpec>& tags) {
    constexpr std::size_t kPage = 512;
    std::string out(4 * kPage, '\0');
    out[0] = 2;
    Put16LE(out, 22, 1024);
    out[24] = 1;   // production index
    out[25] = 48;  // tag table capacity
    out[26] = 32;  // tag entry length
    Put16LE(out, 28, static_cast<std::uint32_t>(tags.size()));
    for (std::size_t i = 0; i < tags.size(); ++i) {
        const IndexTagSpec& t = tags[i];
        std::size_t page = out.size() / kPage;
        std::size_t entry = 544 + 32 * i;
        Put32LE(out, entry, static_cast<std::uint32_t>(page));
        std::memcpy(&out[entry + 4], t.name.data(), std::min<std::size_t>(t.name.size(), 10));
        out[entry + 20] = 'C';
        std::string header(2 * kPage, '\0');
        header[8] = static_cast<char>((t.descending ? 0x08 : 0) | (t.unique ? 0x40 : 0));
        header[9] = 'C';
        header[23] = static_cast<char>(t.unique ? 0x40 : 0);
        std::memcpy(&header[24], t.expression.data(),
                    std::min<std::size_t>(t.expression.size(), 219));
        out += header;
    }
    WriteFile(file, out);
}

namespace {

constexpr std::size_t kCdxNode = 512;
constexpr std::size_t kCdxKey = 10;

std::string EmptyLeaf() {
    std::string node(kCdxNode, '\0');
    Put16LE(node, 0, 3);
    Put32LE(node, 4, 0xFFFFFFFFu);
    Put32LE(node, 8, 0xFFFFFFFFu);
    return node;
}

// A compact leaf: 3-byte entries of 16 record bits, 4 duplicate bits and 4 trailing bits.
std::string Leaf(const std::vector<std::pair<std::string, std::uint32_t>>& keys, bool root,
                 std::uint32_t left, std::uint32_t right) {
    std::string node(kCdxNode, '\0');
    Put16LE(node, 0, root ? 3 : 2);
    Put16LE(node, 2, static_cast<std::uint32_t>(keys.size()));
    Put32LE(node, 4, left);
    Put32LE(node, 8, right);
    Put32LE(node, 14, 0xFFFF);
    node[18] = 0x0F;
    node[19] = 0x0F;
    node[20] = 16;
    node[21] = 4;
    node[22] = 4;
    node[23] = 3;
    std::size_t data = kCdxNode;
    std::string previous;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const std::string& key = keys[i].first;
        std::size_t dup = 0;
        while (dup < key.size() && dup < previous.size() && key[dup] == previous[dup])
            ++dup;
        std::size_t trail = 0;
        while (trail < key.size() - dup && key[key.size() - 1 - trail] == ' ')
            ++trail;
        std::size_t fresh = key.size() - dup - trail;
        data -= fresh;
        node.replace(data, fresh, key.substr(dup, fresh));
        std::uint32_t v = keys[i].second | static_cast<std::uint32_t>(dup << 16) |
                          static_cast<std::uint32_t>(trail << 20);
        node[24 + 3 * i] = static_cast<char>(v & 0xFF);
        node[25 + 3 * i] = static_cast<char>((v >> 8) & 0xFF);
        node[26 + 3 * i] = static_cast<char>((v >> 16) & 0xFF);
        previous = key;
    }
    Put16LE(node, 12, static_cast<std::uint32_t>(data - 24 - 3 * keys.size()));
    return node;
}

std::string TagHeader(const IndexTagSpec& t, std::uint32_t root) {
    std::string h(1024, '\0');
    Put32LE(h, 0, root);
    Put32LE(h, 4, 0xFFFFFFFFu);
    Put16LE(h, 12, 10);
    h[14] = static_cast<char>(0x20 | (t.unique ? 0x01 : 0) | (t.filter.empty() ? 0 : 0x08));
    Put16LE(h, 502, t.descending ? 1 : 0);
    std::string pool = t.expression + '\0' + t.filter + '\0';
    Put16LE(h, 506, static_cast<std::uint32_t>(t.filter.size() + 1));
    Put16LE(h, 510, static_cast<std::uint32_t>(t.expression.size() + 1));
    h.replace(512, std::min<std::size_t>(pool.size(), 512), pool.substr(0, 512));
    return h;
}

}  // namespace

void WriteCdx(const fs::path& file, const std::vector<IndexTagSpec>& tags,
              std::size_t tags_per_leaf) {
    if (tags_per_leaf == 0) throw std::invalid_argument("tags_per_leaf must be positive");
    // Tag headers (each followed by its empty key tree) come first, after the file header.
    std::string body;
    std::vector<std::pair<std::string, std::uint32_t>> names;
    std::uint32_t at = 1024;
    for (const IndexTagSpec& t : tags) {
        body += TagHeader(t, at + 1024) + EmptyLeaf();
        std::string key = t.name.substr(0, kCdxKey);
        key.resize(kCdxKey, ' ');
        names.emplace_back(key, at);
        at += 1024 + kCdxNode;
    }
    std::sort(names.begin(), names.end());
    std::size_t leaves =
        std::max<std::size_t>(1, (names.size() + tags_per_leaf - 1) / tags_per_leaf);
    bool single = leaves == 1;
    std::uint32_t first_leaf = at;
    std::string tree;
    std::vector<std::pair<std::string, std::uint32_t>> children;
    for (std::size_t l = 0; l < leaves; ++l) {
        std::vector<std::pair<std::string, std::uint32_t>> part(
            names.begin() + static_cast<std::ptrdiff_t>(std::min(names.size(), l * tags_per_leaf)),
            names.begin() +
                static_cast<std::ptrdiff_t>(std::min(names.size(), (l + 1) * tags_per_leaf)));
        std::uint32_t self = first_leaf + static_cast<std::uint32_t>(l * kCdxNode);
        std::uint32_t left = l == 0 ? 0xFFFFFFFFu : self - kCdxNode;
        std::uint32_t right = l + 1 == leaves ? 0xFFFFFFFFu : self + kCdxNode;
        tree += Leaf(part, single, left, right);
        if (!part.empty()) children.emplace_back(part.back().first, self);
    }
    std::uint32_t root = first_leaf;
    if (!single) {
        root = first_leaf + static_cast<std::uint32_t>(leaves * kCdxNode);
        std::string node(kCdxNode, '\0');
        Put16LE(node, 0, 1);
        Put16LE(node, 2, static_cast<std::uint32_t>(children.size()));
        Put32LE(node, 4, 0xFFFFFFFFu);
        Put32LE(node, 8, 0xFFFFFFFFu);
        for (std::size_t i = 0; i < children.size(); ++i) {
            std::size_t e = 12 + i * (kCdxKey + 8);
            node.replace(e, kCdxKey, children[i].first);
            Put32BE(node, e + kCdxKey, 0);
            Put32BE(node, e + kCdxKey + 4, children[i].second);
        }
        tree += node;
    }
    std::string header(1024, '\0');
    Put32LE(header, 0, root);
    Put32LE(header, 4, 0xFFFFFFFFu);
    Put16LE(header, 12, kCdxKey);
    header[14] = 0x60;  // compact, compound
    WriteFile(file, header + body + tree);
}

}  // namespace dorvask::testkit
