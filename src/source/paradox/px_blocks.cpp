#include "source/paradox/px_blocks.h"

#include <algorithm>
#include <cstring>

#include "source/engine.h"
#include "source/paradox/px_crypt.h"
#include "source/paradox/px_format.h"

namespace dorvask::source::paradox {

namespace {
constexpr std::size_t kBlockHeader = 6;  // next block, previous block, last record offset
// Block numbers are 16-bit, whatever the file's length.
constexpr std::uint64_t kMaxBlocks = 0xFFFF;
}  // namespace

BlockCursor::BlockCursor(PxFile& file, const PxHeader& header)
    : file_(file), header_(header), block_(header.block_size) {
    // A last block the file holds only in part still counts: its whole records are read.
    std::uint64_t data = file.Size() - header.header_size;
    blocks_in_file_ = std::min((data + header.block_size - 1) / header.block_size, kMaxBlocks);
    Walk();
}

void BlockCursor::Fail(const std::string& what) const {
    throw SourceError("Paradox table " + file_.Name() + ": " + what);
}

void BlockCursor::Walk() {
    if (header_.first_block == 0) {
        if (header_.record_count > 0) problem_ = "the header names no data block";
        return;
    }
    std::vector<bool> visited(static_cast<std::size_t>(blocks_in_file_) + 1, false);
    std::uint32_t number = header_.first_block;
    // Every block is entered at most once, so the walk ends even when the chain loops.
    while (number != 0) {
        if (number > blocks_in_file_) {
            problem_ = "the block chain leads to block " + std::to_string(number) +
                       " but the file holds " + std::to_string(blocks_in_file_) + " blocks";
            return;
        }
        if (visited[number]) {
            problem_ = "the block chain loops back to block " + std::to_string(number);
            return;
        }
        visited[number] = true;
        std::size_t records = Load(number, true);
        if (records > 0) {
            chain_.push_back(
                {static_cast<std::uint16_t>(number), static_cast<std::uint16_t>(records)});
            records_in_chain_ += static_cast<std::int64_t>(records);
        }
        number = next_block_;
    }
}

void BlockCursor::First() {
    Enter(0);
}

void BlockCursor::Next() {
    if (eof_) return;
    if (++index_ < records_) {
        record_ += header_.record_size;
        return;
    }
    Enter(position_ + 1);
}

void BlockCursor::Enter(std::size_t position) {
    position_ = position;
    if (position >= chain_.size()) {
        eof_ = true;
        record_ = nullptr;
        records_ = 0;
        return;
    }
    eof_ = false;
    Load(chain_[position].number, false);
    records_ = chain_[position].records;
    index_ = 0;
    record_ = block_.data() + kBlockHeader;
}

std::size_t BlockCursor::Load(std::uint32_t number, bool header_only) {
    std::uint64_t offset = header_.header_size + std::uint64_t{number - 1} * header_.block_size;
    std::size_t available = static_cast<std::size_t>(
        std::min<std::uint64_t>(header_.block_size, file_.Size() - offset));
    if (available < kBlockHeader) {
        problem_ = "block " + std::to_string(number) + " is cut short by the end of the file";
        next_block_ = 0;
        return 0;
    }
    // The cipher works on whole blocks; a plain block needs only its header for the walk.
    std::size_t wanted = header_only && header_.encryption == 0 ? kBlockHeader : available;
    file_.ReadAt(offset, wanted, block_.data());
    std::fill(block_.begin() + static_cast<std::ptrdiff_t>(wanted), block_.end(), 0);
    if (header_.encryption != 0) {
        DecryptDataBlock(block_.data(), block_.size(), header_.encryption, number);
    }
    next_block_ = U16(block_.data());
    // The block keeps the offset of its last record; negative for an empty block.
    int last = S16(block_.data() + 4);
    if (last < 0) return 0;
    std::size_t count = static_cast<std::size_t>(last) / header_.record_size + 1;
    if (kBlockHeader + count * header_.record_size > block_.size()) {
        Fail("block " + std::to_string(number) + " claims " + std::to_string(count) +
             " records, more than it can hold");
    }
    std::size_t whole = (available - kBlockHeader) / header_.record_size;
    if (count > whole) {
        problem_ = "block " + std::to_string(number) + " is cut short by the end of the file";
        next_block_ = 0;
        return whole;
    }
    return count;
}

}  // namespace dorvask::source::paradox
