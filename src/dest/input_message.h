#pragma once
// The input message of a statement's executions: metadata that describes each value as it
// was set (texts as UTF-8, so the server converts to the column's own type and character
// set) and the buffer with the values. A blob value short enough for a string travels as one
// and the server makes the blob of it; a longer one is written into a new blob first, which
// costs a round trip to a server. A column without a character set keeps the bytes it is
// sent, so its text goes in the code page the caller names instead. A number the column would
// round (more decimal places than its scale) raises instead: the server rounds in silence.

#include <firebird/Interface.h>

#include <algorithm>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "dest/fb_client.h"
#include "dest/param_value.h"

namespace dorvask::dest {

class InputMessage {
  public:
    // Takes the statement's input metadata (nullptr for none): what each position declares.
    // Values beyond it are ignored, missing ones are NULL.
    explicit InputMessage(Firebird::IMessageMetadata* declared = nullptr);

    // Lays the values into the buffer. The metadata is built again only when a value travels
    // in another type than the last time or a text outgrows its room, so a run of rows of
    // one shape costs no metadata calls and no allocation.
    // `bare_code_page` is the code page (iconv name) of text for a column without a character
    // set, empty for UTF-8; a character it lacks raises DatabaseError. `connection_code_page`
    // is the connection's (empty for UTF-8): a text blob whose characters it has travels in
    // it, since the engine converts a text blob between character sets many times slower
    // than it stores one; other text blobs go as UTF-8 and the server says what it lacks.
    void Fill(std::span<const ParamValue> values, Firebird::IAttachment* attachment,
              Firebird::ITransaction* transaction, const std::string& bare_code_page = {},
              const std::string& connection_code_page = {});

    // Blob values of up to this many bytes travel as strings (at most a string's limit).
    void InlineBlobsUpTo(unsigned bytes);
    static constexpr unsigned kMaxStringLength = 32765;

    // True when the statement declares the position as CHAR or VARCHAR.
    bool IsText(int position) const {
        return position >= 0 && static_cast<std::size_t>(position) < declared_.size() &&
               (declared_[static_cast<std::size_t>(position)].type == SQL_TEXT ||
                declared_[static_cast<std::size_t>(position)].type == SQL_VARYING);
    }

    // True when the statement declares the position as text or a blob without a character
    // set (NONE, OCTETS): the server keeps the bytes it is sent.
    bool KeepsBytes(int position) const;

    // The positions the statement declares, and how many of them are blobs.
    std::size_t Count() const { return declared_.size(); }
    std::size_t BlobCount() const {
        return static_cast<std::size_t>(
            std::count_if(declared_.begin(), declared_.end(),
                          [](const Declared& d) { return d.type == SQL_BLOB; }));
    }

    Firebird::IMessageMetadata* Metadata() const { return metadata_.get(); }
    unsigned char* Buffer() { return buffer_.empty() ? nullptr : buffer_.data(); }

    // How a position is declared and how its value travels.
    struct Declared {
        unsigned type = 0;
        int sub_type = 0;
        unsigned charset = 0;
        unsigned length = 0;
        int scale = 0;
    };
    struct Travel {
        unsigned type = 0;
        int sub_type = 0;
        unsigned length = 0;
        int scale = 0;
        unsigned charset = 0;
        bool null = false;
        bool operator==(const Travel&) const = default;
    };
    // How the statement declares a position; nullptr beyond its parameters.
    const Declared* DeclaredAt(int position) const {
        return position >= 0 && static_cast<std::size_t>(position) < declared_.size()
                   ? &declared_[static_cast<std::size_t>(position)]
                   : nullptr;
    }

    // How the value at `position` travels as Fill sends it, the bytes of a text or blob in
    // `bytes` (the value's own or `converted`, where a text goes in another code page). Raises
    // DatabaseError where Fill raises for the value: a number its column would round, a
    // character the code page lacks, a text too long for a string.
    Travel TravelOfValue(const ParamValue& v, unsigned position, const std::string& bare_code_page,
                         const std::string& connection_code_page, std::string& converted,
                         std::string_view& bytes) const;
    const Declared& DeclaredAt(unsigned position) const { return declared_.at(position); }

  private:
    void Rebuild();

    std::vector<Declared> declared_;
    std::vector<Travel> travel_;
    std::vector<unsigned> offsets_, null_offsets_;
    fb::Ref<Firebird::IMessageMetadata> declared_metadata_;
    fb::Ref<Firebird::IMessageMetadata> metadata_;
    std::vector<unsigned char> buffer_;
    std::vector<std::string> converted_;  // texts in the declared code page, by position
    std::vector<bool> in_code_page_;      // whether converted_ holds a position's text
    unsigned inline_blobs_ = kMaxStringLength;
};

}  // namespace dorvask::dest
