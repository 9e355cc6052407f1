#include "model/warnings.h"

#include <algorithm>

namespace dorvask {

void WarningList::Add(Warning warning) {
    for (Warning& w : items_) {
        if (w.table == warning.table && w.text == warning.text) {
            w.data_loss = w.data_loss || warning.data_loss;
            return;
        }
    }
    items_.push_back(std::move(warning));
}

void WarningList::ClearTable(const std::string& table) {
    std::erase_if(items_, [&](const Warning& w) { return w.table == table; });
}

std::vector<Warning> WarningList::For(const std::string& table) const {
    std::vector<Warning> out;
    std::copy_if(items_.begin(), items_.end(), std::back_inserter(out),
                 [&](const Warning& w) { return w.table == table; });
    return out;
}

bool WarningList::AnyDataLoss() const {
    return std::any_of(items_.begin(), items_.end(), [](const Warning& w) { return w.data_loss; });
}

}  // namespace dorvask
