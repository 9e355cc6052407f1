/*
 * Turns typed text into numbers and lines, and stores grid text by row and column. Grid keeps each
 * stored row as wide as the column count, so Cell checks columns against that count alone. Stored
 * rows are only ever added and may outnumber the row count.
 */
#include "controls/controls.h"

#include <charconv>
#include <stdexcept>

namespace dorvask {

int SpinEdit::Value() const {
    int value = 0;
    auto [p, ec] = std::from_chars(Text.data(), Text.data() + Text.size(), value);
    // The whole text must parse: "12a", " 5" and a number too large for int read as 1.
    if (ec != std::errc() || p != Text.data() + Text.size() || Text.empty()) return 1;
    return value;
}

std::string Memo::Text() const {
    std::string out;
    for (std::size_t i = 0; i < Lines.size(); ++i) {
        if (i) out += "\r\n";
        out += Lines[i];
    }
    return out;
}

void Memo::SetText(const std::string& text) {
    Lines.clear();
    std::size_t start = 0;
    while (true) {
        std::size_t eol = text.find('\n', start);
        std::string line =
            text.substr(start, eol == std::string::npos ? std::string::npos : eol - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (eol == std::string::npos) {
            // Text ending in a line break adds no empty last line: "a\r\nb\r\n" gives two lines.
            if (!line.empty()) Lines.push_back(line);
            break;
        }
        Lines.push_back(line);
        start = eol + 1;
    }
}

void Grid::SetColCount(int n) {
    col_count_ = n < 0 ? 0 : n;
    // Narrowing discards the text of the cut columns.
    for (auto& row : cells_)
        row.resize(static_cast<std::size_t>(col_count_));
}

void Grid::SetRowCount(int n) {
    row_count_ = n < 0 ? 0 : n;
    // A lower count keeps the stored rows, so raising it again brings their text back.
    if (static_cast<int>(cells_.size()) < row_count_) {
        cells_.resize(static_cast<std::size_t>(row_count_),
                      std::vector<std::string>(static_cast<std::size_t>(col_count_)));
    }
}

void Grid::SetHeaders(std::initializer_list<const char*> headers) {
    int col = 0;
    for (const char* h : headers)
        SetCell(col++, 0, h);
}

const std::string& Grid::Cell(int col, int row) const {
    if (col < 0 || col >= col_count_ || row < 0 || row >= static_cast<int>(cells_.size())) {
        // Static, because the returned reference must outlive the call.
        static const std::string empty;
        return empty;
    }
    return cells_[static_cast<std::size_t>(row)][static_cast<std::size_t>(col)];
}

std::string& Grid::Cell(int col, int row) {
    if (col < 0 || col >= col_count_ || row < 0) {
        throw std::out_of_range("Grid index out of range (" + std::to_string(col) + ", " +
                                std::to_string(row) + ") in " + Name);
    }
    // Row 5 with two rows stored grows storage to six, leaving row_count_ unchanged.
    if (row >= static_cast<int>(cells_.size())) {
        cells_.resize(static_cast<std::size_t>(row) + 1,
                      std::vector<std::string>(static_cast<std::size_t>(col_count_)));
    }
    return cells_[static_cast<std::size_t>(row)][static_cast<std::size_t>(col)];
}

}  // namespace dorvask
