#include "dest/fb_client.h"

#include <ibase.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace dorvask::dest::fb {

namespace {

// The embedded engine runs threads of its own; stopping them before the process ends lets
// it close its databases cleanly and keeps exit-time tools (the leak checker) from meeting
// threads that are still running.
void ShutdownClient() {
    fb_shutdown(10000, fb_shutrsn_app_stopped);
}

}  // namespace

Firebird::IMaster* Master() {
    static Firebird::IMaster* master = [] {
        Firebird::IMaster* m = Firebird::fb_get_master_interface();
        std::atexit(ShutdownClient);
        return m;
    }();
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
