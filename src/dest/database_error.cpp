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

bool DatabaseError::UnknownTable() const {
    return std::find(codes_.begin(), codes_.end(), isc_dsql_relation_err) != codes_.end();
}

bool DatabaseError::Conflict() const {
    return std::any_of(codes_.begin(), codes_.end(), [](std::int64_t code) {
        return code == isc_lock_conflict || code == isc_update_conflict || code == isc_deadlock;
    });
}

bool DatabaseError::OpenElsewhere() const {
    return std::find(codes_.begin(), codes_.end(), isc_already_opened) != codes_.end();
}

std::string ReasonLine(const std::string& message) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start <= message.size()) {
        std::size_t end = message.find_first_of("\r\n", start);
        if (end == std::string::npos) end = message.size();
        std::string line = message.substr(start, end - start);
        if (!line.empty() && line[0] == '-') line.erase(0, 1);
        if (!line.empty()) lines.push_back(line);
        start = end + 1;
    }
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        const bool heading = line == "Dynamic SQL Error" || line.rfind("SQL error code", 0) == 0 ||
                             line.rfind("arithmetic exception, numeric overflow", 0) == 0;
        if (!heading || i + 1 == lines.size()) return line;
    }
    return {};
}

DatabaseError ParamBeyond(int position, int count) {
    return DatabaseError("Parameter position " + std::to_string(position) +
                         " is beyond the statement's " + std::to_string(count) + " parameters");
}

void SetExecuteFault(std::function<void()> fault) {
    ExecuteFault() = std::move(fault);
}

void RaiseExecuteFault() {
    if (ExecuteFault()) ExecuteFault()();
}

}  // namespace dorvask::dest
