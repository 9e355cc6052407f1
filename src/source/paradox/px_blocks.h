#pragma once
// The record cursor of a Paradox data file. On opening it walks the chain of data blocks from
// the header's first block, reading only each block's header, and keeps the blocks that hold
// records; the cursor then yields their live records in chain order, one block in memory at a
// time. Free blocks and the space after a block's last record are never read.
//
// Real files disagree with their headers: a chain that leads past the end of the file, a
// chain that loops, a block whose record count it cannot hold, a last block the file holds
// only in part. The walk takes every record that is really in the file, once, and tells what
// it could not follow. Where the chain breaks, the rest of it is found from the other end:
// each block also names the block before it, so the walk goes back from the header's last
// block for as long as those links agree with each other, which keeps it off free blocks.

#include <cstdint>
#include <string>
#include <vector>

#include "source/paradox/px_files.h"
#include "source/paradox/px_header.h"

namespace dorvask::source::paradox {

class BlockCursor {
  public:
    BlockCursor(PxFile& file, const PxHeader& header);

    void First();
    void Next();
    bool Eof() const { return eof_; }
    // From the next First on, the cursor goes over the `part`-th of `parts` runs of whole
    // blocks of the chain, of about equal records. Returns the records of the chain before it.
    std::int64_t Restrict(std::size_t part, std::size_t parts);
    // The current record (header.record_size bytes); valid until the cursor moves.
    const unsigned char* Record() const { return record_; }

    // The records the chain holds, as the walk counted them.
    std::int64_t RecordsInChain() const { return records_in_chain_; }
    // What the walk could not follow, and how it went on; empty when the chain was whole.
    const std::string& ChainProblem() const { return problem_; }
    // Whether records of the chain may be missing: a block was skipped, or a part of the chain
    // between a break and what was found from its end was never reached.
    bool ChainLost() const { return lost_; }

  private:
    struct ChainBlock {
        std::uint16_t number;
        std::uint16_t records;
    };
    // A block's header as the walk sees it.
    struct BlockHead {
        std::size_t records = 0;  // whole records the file holds of it
        std::uint16_t next = 0;
        std::uint16_t prev = 0;
        std::string fault;     // why its records, or the blocks after it, cannot be read
        bool skipped = false;  // its records are not read
    };
    void Walk();
    // Follows the chain backwards from the header's last block to the blocks the walk
    // forwards did not reach; returns them in chain order.
    std::vector<ChainBlock> WalkBack(std::vector<bool>& visited, bool& met);
    void Note(const std::string& what);
    // Reads the block into block_ (zero-filled past the end of the file).
    BlockHead Load(std::uint32_t number, bool header_only);
    void Enter(std::size_t position);

    PxFile& file_;
    const PxHeader& header_;
    std::uint64_t blocks_in_file_ = 0;
    std::vector<ChainBlock> chain_;
    std::int64_t records_in_chain_ = 0;
    std::string problem_;
    bool lost_ = false;
    std::vector<unsigned char> block_;
    std::size_t position_ = 0;                // in chain_
    std::size_t begin_ = 0, end_ = SIZE_MAX;  // the positions of chain_ First and Next go over
    std::size_t records_ = 0;
    std::size_t index_ = 0;
    const unsigned char* record_ = nullptr;
    bool eof_ = true;
};

}  // namespace dorvask::source::paradox
