#include "dest/database_error.h"

#include <ibase.h>

#include <algorithm>

namespace dorvask::dest {

namespace {

// Errors after which the attachment or its database cannot take more work.
constexpr std::int64_t kFatalCodes[] = {
    isc_io_error,     isc_io_write_err,  isc_io_create_err,   isc_network_error,
    isc_net_read_err, isc_net_write_err, isc_net_connect_err, isc_lost_db_connection,
    isc_conn_lost,    isc_shutdown,      isc_shutinprog,      isc_att_shutdown,
    isc_db_corrupt,   isc_bug_check,     isc_sys_request,     isc_unavailable,
    isc_badblk,
};

std::function<void()>& ExecuteFault() {
    static std::function<void()> fault;
    return fault;
}

}  // namespace

bool DatabaseError::Fatal() const {
    // SQLSTATE class 08: connection exception; 58: system error (I/O).
    if (sqlstate_.rfind("08", 0) == 0 || sqlstate_.rfind("58", 0) == 0) return true;
    return std::any_of(codes_.begin(), codes_.end(), [](std::int64_t code) {
        return std::find(std::begin(kFatalCodes), std::end(kFatalCodes), code) !=
               std::end(kFatalCodes);
    });
}

std::string DatabaseError::FirstLine() const {
    std::string text = what();
    const std::size_t end = text.find_first_of("\r\n");
    return end == std::string::npos ? text : text.substr(0, end);
}

void SetExecuteFault(std::function<void()> fault) {
    ExecuteFault() = std::move(fault);
}

void RaiseExecuteFault() {
    if (ExecuteFault()) ExecuteFault()();
}

}  // namespace dorvask::dest
