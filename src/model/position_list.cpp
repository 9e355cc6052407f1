#include "model/position_list.h"

#include <charconv>

namespace dorvask {

std::string PositionList::Text() const {
    std::string out;
    for (std::int32_t p : positions_) {
        out += std::to_string(p);
        out += "\r\n";
    }
    return out;
}

PositionList PositionList::FromText(std::string_view text) {
    PositionList list;
    while (!text.empty()) {
        std::size_t eol = text.find('\n');
        std::string_view line = text.substr(0, eol);
        text = eol == std::string_view::npos ? std::string_view() : text.substr(eol + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        std::int32_t value = 0;
        auto [ptr, ec] = std::from_chars(line.data(), line.data() + line.size(), value);
        if (ec == std::errc() && ptr == line.data() + line.size() && !line.empty()) {
            list.Add(value);
        }
    }
    return list;
}

}  // namespace dorvask
