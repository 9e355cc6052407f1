#include "dest/batch_insert.h"

#include <algorithm>
#include <span>

#include "dest/database_error.h"
#include "dest/input_message.h"

namespace dorvask::dest {

namespace {

// Every INSERT of a block names its table once, and a statement names at most 256.
constexpr int kMaxBlockRows = 250;
// Preparing a block takes time that grows with the square of its parameters: about 0.1 s for
// 2,000 and over a second for 8,000 (the server's own limit is 32,767).
constexpr int kMaxBlockParams = 2000;
// The input message of a block at its largest, every text as long as its column allows and
// every blob value as long as goes as a string.
constexpr unsigned kBlockMessageBytes = 2u << 20;
// Blob values up to this size travel inside a block's message; longer ones as blobs.
constexpr unsigned kBlockInlineBlob = 4096;
// Prepared blocks kept: the full one, the first and last of a commit interval, the table's end.
constexpr std::size_t kKeptBlocks = 4;

}  // namespace

BatchInsert::BatchInsert(Query& single, std::string table, std::vector<std::string> columns,
                         int max_rows)
    : single_(single), table_(std::move(table)), columns_(std::move(columns)) {
    width_ = single_.ParamCount();
    int rows = std::clamp(max_rows, 1, kMaxBlockRows);
    if (width_ > 0 && static_cast<std::size_t>(width_) == columns_.size()) {
        rows = std::min(rows, std::max(1, kMaxBlockParams / width_));
        const unsigned row_bytes =
            single_.DeclaredMessageLength() +
            static_cast<unsigned>(single_.DeclaredBlobCount()) * kBlockInlineBlob;
        rows = std::min(
            rows, static_cast<int>(std::max(1u, kBlockMessageBytes / std::max(1u, row_bytes))));
    } else {
        rows = 1;  // nothing a block could say better than the one-row statement
    }
    capacity_ = rows;
    values_.assign(static_cast<std::size_t>(capacity_) * static_cast<std::size_t>(width_),
                   ParamValue{});
    outcomes_.reserve(static_cast<std::size_t>(capacity_));
}

BatchInsert::~BatchInsert() = default;

Param BatchInsert::Params(int position) {
    if (position < 0 || position >= width_) throw ParamBeyond(position, width_);
    if (Full()) throw DatabaseError("The batch of rows is full: send it first");
    return ParamAt(values_, size_ * width_ + position);
}

void BatchInsert::Add() {
    if (Full()) throw DatabaseError("The batch of rows is full: send it first");
    ++size_;
}

std::string BatchInsert::BlockText(int rows) const {
    std::string text = "EXECUTE BLOCK (";
    std::string column_list;
    for (std::size_t c = 0; c < columns_.size(); ++c)
        column_list += (c == 0 ? "" : ", ") + columns_[c];
    std::string body;
    for (int r = 0; r < rows; ++r) {
        body += "  INSERT INTO " + table_ + " (" + column_list + ") VALUES (";
        for (std::size_t c = 0; c < columns_.size(); ++c) {
            const std::string name = "P" + std::to_string(r) + "_" + std::to_string(c);
            text += (r == 0 && c == 0 ? "\r\n  " : ",\r\n  ") + name + " TYPE OF COLUMN " + table_ +
                    "." + columns_[c] + " = ?";
            body += (c == 0 ? ":" : ", :") + name;
        }
        body += ");\r\n";
    }
    return text + ")\r\nAS\r\nBEGIN\r\n" + body + "END";
}

Query* BatchInsert::Block(int rows) {
    std::erase(recent_, rows);
    recent_.push_back(rows);
    auto found = blocks_.find(rows);
    if (found != blocks_.end()) return found->second.get();
    if (recent_.size() > kKeptBlocks) {
        blocks_.erase(recent_.front());
        recent_.erase(recent_.begin());
    }
    auto block = std::make_unique<Query>(*single_.database_, *single_.transaction_);
    block->ParamCheck = false;  // its ":P0_0" are the block's own variables
    block->InlineBlobsUpTo(kBlockInlineBlob);
    block->SetText(BlockText(rows));
    block->Prepare();
    return blocks_.emplace(rows, std::move(block)).first->second.get();
}

const std::vector<std::optional<std::string>>& BatchInsert::Send() {
    const int rows = size_;
    size_ = 0;
    outcomes_.assign(static_cast<std::size_t>(rows), std::nullopt);
    if (rows == 0) return outcomes_;
    if (rows > 1 && !blocks_refused_) {
        Query* block = nullptr;
        try {
            block = Block(rows);
        } catch (const DatabaseError& e) {
            if (e.Fatal()) throw;
            blocks_refused_ = true;
        }
        if (block != nullptr) {
            try {
                block->Execute(std::span<const ParamValue>(
                    values_.data(),
                    static_cast<std::size_t>(rows) * static_cast<std::size_t>(width_)));
                return outcomes_;
            } catch (const DatabaseError& e) {
                if (e.Fatal()) throw;
                // Nothing of the block stays: its rows go again one by one.
            }
        }
    }
    SendOneByOne(rows);
    return outcomes_;
}

void BatchInsert::SendOneByOne(int rows) {
    for (int r = 0; r < rows; ++r) {
        try {
            single_.Execute(std::span<const ParamValue>(
                values_.data() + static_cast<std::size_t>(r) * static_cast<std::size_t>(width_),
                static_cast<std::size_t>(width_)));
        } catch (const DatabaseError& e) {
            if (e.Fatal()) throw;
            outcomes_[static_cast<std::size_t>(r)] = e.what();
        } catch (const std::exception& e) {
            outcomes_[static_cast<std::size_t>(r)] = e.what();
        }
    }
}

}  // namespace dorvask::dest
