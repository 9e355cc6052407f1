#pragma once
// The structure lists. Add copies the given record and returns its position; access by
// position yields the stored record for in-place change; a bad position raises
// "List index out of bounds (%d)".

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "model/records.h"

namespace dorvask {

class ListIndexError : public std::out_of_range {
  public:
    explicit ListIndexError(std::int64_t position)
        : std::out_of_range("List index out of bounds (" + std::to_string(position) + ")") {}
};

template <typename Record>
class DataList {
  public:
    DataList() = default;

    // Appends a copy of the record; returns its position.
    std::int32_t Add(const Record& record) {
        records_.push_back(record);
        return static_cast<std::int32_t>(records_.size() - 1);
    }

    Record& operator[](std::int64_t position) { return records_[Checked(position)]; }
    const Record& operator[](std::int64_t position) const { return records_[Checked(position)]; }

    std::int32_t Count() const { return static_cast<std::int32_t>(records_.size()); }
    bool Contains(std::int64_t position) const { return position >= 0 && position < Count(); }

    // Frees every record; the count becomes 0.
    void Clear() { records_.clear(); }

    // Removes the record at the position; later records move one position down.
    void Delete(std::int64_t position) {
        records_.erase(records_.begin() + static_cast<std::ptrdiff_t>(Checked(position)));
    }

    auto begin() { return records_.begin(); }
    auto end() { return records_.end(); }
    auto begin() const { return records_.begin(); }
    auto end() const { return records_.end(); }

  private:
    std::size_t Checked(std::int64_t position) const {
        if (position < 0 || position >= Count()) throw ListIndexError(position);
        return static_cast<std::size_t>(position);
    }

    std::vector<Record> records_;
};

using TTableDataList = DataList<TTableData>;
using TFieldDataList = DataList<TFieldData>;
using TIndexDataList = DataList<TIndexData>;
using TDomainDataList = DataList<TDomainData>;
using TRelationDataList = DataList<TRelationData>;

}  // namespace dorvask
