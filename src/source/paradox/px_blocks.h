#pragma once
// The record cursor of a Paradox data file: it walks the chain of data blocks from the
// header's first block, one block in memory at a time, and yields the live records of each
// block in order. Free blocks and the space after a block's last record are never read.

#include <cstdint>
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

  private:
    // Enters the chain at `number` and moves on to the first block that holds a record.
    void Enter(std::uint32_t number);
    std::size_t Load(std::uint32_t number);
    [[noreturn]] void Fail(const std::string& what) const;

    PxFile& file_;
    const PxHeader& header_;
    std::uint64_t blocks_in_file_ = 0;
    std::vector<unsigned char> block_;
    std::vector<bool> visited_;
    std::uint32_t next_block_ = 0;
    std::size_t records_ = 0;
    std::size_t index_ = 0;
    const unsigned char* record_ = nullptr;
    bool eof_ = true;
};

}  // namespace dorvask::source::paradox
