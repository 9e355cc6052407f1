#pragma once
// Rows into an embedded database at the engine's own speed: the waiting rows are written into
// a file in the engine's external record format, in the program's private folder, and one
// INSERT INTO ... SELECT reads them through an external table declared over that file. Every
// value travels in the type the one-row INSERT would send it in, so the engine converts it as
// it converts a parameter, and a NULL travels as an indicator field beside it.
//
// A run of rows the engine refuses is sent again one by one through the one-row INSERT, in
// the same transaction, so exactly the failing rows fail, each with its own reason. A row an
// external file cannot carry (a blob longer than the in-line limit, a text longer than a
// string) goes alone in its place among the others, so the rows reach the table in their
// order. Each file is emptied after its load and removed with its table at Finish.

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dest/background_job.h"
#include "dest/external_record.h"
#include "dest/row_sink.h"

namespace dorvask::dest {

class Transaction;

class ExternalFileLoad : public RowSink {
  public:
    // `single` is the INSERT of one row, prepared, into `table` with `columns`, both written
    // as that statement writes them (quoted where they need it). At most `max_rows` rows go in
    // one load. Without the private folder every row goes alone.
    ExternalFileLoad(Query& single, std::string table, std::vector<std::string> columns,
                     int max_rows);
    ~ExternalFileLoad() override;
    ExternalFileLoad(const ExternalFileLoad&) = delete;
    ExternalFileLoad& operator=(const ExternalFileLoad&) = delete;

    int Capacity() const override { return capacity_; }
    int Size() const override { return size_; }
    Param Params(int position) override;
    void Add() override;
    // The waiting rows go to the engine on a thread of their own while the next are set.
    void Start(bool then_commit) override;
    bool CommitsAhead() const override { return true; }
    std::vector<std::optional<std::string>> Collect() override;
    const std::vector<std::optional<std::string>>& Send() override;
    // Drops the external tables and removes their files; the rows' transaction must have
    // ended.
    void Finish() override;

    // False once the engine would not load a file (no folder, not allowed, refused while
    // every row went in alone): the rows go one by one from then on.
    bool Loading() const { return loading_; }
    std::string Fallback() const override { return fallback_; }
    // Rows the files carried, for the benchmark and the tests.
    std::int64_t RowsLoaded() const { return rows_loaded_; }

    // Text and blob values up to this many bytes travel in the file; longer ones alone.
    static constexpr unsigned kInlineBytes = 1024;

  private:
    struct Slot;
    struct Column;
    struct Loader;
    class Segment;

    void SendRows(int rows);
    void Prepare(int rows);
    void LoadSegment(const Segment& segment);
    Loader* LoaderFor(const Segment& segment);
    ExternalField FieldOf(const Column& column, std::size_t position);
    void Insert(Loader& loader, const Segment& segment);
    void WriteFile(const Loader& loader, const Segment& segment);
    void SendAlone(int row);
    void StopLoading(const std::string& why);
    void DropLeftovers();
    const std::pair<std::string, unsigned>& Charset(unsigned id);
    void Ddl(const std::string& statement);

    Query& single_;
    std::string table_;
    std::vector<std::string> columns_;
    int width_ = 0;
    int capacity_ = 1;
    int size_ = 0;
    bool loading_ = true;
    std::string fallback_;  // why the loads stopped
    std::int64_t rows_loaded_ = 0;
    std::int64_t serial_ = 0;             // of the last load
    std::vector<ParamValue> filling_;     // the waiting rows' parameters, row after row
    std::vector<ParamValue> values_;      // those of the rows on their way, likewise
    std::vector<std::string> converted_;  // texts sent in another code page, by value
    std::vector<Slot> slots_;             // how each waiting value travels
    std::vector<char> alone_;             // per waiting row: goes alone
    std::vector<std::optional<std::string>> outcomes_;
    std::vector<std::unique_ptr<Loader>> loaders_;  // external tables by their fields
    std::map<unsigned, std::pair<std::string, unsigned>> charsets_;  // name, bytes a character
    std::unique_ptr<Transaction> ddl_;
    std::unique_ptr<Query> savepoint_;   // marks where a load began, to undo one read wrong
    std::vector<unsigned char> buffer_;  // records on their way into a file
    std::vector<std::optional<std::string>> sent_;  // what Send gives
    // The rows on their way: from Start to Collect they and everything above but `filling_`
    // and `size_` belong to it.
    BackgroundJob job_;
};

}  // namespace dorvask::dest
