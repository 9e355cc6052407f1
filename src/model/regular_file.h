#pragma once
// Opening a file the program reads. Only a regular file is opened: a FIFO, a device, a
// socket or a directory in a table's place would block the open or every read until a
// writer came, or give bytes that are no file's. The open never waits, and the check is made
// on what was opened, so a file swapped for a FIFO between the look and the open is refused
// just the same.

#include <filesystem>
#include <string>

namespace dorvask {

struct OpenedFile {
    int fd = -1;        // open for reading (blocking reads); -1 when `error` says why not
    std::string error;  // names the file and what stands there
    // The error is one of the file itself (not a regular file, a dangling link, no
    // permission), not of its absence: a file that is not there has `missing` set.
    bool missing = false;
};

// Opens `path` for reading when it is a regular file (a link is followed). The errors:
// "<path> cannot be read: not a regular file (a FIFO)", "<path> cannot be read: no such
// file (a link to <target>)", "Cannot open <path>: <reason>".
OpenedFile OpenRegularFile(const std::filesystem::path& path);

// What stands at a path that is no regular file, for a message ("a FIFO", "a directory");
// empty for a regular file.
std::string FileKind(std::filesystem::file_type type);

// True when a link or file stands at `path`, whatever it is and whether a link's target
// exists.
bool SomethingAt(const std::filesystem::path& path);

}  // namespace dorvask
