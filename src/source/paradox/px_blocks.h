#pragma once
// The record cursor of a Paradox data file. On opening it walks the chain of data blocks from
// the header's first block, reading only each block's header, and keeps the blocks that hold
// records; the cursor then yields their live records in chain order, one block in memory at a
// time. Free blocks and the space after a block's last record are never read.
//
// Real files disagree with their headers: a chain that leads past the end of the file, a
// chain that loops, a last block the file holds only in part. The walk takes every record
// that is really in the file, once, and tells what it could not follow.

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
    // The current record (header.record_size bytes); valid until the cursor moves.
    const unsigned char* Record() const { return record_; }

    // The records the chain holds, as the walk counted them.
    std::int64_t RecordsInChain() const { return records_in_chain_; }
    // Why the walk ended before the chain did; empty when it followed the chain to its end.
    const std::string& ChainProblem() const { return problem_; }

  private:
    struct ChainBlock {
        std::uint16_t number;
        std::uint16_t records;
    };
    void Walk();
    // Reads the block into block_ (zero-filled past the end of the file) and returns the
    // number of its records that the file holds whole.
    std::size_t Load(std::uint32_t number, bool header_only);
    void Enter(std::size_t position);
    [[noreturn]] void Fail(const std::string& what) const;

    PxFile& file_;
    const PxHeader& header_;
    std::uint64_t blocks_in_file_ = 0;
    std::vector<ChainBlock> chain_;
    std::int64_t records_in_chain_ = 0;
    std::string problem_;
    std::vector<unsigned char> block_;
    std::uint32_t next_block_ = 0;
    std::size_t position_ = 0;  // in chain_
    std::size_t records_ = 0;
    std::size_t index_ = 0;
    const unsigned char* record_ = nullptr;
    bool eof_ = true;
};

}  // namespace dorvask::source::paradox
