#pragma once
// The way rows reach a destination table, one interface for every kind: the copy sets a row's
// parameters, adds it, sends the waiting rows when the sink is full (and before each commit),
// and learns for each sent row whether it arrived or why not. Every kind gives the same
// answer a row sent alone would get, so the report never depends on the kind:
//   - BatchInsert: a row at a time, or many rows to one EXECUTE BLOCK for a server;
//   - ExternalFileLoad: an embedded engine reading the rows from a file of its own format.

#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "dest/param_value.h"
#include "dest/query.h"

namespace dorvask::dest {

class RowSink {
  public:
    virtual ~RowSink() = default;

    // Rows sent together at most.
    virtual int Capacity() const = 0;
    // Rows waiting to be sent.
    virtual int Size() const = 0;
    bool Full() const { return Size() >= Capacity(); }

    // Parameter `position` of the next row; raises as the one-row statement's Params does.
    virtual Param Params(int position) = 0;
    // The next row, its parameters set, waits to be sent.
    virtual void Add() = 0;
    // Sends the waiting rows. The outcome of each, in order: nothing when it was inserted,
    // else why not. Raises the error of a connection or database that failed.
    virtual const std::vector<std::optional<std::string>>& Send() = 0;
    // Starts sending the waiting rows and returns; Collect gives their outcomes as Send would.
    // A sink that can sends them while the next rows are set and added; the others send them
    // at once. Rows added meanwhile wait for the next start. With `then_commit` (where
    // CommitsAhead) the rows' transaction is committed after them and started again, as part
    // of the same work: Collect raises what the commit raised.
    virtual void Start(bool then_commit) {
        if (then_commit) throw std::logic_error("this kind of sink does not commit");
        started_ = Send();
    }
    virtual bool CommitsAhead() const { return false; }
    // The outcomes of the rows the last Start sent, once they are sent; raises as Send does.
    // Nothing when none were started.
    virtual std::vector<std::optional<std::string>> Collect() {
        return std::exchange(started_, {});
    }
    // Why rows went one by one that the sink would have sent together (its way was refused);
    // empty when none did. Their outcomes are right either way: only the speed is lost.
    virtual std::string Fallback() const { return {}; }
    // Ends what the sink keeps in the database, once the rows' transaction has ended
    // (committed or rolled back). Raises DatabaseError; the destructor does it quietly.
    virtual void Finish() {}

  protected:
    std::vector<std::optional<std::string>> started_;
    static Param ParamAt(std::vector<ParamValue>& values, int position) {
        return Param(values, position);
    }
};

}  // namespace dorvask::dest
