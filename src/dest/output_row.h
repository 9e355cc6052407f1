#pragma once
// The current row of a statement's results. Text columns in a character set are fetched as
// UTF-8 (the server converts); every column can be read as text and as a whole number.

#include <firebird/Interface.h>

#include <cstdint>
#include <string>
#include <vector>

#include "dest/fb_client.h"

namespace dorvask::dest {

class OutputRow {
  public:
    OutputRow() = default;
    // `declared` is the statement's output metadata (may be null).
    explicit OutputRow(Firebird::IMessageMetadata* declared);

    // What reading a blob or a text in no character set needs.
    struct Source {
        Firebird::IAttachment* attachment;
        Firebird::ITransaction* transaction;
        const std::string& code_page;  // connection code page, empty for none
    };

    unsigned Count() const { return static_cast<unsigned>(columns_.size()); }
    Firebird::IMessageMetadata* Metadata() const { return metadata_.get(); }
    unsigned char* Buffer() { return buffer_.empty() ? nullptr : buffer_.data(); }

    const std::string& Name(unsigned i) const { return columns_[i].alias; }
    bool IsNull(unsigned i) const;
    std::string AsText(unsigned i, const Source& source) const;
    std::int64_t AsInteger(unsigned i, const Source& source) const;

  private:
    struct Column {
        unsigned type = 0;
        int sub_type = 0;
        int scale = 0;
        unsigned charset = 0;  // as the statement declared it
        unsigned offset = 0;
        unsigned null_offset = 0;
        std::string alias;
    };

    std::string BlobText(const Column& c, const Source& source) const;
    std::string RawText(const Column& c) const;

    std::vector<Column> columns_;
    fb::Ref<Firebird::IMessageMetadata> metadata_;
    std::vector<unsigned char> buffer_;
};

}  // namespace dorvask::dest
