#pragma once
// The rows of one INSERT sent many to a round trip: the waiting rows go as one EXECUTE BLOCK
// whose parameters are the values of every row, one INSERT each, so a server over a network
// answers once for them all. The block stands or falls as a whole: when the server refuses
// it, its rows are sent again one by one through the one-row INSERT, in the same transaction,
// so that exactly the failing rows fail, each with its own reason, and every other row arrives
// once.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "dest/param_value.h"
#include "dest/query.h"
#include "dest/row_sink.h"

namespace dorvask::dest {

class BatchInsert : public RowSink {
  public:
    // `single` is the INSERT of one row, prepared, into `table` with `columns`, both written
    // as that statement writes them (quoted where they need it). At most `max_rows` rows go in
    // one round trip (fewer where the engine's limits or the rows' size say so); 1 sends every
    // row alone through `single`.
    BatchInsert(Query& single, std::string table, std::vector<std::string> columns, int max_rows);
    ~BatchInsert() override;
    BatchInsert(const BatchInsert&) = delete;
    BatchInsert& operator=(const BatchInsert&) = delete;

    // Rows per round trip.
    int Capacity() const override { return capacity_; }
    int Size() const override { return size_; }

    Param Params(int position) override;
    void Add() override;
    const std::vector<std::optional<std::string>>& Send() override;

    // The text of the block of `rows` rows.
    std::string BlockText(int rows) const;

  private:
    Query* Block(int rows);
    void SendOneByOne(int rows);

    Query& single_;
    std::string table_;
    std::vector<std::string> columns_;
    int width_ = 0;  // parameters a row
    int capacity_ = 1;
    int size_ = 0;
    bool blocks_refused_ = false;     // the server would not prepare a block: one by one
    std::vector<ParamValue> values_;  // the waiting rows' parameters, row after row
    std::vector<std::optional<std::string>> outcomes_;
    std::map<int, std::unique_ptr<Query>> blocks_;  // prepared blocks by their row count
    std::vector<int> recent_;                       // their row counts, last used last
};

}  // namespace dorvask::dest
