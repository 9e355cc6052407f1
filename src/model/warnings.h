#pragma once
// What the migration noticed about a table and a person must be told: a cut block chain, an
// index file left out, a missing memo file, a code page that looks wrong, a field left out
// of the table. Warnings are collected per source table while the structure is read and the
// records are copied, and shown together: in the run's summary, in the wizard's report and
// in `describe --json`.

#include <string>
#include <vector>

namespace dorvask {

struct Warning {
    std::string table;  // the source table's name as listed (UTF-8); empty for the whole run
    std::string text;   // UTF-8, one line, naming the file or field concerned
    // True when the warning means data that does not arrive as it is in the source (records
    // not read, values lost or altered); such a warning makes the run's exit status 1.
    bool data_loss = false;
};

class WarningList {
  public:
    // Adds a warning once: the same table and text again changes nothing but the loss flag.
    void Add(Warning warning);
    void Add(const std::string& table, const std::string& text, bool data_loss = false) {
        Add(Warning{table, text, data_loss});
    }
    void Clear() { items_.clear(); }
    // Forgets the warnings of one table (before it is read again).
    void ClearTable(const std::string& table);

    const std::vector<Warning>& All() const { return items_; }
    std::vector<Warning> For(const std::string& table) const;
    bool Empty() const { return items_.empty(); }
    bool AnyDataLoss() const;

  private:
    std::vector<Warning> items_;
};

}  // namespace dorvask
