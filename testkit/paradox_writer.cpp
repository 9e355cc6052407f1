/*
 * Encodes cells into fixed-size records, packs these into numbered data blocks and writes them
 * behind a header that is completed last. A block is normally held back until its successor is
 * complete, because it stores the successor's number; in reverse order the whole chain is held
 * until the end. Blob values too long for their field go to a second file as they are added. Index
 * and validity files are built in memory by separate functions that share the field and header
 * encoding. Add calls must come before Finish, which settles the chain and the counts.
 */
#include "testkit/paradox_writer.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <fstream>
#include <stdexcept>

#include "source/paradox/px_crypt.h"
#include "source/paradox/px_format.h"
#include "source/value.h"
#include "testkit/fixtures.h"

namespace dorvask::testkit {

namespace fs = std::filesystem;
namespace px = source::paradox;

namespace {

// Three 16-bit words: the next block, the previous block and the offset of the last record.
constexpr std::size_t kBlockHeader = 6;
constexpr std::size_t kMbUnit = px::kBlobBlockUnit;

// Stores the low byte first and drops anything above 16 bits. Header and block words use this
// order, while field values are stored high byte first.
void Put16(std::string& b, std::size_t at, std::uint32_t v) {
    b[at] = static_cast<char>(v & 0xFF);
    b[at + 1] = static_cast<char>((v >> 8) & 0xFF);
}
void Put32(std::string& b, std::size_t at, std::uint32_t v) {
    Put16(b, at, v & 0xFFFF);
    Put16(b, at + 2, v >> 16);
}

// The size byte of the field description: the length of alpha, bytes and blob fields (and of a
// code no reader knows), the decimal places of BCD, the fixed length of every other type.
char DeclaredSize(const PxFieldSpec& f) {
    bool sized = f.code == px::kAlpha || f.code == px::kBytes || f.code == px::kBcd ||
                 px::IsBlobCode(f.code) || !px::IsKnownCode(f.code);
    return static_cast<char>(sized ? f.size : static_cast<int>(px::StoredSize(f.code, 0)));
}

// The size passes through eight bits, so a declared size must lie between 0 and 255.
std::size_t FieldBytes(const PxFieldSpec& f) {
    return px::StoredSize(f.code, static_cast<std::uint8_t>(f.size));
}

// Big-endian with the sign bit flipped: how Paradox keeps numbers so that bytes sort as values.
void PutLong(char* out, std::int64_t v) {
    // Only the low 32 bits of v are kept. The flip turns -1 into 7F FF FF FF, 0 into 80 00 00 00
    // and 1 into 80 00 00 01, which compare in numeric order as unsigned bytes.
    std::uint32_t raw = static_cast<std::uint32_t>(static_cast<std::int32_t>(v)) ^ 0x80000000u;
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<char>(raw >> (24 - 8 * i));
}
void PutDouble(char* out, double v) {
    std::uint64_t raw = std::bit_cast<std::uint64_t>(v);
    // Negative numbers have all their bits inverted, so that a larger magnitude sorts lower; the
    // others only gain the top bit. Thus 1.0 starts with BF F0 and -1.0 with 40 0F.
    raw = (raw & 0x8000000000000000ull) ? ~raw : raw | 0x8000000000000000ull;
    for (int i = 0; i < 8; ++i)
        out[i] = static_cast<char>(raw >> (56 - 8 * i));
}
void PutBcd(char* out, const std::string& digits, int decimals) {
    bool negative = !digits.empty() && digits[0] == '-';
    std::string number = negative ? digits.substr(1) : digits;
    std::size_t point = number.find('.');
    std::string whole = number.substr(0, point);
    std::string fraction = point == std::string::npos ? "" : number.substr(point + 1);
    // Pads a short fraction with zeros and cuts a long one without rounding. The whole part must
    // fit in kBcdDigits minus the decimals, since the padding length below is an unsigned
    // subtraction.
    fraction.resize(static_cast<std::size_t>(decimals), '0');
    std::string all =
        std::string(static_cast<std::size_t>(px::kBcdDigits - decimals) - whole.size(), '0') +
        whole + fraction;
    // The first byte joins the sign and the number of decimals, and the digits follow two to a
    // byte, high nibble first. For "-12.50" with 2 decimals it is 42, and the last digits 1, 2, 5,
    // 0 are stored inverted as E, D, A, F. For "12.50" it is C2 and the digits stay as they are.
    out[0] = static_cast<char>((negative ? 0x40 : 0xC0) | decimals);
    for (int k = 0; k < px::kBcdDigits; ++k) {
        unsigned nibble = static_cast<unsigned>(all[static_cast<std::size_t>(k)] - '0');
        if (negative) nibble ^= 0x0F;
        unsigned char& byte = reinterpret_cast<unsigned char&>(out[1 + k / 2]);
        byte = static_cast<unsigned char>(k % 2 == 0 ? (byte & 0x0F) | (nibble << 4)
                                                     : (byte & 0xF0) | nibble);
    }
}

// Lays out the part shared by table and index headers: fixed words, a type and size pair per
// field, a zeroed area, the table name, the field names, the field numbers and the tail. The names
// and numbers must each have one entry per field, because the length reserves two bytes per field
// for numbers.
std::string HeaderBlock(const PxTableSpec& spec, std::size_t record_size, std::uint8_t file_type,
                        int key_fields, const std::vector<std::string>& names,
                        const std::vector<int>& numbers, const std::string& tail) {
    std::size_t n = spec.fields.size();
    std::size_t table_name = spec.version >= 12 ? 261 : 79;
    std::size_t names_at = 0x78 + 2 * n + 4 + 4 * n + table_name;
    std::size_t length = names_at + 2 * n + tail.size() + 1;
    for (const std::string& name : names)
        length += name.size() + 1;
    // Rounds up to a multiple of 2 KiB. Ten fields in version 12 put the names at 445; with 52
    // bytes of names, 20 of numbers and "ascii" plus its zero the length is 523, so the header
    // takes 2048 bytes.
    std::string h((length + 0x7FF) / 0x800 * 0x800, '\0');
    Put16(h, 0x00, static_cast<std::uint32_t>(record_size));
    Put16(h, 0x02, static_cast<std::uint32_t>(h.size()));
    h[0x04] = static_cast<char>(file_type);
    h[0x05] = static_cast<char>(spec.block_kib);
    Put16(h, 0x21, static_cast<std::uint32_t>(n));
    Put16(h, 0x23, static_cast<std::uint32_t>(key_fields));
    Put32(h, 0x25, 0xFF00FF00u);
    h[0x39] = static_cast<char>(spec.version);
    Put16(h, 0x3E, 0x0F1F);
    Put16(h, 0x58, 0x0100u | static_cast<std::uint32_t>(spec.version));
    Put16(h, 0x5A, 0x0100u | static_cast<std::uint32_t>(spec.version));
    Put16(h, 0x64, static_cast<std::uint32_t>(n + 1));
    Put16(h, 0x6A, static_cast<std::uint32_t>(spec.codepage));
    for (std::size_t i = 0; i < n; ++i) {
        h[0x78 + 2 * i] = static_cast<char>(spec.fields[i].code);
        h[0x79 + 2 * i] = DeclaredSize(spec.fields[i]);
    }
    // The name follows the pairs (2n bytes), 4 bytes and the zeroed 4n bytes. Copying one byte
    // less than the area leaves a terminating zero.
    std::memcpy(&h[0x78 + 6 * n + 4], spec.table_name.data(),
                std::min(spec.table_name.size(), table_name - 1));
    std::size_t pos = names_at;
    for (const std::string& name : names) {
        std::memcpy(&h[pos], name.data(), name.size());
        // The extra byte skipped is the name's terminator, already zero from the initial fill.
        pos += name.size() + 1;
    }
    for (int number : numbers) {
        Put16(h, pos, static_cast<std::uint32_t>(number));
        pos += 2;
    }
    std::memcpy(&h[pos], tail.data(), tail.size());
    return h;
}

}  // namespace

std::string PxStoredValue(const PxFieldSpec& f, const PxCell& c) {
    std::string stored(FieldBytes(f), '\0');
    char* out = stored.data();
    // NULL is all zero bytes. A numeric zero stays distinct from it because its top bit is set: a
    // short 0 is 80 00, and a logical false is 80.
    if (c.kind == PxCell::Kind::Null) return stored;
    switch (f.code) {
        case px::kShort: {
            auto raw = static_cast<std::uint16_t>(static_cast<std::uint16_t>(c.integer) ^ 0x8000u);
            out[0] = static_cast<char>(raw >> 8);
            out[1] = static_cast<char>(raw & 0xFF);
            break;
        }
        case px::kAutoInc:
        case px::kLong:
        case px::kDate:
        case px::kTime:
            PutLong(out, c.integer);
            break;
        case px::kNumber:
        case px::kMoney:
        case px::kTimestamp:
            // Lets a test give a whole-number cell for a floating-point field; without the
            // conversion the cell's real member, which is 0, would be stored.
            PutDouble(out, c.kind == PxCell::Kind::Int ? static_cast<double>(c.integer) : c.real);
            break;
        case px::kLogical:
            out[0] = static_cast<char>(c.integer ? 0x81 : 0x80);
            break;
        case px::kBcd:
            PutBcd(out, c.bytes, f.size);
            break;
        default:
            // A shorter value keeps the zero padding of stored, and a longer one is cut to the
            // field's size.
            std::memcpy(out, c.bytes.data(), std::min(stored.size(), c.bytes.size()));
    }
    return stored;
}

PxCell PxCell::Date(int year, int month, int day) {
    return Int(source::DaysFromCivil(year, month, day) + px::kDelphiDayZero);
}
PxCell PxCell::Time(int hour, int minute, int second, int msec) {
    // Milliseconds since midnight: 01:02:03.004 gives 3723 seconds and so 3,723,004.
    return Int(((hour * 60 + minute) * 60 + second) * 1000 + msec);
}
PxCell PxCell::Stamp(int year, int month, int day, int hour, int minute, int second, int msec) {
    double days = static_cast<double>(source::DaysFromCivil(year, month, day) + px::kDelphiDayZero);
    // Days and time of day are joined into one count of milliseconds, kept as a double because
    // timestamp fields are stored through PutDouble.
    return Real(days * px::kMillisecondsPerDay +
                static_cast<double>(Time(hour, minute, second, msec).integer));
}

// Block numbers start at 1, and the free blocks take the lowest ones. With two free blocks and
// three data blocks, the data blocks are 3, 4 and 5, chained 3-4-5 in normal order and 5-4-3 in
// reverse.
struct ParadoxWriter::State {
    fs::path db_path;
    PxTableSpec spec;
    std::size_t record_size = 0;
    std::size_t per_block = 0;
    std::string header;
    std::string current;  // the block being filled
    std::size_t current_count = 0;
    std::string pending;            // the last full block, written once its successor is known
    std::vector<std::string> held;  // every block, when they are stored out of order
    std::uint32_t chained = 0;      // blocks in the chain so far
    std::int64_t records = 0;
    std::int64_t next_auto = 1;
    std::ofstream db;
    std::ofstream mb;
    // The first unit belongs to the header block that OpenMb writes, so the first blob starts
    // right after it.
    std::uint64_t mb_size = kMbUnit;
    bool finished = false;

    std::size_t BlockSize() const { return static_cast<std::size_t>(spec.block_kib) * 1024; }
    std::uint32_t FreeBlocks() const { return static_cast<std::uint32_t>(spec.free_blocks); }

    void WriteBlock(std::uint32_t number, std::uint32_t next, std::uint32_t prev,
                    std::string block) {
        // The links go in before encryption, which covers the whole block and depends on the
        // block's number. The block is taken by value because it is changed in place.
        Put16(block, 0, next);
        Put16(block, 2, prev);
        if (spec.encryption != 0) {
            px::EncryptDataBlock(reinterpret_cast<unsigned char*>(block.data()), block.size(),
                                 spec.encryption, number);
        }
        // Position follows from the number alone, so blocks may be written in any order. After a
        // 2048-byte header, block 3 of a 2 KiB table starts at 6144.
        db.seekp(static_cast<std::streamoff>(header.size() + (number - 1) * BlockSize()));
        db.write(block.data(), static_cast<std::streamsize>(block.size()));
    }

    void CompleteBlock() {
        // The word is the last record's offset from the first record, not a count: three records
        // of 20 bytes give 40. The block must therefore hold at least one record.
        Put16(current, 4, static_cast<std::uint32_t>((current_count - 1) * record_size));
        ++chained;
        if (spec.reverse_blocks) {
            // In reverse order a block's number depends on how many blocks there will be, so none
            // can be written before Finish.
            held.push_back(std::move(current));
        } else {
            std::uint32_t number = FreeBlocks() + chained;
            if (!pending.empty()) WritePending(number);
            pending = std::move(current);
        }
        // Add takes an empty current as the sign to start a fresh block.
        current.clear();
        current_count = 0;
    }

    // The pending block is the one before `next` in the chain (0: it is the last).
    void WritePending(std::uint32_t next) {
        // With two free blocks, completing the second data block calls this with next 4, so the
        // pending one becomes block 3 with no predecessor. A call with 0 takes the highest number
        // and ends the chain, so it must wait until chained is final.
        std::uint32_t number = next != 0 ? next - 1 : FreeBlocks() + chained;
        WriteBlock(number, next, number > FreeBlocks() + 1 ? number - 1 : 0, std::move(pending));
        pending.clear();
    }

    void WriteHeld() {
        std::uint32_t total = static_cast<std::uint32_t>(held.size());
        // The first block of the chain gets the highest number. With two free and three held
        // blocks, logical 0, 1 and 2 become 5, 4 and 3.
        auto physical = [&](std::uint32_t logical) { return FreeBlocks() + total - logical; };
        for (std::uint32_t i = 0; i < total; ++i) {
            WriteBlock(physical(i), i + 1 < total ? physical(i + 1) : 0,
                       i > 0 ? physical(i - 1) : 0, std::move(held[i]));
        }
    }

    // Free blocks hold records a reader must never see: they are not in the chain.
    void WriteFreeBlocks() {
        for (std::uint32_t i = 1; i <= FreeBlocks(); ++i) {
            std::string block(BlockSize(), static_cast<char>(0x5A));
            // Claims a full block of records, so a reader that scans blocks by position instead of
            // following the chain would pick up visible garbage. The blocks are linked to each
            // other but not to the data.
            Put16(block, 4, static_cast<std::uint32_t>((per_block - 1) * record_size));
            WriteBlock(i, i < FreeBlocks() ? i + 1 : 0, 0, std::move(block));
        }
    }

    std::uint32_t FirstBlock() const {
        // A table without records has no chain, and 0 marks that.
        if (chained == 0) return 0;
        return spec.reverse_blocks ? FreeBlocks() + chained : FreeBlocks() + 1;
    }

    void WriteHeader() {
        // The counts and links are known only after the last block, so they are patched into the
        // header kept in memory, which then replaces the provisional one at the start of the file.
        std::uint32_t blocks = FreeBlocks() + chained;
        Put32(header, 0x06, static_cast<std::uint32_t>(records));
        Put16(header, 0x0A, blocks);
        Put16(header, 0x0C, blocks);
        Put16(header, 0x0E, FirstBlock());
        Put16(header, 0x10, blocks);
        Put16(header, 0x3A, blocks);
        Put32(header, 0x49, static_cast<std::uint32_t>(next_auto));
        Put16(header, 0x4D, FreeBlocks() > 0 ? 1 : 0);
        Put32(header, 0x5C, spec.encryption);
        db.seekp(0);
        db.write(header.data(), static_cast<std::streamsize>(header.size()));
    }

    // The .MB file and its header block, once.
    void OpenMb() {
        if (mb.is_open()) return;
        fs::path mb_path = db_path;
        // replace_extension changes the path it is called on, so it works on a copy and db_path
        // still names the table in error messages.
        mb.open(mb_path.replace_extension(".MB"), std::ios::binary | std::ios::trunc);
        std::string head(kMbUnit, '\0');
        Put16(head, 1, 1);
        WriteMb(0, head);
    }

    std::string Blob(const PxFieldSpec& f, const std::string& data) {
        // The field is the leader followed by the pointer, the length and a 16-bit word. Its size
        // must be at least kBlobPointerBytes, or this subtraction wraps round.
        std::size_t leader = static_cast<std::size_t>(f.size) - px::kBlobPointerBytes;
        std::string out(static_cast<std::size_t>(f.size), '\0');
        std::memcpy(out.data(), data.data(), std::min(leader, data.size()));
        Put32(out, leader + 4, static_cast<std::uint32_t>(data.size()));
        // A value that fits its leader is complete in the record: its length is set, its pointer
        // stays zero and nothing goes to the .MB file.
        if (data.size() <= leader) return out;
        OpenMb();
        // Rounds the nine-byte block head plus the data up to whole units. Data of kMbUnit - 9
        // bytes takes one unit, and one byte more takes two.
        std::size_t units = (9 + data.size() + kMbUnit - 1) / kMbUnit;
        std::string block(units * kMbUnit, '\0');
        block[0] = 2;
        Put16(block, 1, static_cast<std::uint32_t>(units));
        Put32(block, 3, static_cast<std::uint32_t>(data.size()));
        Put16(block, 7, 1);
        std::memcpy(&block[9], data.data(), data.size());
        // The low byte is given to the FF mark, so the offset survives only while it is a multiple
        // of 256. Blocks are made of whole units to keep mb_size on a unit boundary.
        Put32(out, leader, static_cast<std::uint32_t>(mb_size) | 0xFF);
        Put16(out, leader + 8, 1);
        WriteMb(mb_size, std::move(block));
        mb_size += units * kMbUnit;
        return out;
    }

    void WriteMb(std::uint64_t at, std::string bytes) {
        // The cipher call gets no file position, so its chunks are counted from the start of the
        // bytes passed. Callers therefore pass whole blocks that start on a unit boundary.
        if (spec.encryption != 0) {
            px::EncryptBlobChunks(reinterpret_cast<unsigned char*>(bytes.data()), bytes.size(),
                                  spec.encryption);
        }
        mb.seekp(static_cast<std::streamoff>(at));
        mb.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }

    void Encode(const PxFieldSpec& f, const PxCell& c, char* out) {
        const std::size_t n = FieldBytes(f);
        // Keeps the header's next value above the highest one stored, whatever the order: 5
        // followed by 2 leaves 6.
        if (f.code == px::kAutoInc && c.kind != PxCell::Kind::Null)
            next_auto = std::max(next_auto, c.integer + 1);
        // Blob values need the .MB file and so cannot go through PxStoredValue. A NULL blob does
        // go through it and becomes zeros over the whole field.
        if (px::IsBlobCode(f.code) && c.kind != PxCell::Kind::Null) {
            std::string field = Blob(f, c.bytes);
            std::memcpy(out, field.data(), n);
            return;
        }
        const std::string stored = PxStoredValue(f, c);
        std::memcpy(out, stored.data(), n);
    }
};

ParadoxWriter::ParadoxWriter(const fs::path& db_file, PxTableSpec spec)
    : s_(std::make_unique<State>()) {
    State& s = *s_;
    s.db_path = db_file;
    s.spec = std::move(spec);
    std::vector<std::string> names;
    std::vector<int> numbers;
    for (const PxFieldSpec& f : s.spec.fields) {
        s.record_size += FieldBytes(f);
        names.push_back(f.name);
        numbers.push_back(static_cast<int>(numbers.size()) + 1);
    }
    // A 2 KiB block has 2042 bytes for records, so 100-byte records fit 20 times. The record size
    // must be above zero and no larger than this space, since Add relies on at least one record
    // fitting.
    std::size_t room = (s.BlockSize() - kBlockHeader) / s.record_size;
    s.per_block = s.spec.records_per_block > 0
                      ? std::min(room, static_cast<std::size_t>(s.spec.records_per_block))
                      : room;
    std::uint8_t type = s.spec.key_fields > 0 ? px::kKeyedTable : px::kUnkeyedTable;
    s.header = HeaderBlock(s.spec, s.record_size, type, s.spec.key_fields, names, numbers,
                           s.spec.sort_order);
    s.db.open(db_file, std::ios::binary | std::ios::trunc);
    if (!s.db) throw std::runtime_error("cannot write " + db_file.string());
    // Reserves the header's place; its counts are still zero until Finish writes it again.
    s.db.write(s.header.data(), static_cast<std::streamsize>(s.header.size()));
}

ParadoxWriter::~ParadoxWriter() {
    try {
        Finish();
    } catch (...) {
        // A destructor must not throw; a test that cares calls Finish itself.
    }
}

void ParadoxWriter::Add(const std::vector<PxCell>& record) {
    State& s = *s_;
    // Fills the whole block first, so the room after its last record keeps the stale byte. Each
    // field is then written over its full width, so none of it shows inside a record.
    if (s.current.empty()) s.current.assign(s.BlockSize(), static_cast<char>(s.spec.stale_byte));
    char* out = s.current.data() + kBlockHeader + s.current_count * s.record_size;
    for (std::size_t i = 0; i < s.spec.fields.size(); ++i) {
        // Missing values at the end of a record become NULL, and values beyond the last field are
        // ignored.
        s.Encode(s.spec.fields[i], i < record.size() ? record[i] : PxCell::Null(), out);
        out += FieldBytes(s.spec.fields[i]);
    }
    ++s.records;
    // A full block is completed at once, so the next call finds either an empty block or one with
    // room.
    if (++s.current_count == s.per_block) s.CompleteBlock();
}

void ParadoxWriter::Finish() {
    State& s = *s_;
    if (s.finished) return;
    // Set before any work, so the destructor does not repeat a Finish that threw halfway.
    s.finished = true;
    // The partly filled block must join the chain first, because the final block numbers and links
    // below depend on the total.
    if (s.current_count > 0) s.CompleteBlock();
    if (s.spec.reverse_blocks) {
        s.WriteHeld();
    } else if (!s.pending.empty()) {
        s.WritePending(0);
    }
    s.WriteFreeBlocks();
    s.WriteHeader();
    // A table with blob fields has its .MB file even when every value fits its leader.
    for (const PxFieldSpec& f : s.spec.fields) {
        if (px::IsBlobCode(f.code)) s.OpenMb();
    }
    s.db.close();
    if (s.mb.is_open()) s.mb.close();
    // Checked after close, which flushes the buffer and reports its own failure. A stream's error
    // state persists, so an earlier failed write is caught here too.
    if (!s.db) throw std::runtime_error("cannot write " + s.db_path.string());
}

void WriteParadoxTable(const fs::path& db_file, const PxTableSpec& spec,
                       const std::vector<std::vector<PxCell>>& records) {
    ParadoxWriter writer(db_file, spec);
    for (const auto& r : records)
        writer.Add(r);
    // Called explicitly so that a write failure reaches the test; the destructor would swallow the
    // exception.
    writer.Finish();
}

void WriteParadoxIndex(const fs::path& file, const PxTableSpec& table, const PxIndexSpec& index) {
    // The index file's records: the index fields, the table's key fields not among them, and
    // the number of the data block that holds the record.
    PxTableSpec spec = table;
    // The copy keeps the table's version, code page, block size and name, and only the field list
    // is rebuilt.
    spec.fields.clear();
    std::vector<std::string> names;
    std::vector<int> numbers;
    auto add = [&](const PxFieldSpec& f, int number) {
        spec.fields.push_back(f);
        names.push_back(f.name);
        numbers.push_back(number);
    };
    for (int field : index.fields)
        add(table.fields[static_cast<std::size_t>(field - 1)], field);
    // Key fields not already indexed are appended with their position in the index as their
    // number, while the indexed fields keep their table numbers. For keys 1 and 2 and an index on
    // field 3, the fields are 3, 1, 2 and the block number, numbered 3, 2, 3, 4.
    for (int k = 1; k <= table.key_fields; ++k) {
        if (std::find(index.fields.begin(), index.fields.end(), k) == index.fields.end()) {
            add(table.fields[static_cast<std::size_t>(k - 1)],
                static_cast<int>(numbers.size()) + 1);
        }
    }
    add({"Blk Num", px::kShort, 2}, static_cast<int>(numbers.size()) + 1);
    std::size_t record_size = 0;
    for (const PxFieldSpec& f : spec.fields)
        record_size += FieldBytes(f);
    // A composite index's name follows the sort order and its zero; the spare byte in
    // HeaderBlock's length ends it.
    std::string tail =
        table.sort_order + std::string(1, '\0') + (index.composite ? index.name : "");
    std::uint8_t type =
        index.composite ? px::kCompositeIndexMaintained : px::kSecondaryIndexMaintained;
    // Every field but the closing block number counts as a key field.
    std::string h = HeaderBlock(spec, record_size, type, static_cast<int>(spec.fields.size()) - 1,
                                names, numbers, tail);
    // at() throws when the index lists no field.
    if (!index.composite) h[0x15] = static_cast<char>(index.fields.at(0));
    h[0x55] = static_cast<char>(index.flags);
    WriteFile(file, h);
}

void WriteParadoxValidity(const fs::path& file, const PxTableSpec& table,
                          const std::vector<PxCheckSpec>& checks,
                          const std::vector<PxRelationSpec>& relations) {
    // The file is a fixed head, the checks, the optional relations and a footer describing the
    // table's fields. Offsets in the head locate the last two parts, so each is filled in when its
    // position is known.
    std::string v(0x35, '\0');
    v[0x01] = 0x0B;
    v[0x02] = static_cast<char>(checks.size());
    for (const PxCheckSpec& c : checks) {
        std::string check(0x1C, '\0');
        check[0] = static_cast<char>(c.field);
        // The picture's length includes its closing zero, so a picture of three characters gives
        // 4.
        check[1] = static_cast<char>(c.picture.empty() ? 0 : c.picture.size() + 1);
        check[2] = c.required ? 1 : 0;
        // Paradox keeps workspace pointers where a check has a value; any nonzero word will do.
        if (!c.lookup_table.empty()) Put32(check, 0x04, 0x6B000005u);
        if (!c.minimum.empty()) Put32(check, 0x0C, 0x6B000003u);
        if (!c.maximum.empty()) Put32(check, 0x10, 0x6B000004u);
        if (!c.default_value.empty()) Put32(check, 0x14, 0x6B000001u);
        if (!c.picture.empty()) Put32(check, 0x18, 0x6B000002u);
        v += check;
        if (!c.lookup_table.empty()) {
            std::string lookup(0x50, '\0');
            std::memcpy(lookup.data(), c.lookup_table.data(),
                        std::min<std::size_t>(c.lookup_table.size(), 0x19));
            v += lookup;
        }
        // No lengths are kept for these three values, so each must have the field's full stored
        // width, as PxStoredValue returns it. Their order matches the flag words above.
        v += c.minimum + c.maximum + c.default_value;
        if (!c.picture.empty()) v += c.picture + std::string(1, '\0');
    }
    if (!relations.empty()) {
        // Taken before anything is appended, so it points at the relation count. It stays zero
        // when there are no relations.
        Put32(v, 0x0D, static_cast<std::uint32_t>(v.size()));
        std::string count(2, '\0');
        Put16(count, 0, static_cast<std::uint32_t>(relations.size()));
        v += count;
        for (const PxRelationSpec& r : relations) {
            std::string rule(0x1E0, '\0');
            std::memcpy(rule.data(), r.name.data(), std::min<std::size_t>(r.name.size(), 0x3F));
            std::memcpy(rule.data() + 0xD4, r.master.data(),
                        std::min<std::size_t>(r.master.size(), 0x71));
            Put32(rule, 0x19A, r.cascade_update ? 1 : 0);
            Put16(rule, 0x19E, static_cast<std::uint32_t>(r.fields.size()));
            // Each array has 16 two-byte slots: the first ends at 0x1C0, where the second begins,
            // and that ends at 0x1E0 with the record. Master fields not given default to 1, 2, 3
            // and so on.
            for (std::size_t i = 0; i < r.fields.size() && i < 16; ++i) {
                Put16(rule, 0x1A0 + 2 * i, static_cast<std::uint32_t>(r.fields[i]));
                Put16(rule, 0x1C0 + 2 * i,
                      static_cast<std::uint32_t>(i < r.master_fields.size() ? r.master_fields[i]
                                                                            : i + 1));
            }
            v += rule;
        }
    }
    std::size_t n = table.fields.size();
    // Holds the field count in a 6-byte head, then n numbers, n type and size pairs and a 79-byte
    // table name. With two fields these start at 6, 10 and 14, and the field names follow at 93.
    std::string footer(6 + 4 * n + 0x4F, '\0');
    Put16(footer, 0, static_cast<std::uint32_t>(n));
    for (std::size_t i = 0; i < n; ++i) {
        Put16(footer, 6 + 2 * i, static_cast<std::uint32_t>(i + 1));
        footer[6 + 2 * n + 2 * i] = static_cast<char>(table.fields[i].code);
        footer[6 + 2 * n + 2 * i + 1] = DeclaredSize(table.fields[i]);
    }
    std::memcpy(&footer[6 + 4 * n], table.table_name.data(),
                std::min<std::size_t>(table.table_name.size(), 0x4E));
    for (const PxFieldSpec& f : table.fields)
        footer += f.name + std::string(1, '\0');
    // The size of v is the footer's offset, so this must come after the last part is added and
    // before the footer is joined on.
    Put32(v, 0x09, static_cast<std::uint32_t>(v.size()));
    WriteFile(file, v + footer);
}

}  // namespace dorvask::testkit
