#pragma once
// The input message of one execution: metadata that describes each value as it was set
// (texts as UTF-8, so the server converts to the column's own type and character set) and
// the buffer with the values. Blob values are written into new blobs first.

#include <firebird/Interface.h>

#include <vector>

#include "dest/fb_client.h"
#include "dest/param_value.h"

namespace dorvask::dest {

class InputMessage {
  public:
    // `declared` is the statement's input metadata; values beyond it are ignored, missing
    // ones are NULL.
    InputMessage(Firebird::IMessageMetadata* declared, const std::vector<ParamValue>& values,
                 Firebird::IAttachment* attachment, Firebird::ITransaction* transaction);

    Firebird::IMessageMetadata* Metadata() const { return metadata_.get(); }
    unsigned char* Buffer() { return buffer_.empty() ? nullptr : buffer_.data(); }

  private:
    fb::Ref<Firebird::IMessageMetadata> metadata_;
    std::vector<unsigned char> buffer_;
};

}  // namespace dorvask::dest
