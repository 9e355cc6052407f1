#pragma once
// A list of positions in the field list, kept by an index (its key fields) or a domain (its
// member fields). Its text form writes each position in decimal followed by CR LF.
//
// Capacity policy: the list keeps every position it is given. A fixed text capacity would
// have to drop members of a domain shared by many fields (or of a wide index), and a cut
// entry could be read back as another position. Nothing outside the program stores this
// list, so the larger capacity changes no file format.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace dorvask {

class PositionList {
  public:
    PositionList() = default;

    void Add(std::int32_t position) { positions_.push_back(position); }
    void Clear() { positions_.clear(); }
    bool empty() const { return positions_.empty(); }
    std::size_t size() const { return positions_.size(); }
    const std::vector<std::int32_t>& Positions() const { return positions_; }
    auto begin() const { return positions_.begin(); }
    auto end() const { return positions_.end(); }

    // Each position in decimal followed by CR LF.
    std::string Text() const;
    // Reads the text form: lines split at CR LF or LF; a line that is not a whole number is
    // skipped rather than taken as another position.
    static PositionList FromText(std::string_view text);

    friend bool operator==(const PositionList&, const PositionList&) = default;

  private:
    std::vector<std::int32_t> positions_;
};

}  // namespace dorvask
