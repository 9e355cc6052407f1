#include "source/paradox/px_blocks.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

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

void BlockCursor::Note(const std::string& what) {
    problem_ += (problem_.empty() ? "" : "; ") + what;
}

void BlockCursor::Walk() {
    if (header_.first_block == 0 && header_.record_count == 0) return;
    std::vector<bool> visited(static_cast<std::size_t>(blocks_in_file_) + 1, false);
    bool broken = header_.first_block == 0;
    if (broken) Note("the header names no data block");
    std::uint32_t number = header_.first_block;
    // Every block is entered at most once, so the walk ends even when the chain loops.
    while (number != 0) {
        if (number > blocks_in_file_) {
            Note("the block chain leads to block " + std::to_string(number) +
                 " but the file holds " + std::to_string(blocks_in_file_) + " blocks");
            broken = true;
            break;
        }
        if (visited[number]) {
            Note("the block chain loops back to block " + std::to_string(number));
            broken = true;
            break;
        }
        visited[number] = true;
        BlockHead head = Load(number, true);
        if (head.records > 0 && !head.skipped) {
            chain_.push_back(
                {static_cast<std::uint16_t>(number), static_cast<std::uint16_t>(head.records)});
            records_in_chain_ += static_cast<std::int64_t>(head.records);
        }
        if (!head.fault.empty()) {
            // A block whose header is wrong may point anywhere: the chain is not followed on.
            Note(head.fault);
            lost_ = lost_ || head.skipped;
            broken = true;
            break;
        }
        number = head.next;
    }
    if (!broken) return;
    bool met = false;
    std::vector<ChainBlock> tail = WalkBack(visited, met);
    for (const ChainBlock& b : tail) {
        chain_.push_back(b);
        records_in_chain_ += b.records;
    }
    if (!tail.empty()) {
        Note(std::to_string(tail.size()) + (tail.size() == 1 ? " block was" : " blocks were") +
             " read from the chain's end backwards");
    }
    lost_ = lost_ || !met;
}

std::vector<BlockCursor::ChainBlock> BlockCursor::WalkBack(std::vector<bool>& visited, bool& met) {
    std::vector<ChainBlock> found;
    std::uint32_t number = header_.last_block;
    std::uint32_t after = 0;  // the block whose link led here; 0: the chain's end
    while (true) {
        if (number == 0) {
            // Back at a start of a chain. Only the header's first block starts this one: blocks
            // that lead back to another start are not of it.
            met = after != 0 && (header_.first_block == 0 || after == header_.first_block);
            if (!met) found.clear();
            break;
        }
        if (number > blocks_in_file_) break;
        if (visited[number]) {
            met = true;
            break;
        }
        BlockHead head = Load(number, true);
        // A block of the chain names the one after it; one that does not is not of the chain
        // (a free block, a stale link), and nothing is read from it or past it.
        if (head.next != after) break;
        visited[number] = true;
        if (!head.fault.empty()) Note(head.fault);
        if (head.skipped) {
            lost_ = true;
            break;
        }
        if (head.records > 0) {
            found.push_back(
                {static_cast<std::uint16_t>(number), static_cast<std::uint16_t>(head.records)});
        }
        after = number;
        number = head.prev;
    }
    return {found.rbegin(), found.rend()};
}

void BlockCursor::First() {
    Enter(begin_);
}

std::int64_t BlockCursor::Restrict(std::size_t part, std::size_t parts) {
    if (parts == 0 || part >= parts) throw std::logic_error("no such part of the records");
    // The run of a part begins at the first block whose records begin at or after its share.
    auto position_of = [&](std::size_t share, std::int64_t& before) {
        const std::int64_t wanted =
            records_in_chain_ * static_cast<std::int64_t>(share) / static_cast<std::int64_t>(parts);
        before = 0;
        std::size_t at = 0;
        while (at < chain_.size() && before < wanted)
            before += chain_[at++].records;
        return at;
    };
    std::int64_t before = 0, ignored = 0;
    begin_ = position_of(part, before);
    end_ = part + 1 == parts ? SIZE_MAX : position_of(part + 1, ignored);
    return before;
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
    if (position >= chain_.size() || position >= end_) {
        eof_ = true;
        record_ = nullptr;
        records_ = 0;
        return;
    }
    eof_ = false;
    Load(chain_[position].number, false);  // the walk has judged its header
    records_ = chain_[position].records;
    index_ = 0;
    record_ = block_.data() + kBlockHeader;
}

BlockCursor::BlockHead BlockCursor::Load(std::uint32_t number, bool header_only) {
    BlockHead head;
    std::uint64_t offset = header_.header_size + std::uint64_t{number - 1} * header_.block_size;
    std::size_t available = static_cast<std::size_t>(
        std::min<std::uint64_t>(header_.block_size, file_.Size() - offset));
    const std::string cut =
        "block " + std::to_string(number) + " is cut short by the end of the file";
    if (available < kBlockHeader) {
        head.fault = cut;
        return head;
    }
    // The cipher works on whole blocks; a plain block needs only its header for the walk.
    std::size_t wanted = header_only && header_.encryption == 0 ? kBlockHeader : available;
    file_.ReadAt(offset, wanted, block_.data());
    std::fill(block_.begin() + static_cast<std::ptrdiff_t>(wanted), block_.end(), 0);
    if (header_.encryption != 0) {
        DecryptDataBlock(block_.data(), block_.size(), header_.encryption, number);
    }
    head.next = U16(block_.data());
    head.prev = U16(block_.data() + 2);
    // The block keeps the offset of its last record; negative for an empty block.
    int last = S16(block_.data() + 4);
    if (last < 0) return head;
    std::size_t count = static_cast<std::size_t>(last) / header_.record_size + 1;
    if (kBlockHeader + count * header_.record_size > block_.size()) {
        head.fault = "block " + std::to_string(number) + " claims " + std::to_string(count) +
                     " records, more than it can hold, and is skipped";
        head.skipped = true;
        return head;
    }
    std::size_t whole = (available - kBlockHeader) / header_.record_size;
    head.records = std::min(count, whole);
    if (count > whole) head.fault = cut;
    return head;
}

}  // namespace dorvask::source::paradox
