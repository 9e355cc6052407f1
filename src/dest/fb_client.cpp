#include "dest/fb_client.h"

#include <cstring>
#include <vector>

namespace dorvask::dest::fb {

Firebird::IMaster* Master() {
    static Firebird::IMaster* master = Firebird::fb_get_master_interface();
    return master;
}

Firebird::IUtil* Util() {
    return Master()->getUtilInterface();
}

std::string FormatStatus(Firebird::IStatus* status) {
    if (status == nullptr) return "Unknown database error";
    std::vector<char> buffer(4096);
    Util()->formatStatus(buffer.data(), static_cast<unsigned>(buffer.size()), status);
    std::string text(buffer.data(), strnlen(buffer.data(), buffer.size()));
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    return text;
}

}  // namespace dorvask::dest::fb
