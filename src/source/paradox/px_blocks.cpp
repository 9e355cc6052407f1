#include "source/paradox/px_blocks.h"

#include <algorithm>

#include "source/engine.h"
#include "source/paradox/px_crypt.h"
#include "source/paradox/px_format.h"

namespace dorvask::source::paradox {

namespace {
constexpr std::size_t kBlockHeader = 6;  // next block, previous block, last record offset
}

BlockCursor::BlockCursor(PxFile& file, const PxHeader& header)
    : file_(file), header_(header), block_(header.block_size) {
    blocks_in_file_ = (file.Size() - header.header_size) / header.block_size;
    if (header.record_count > 0 && header.first_block == 0) {
        Fail("the header counts " + std::to_string(header.record_count) +
             " records but names no data block");
    }
}

void BlockCursor::Fail(const std::string& what) const {
    throw SourceError("Paradox table " + file_.Name() + ": " + what);
}

void BlockCursor::First() {
    // Block numbers are 16-bit, whatever the file's length.
    visited_.assign(static_cast<std::size_t>(std::min<std::uint64_t>(blocks_in_file_, 0xFFFF)) + 1,
                    false);
    eof_ = false;
    Enter(header_.first_block);
}

void BlockCursor::Next() {
    if (eof_) return;
    if (++index_ < records_) {
        record_ += header_.record_size;
        return;
    }
    Enter(next_block_);
}

void BlockCursor::Enter(std::uint32_t number) {
    // Every block is entered at most once, so the walk ends even when the chain loops.
    while (number != 0) {
        if (number > blocks_in_file_) {
            Fail("the block chain leads to block " + std::to_string(number) +
                 " but the file holds " + std::to_string(blocks_in_file_) + " blocks");
        }
        if (visited_[number]) Fail("the block chain loops back to block " + std::to_string(number));
        visited_[number] = true;
        records_ = Load(number);
        if (records_ > 0) {
            index_ = 0;
            record_ = block_.data() + kBlockHeader;
            return;
        }
        number = next_block_;
    }
    eof_ = true;
    record_ = nullptr;
    records_ = 0;
}

std::size_t BlockCursor::Load(std::uint32_t number) {
    std::uint64_t offset = header_.header_size + std::uint64_t{number - 1} * header_.block_size;
    file_.ReadAt(offset, block_.size(), block_.data());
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
    return count;
}

}  // namespace dorvask::source::paradox
