#include "dest/input_message.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "dest/charset.h"
#include "dest/database_error.h"

namespace dorvask::dest {

namespace {

using Status = Firebird::ThrowStatusWrapper;

constexpr unsigned kMaxVaryingLength = 32765;
constexpr unsigned kBlobSegment = 32768;

bool IsTextual(ParamKind kind) {
    return kind == ParamKind::kText || kind == ParamKind::kTextBlob;
}

// How one value travels: its type in the message and, for blobs, the blob to create.
struct Travel {
    unsigned type = 0;
    int sub_type = 0;
    unsigned length = 0;
    int scale = 0;
    unsigned charset = 0;
    bool null = false;
};

Travel TravelOf(const ParamValue& v, unsigned declared_type, int declared_sub_type,
                unsigned declared_charset, unsigned declared_length) {
    Travel t;
    switch (v.kind) {
        case ParamKind::kUnset:
        case ParamKind::kNull:
            t = {declared_type, declared_sub_type, declared_length, 0, declared_charset, true};
            break;
        case ParamKind::kText:
        case ParamKind::kTextBlob:
        case ParamKind::kBlob:
            if (declared_type == SQL_BLOB) {
                bool text = IsTextual(v.kind);
                t.type = SQL_BLOB;
                t.sub_type = text ? isc_blob_text : declared_sub_type;
                t.charset = text ? kCharsetUtf8 : declared_charset;
                t.length = sizeof(ISC_QUAD);
                break;
            }
            if (v.bytes.size() > kMaxVaryingLength) {
                throw DatabaseError("A text parameter of " + std::to_string(v.bytes.size()) +
                                    " bytes is longer than the server takes outside a blob");
            }
            t.type = SQL_VARYING;
            t.length = static_cast<unsigned>(v.bytes.empty() ? 1 : v.bytes.size());
            t.charset = (v.kind == ParamKind::kBlob || declared_charset == kCharsetOctets)
                            ? kCharsetOctets
                            : kCharsetUtf8;
            break;
        case ParamKind::kInteger:
        case ParamKind::kDecimal:
            t.type = SQL_INT64;
            t.length = sizeof(std::int64_t);
            t.scale = v.kind == ParamKind::kDecimal ? -v.scale : 0;
            break;
        case ParamKind::kFloat:
            t.type = SQL_DOUBLE;
            t.length = sizeof(double);
            break;
        case ParamKind::kDate:
            t.type = SQL_TYPE_DATE;
            t.length = sizeof(ISC_DATE);
            break;
        case ParamKind::kTime:
            t.type = SQL_TYPE_TIME;
            t.length = sizeof(ISC_TIME);
            break;
        case ParamKind::kDateTime:
            t.type = SQL_TIMESTAMP;
            t.length = sizeof(ISC_TIMESTAMP);
            break;
        case ParamKind::kBoolean:
            // A logical column takes a boolean; any other column the 1 or 0 it converts.
            t.type = declared_type == SQL_BOOLEAN ? SQL_BOOLEAN : SQL_SHORT;
            t.length = declared_type == SQL_BOOLEAN ? 1 : sizeof(std::int16_t);
            break;
    }
    return t;
}

ISC_QUAD WriteBlob(Status* status, Firebird::IAttachment* attachment,
                   Firebird::ITransaction* transaction, std::string_view bytes) {
    ISC_QUAD id{};
    fb::Ref<Firebird::IBlob> blob(attachment->createBlob(status, transaction, &id, 0, nullptr));
    for (std::size_t pos = 0; pos < bytes.size(); pos += kBlobSegment) {
        std::size_t n = std::min<std::size_t>(kBlobSegment, bytes.size() - pos);
        blob->putSegment(status, static_cast<unsigned>(n), bytes.data() + pos);
    }
    blob->close(status);
    blob.release();  // close released it
    return id;
}

template <typename T>
void Put(unsigned char* at, T value) {
    std::memcpy(at, &value, sizeof value);
}

}  // namespace

InputMessage::InputMessage(Firebird::IMessageMetadata* declared,
                           const std::vector<ParamValue>& values, Firebird::IAttachment* attachment,
                           Firebird::ITransaction* transaction) {
    if (declared == nullptr) return;
    fb::Call([&](Status* status) {
        unsigned count = declared->getCount(status);
        if (count == 0) return;
        static const ParamValue kNullValue;
        auto value = [&](unsigned i) -> const ParamValue& {
            return i < values.size() ? values[i] : kNullValue;
        };

        fb::Ref<Firebird::IMetadataBuilder> builder(declared->getBuilder(status));
        std::vector<Travel> travel(count);
        for (unsigned i = 0; i < count; ++i) {
            travel[i] = TravelOf(value(i), declared->getType(status, i) & ~1u,
                                 declared->getSubType(status, i), declared->getCharSet(status, i),
                                 declared->getLength(status, i));
            const Travel& t = travel[i];
            builder->setType(status, i, t.type);
            builder->setSubType(status, i, t.sub_type);
            builder->setLength(status, i, t.length);
            builder->setScale(status, i, t.scale);
            builder->setCharSet(status, i, t.charset);
        }
        metadata_.reset(builder->getMetadata(status));
        buffer_.assign(metadata_->getMessageLength(status), 0);

        for (unsigned i = 0; i < count; ++i) {
            const ParamValue& v = value(i);
            const Travel& t = travel[i];
            unsigned char* at = buffer_.data() + metadata_->getOffset(status, i);
            Put<ISC_SHORT>(buffer_.data() + metadata_->getNullOffset(status, i), t.null ? -1 : 0);
            if (t.null) continue;
            switch (t.type) {
                case SQL_BLOB:
                    Put(at, WriteBlob(status, attachment, transaction, v.bytes));
                    break;
                case SQL_VARYING:
                    Put(at, static_cast<ISC_USHORT>(v.bytes.size()));
                    std::memcpy(at + sizeof(ISC_USHORT), v.bytes.data(), v.bytes.size());
                    break;
                case SQL_INT64:
                    Put(at, static_cast<ISC_INT64>(v.integer));
                    break;
                case SQL_DOUBLE:
                    Put(at, v.number);
                    break;
                case SQL_TYPE_DATE:
                    Put(at, static_cast<ISC_DATE>(v.integer));
                    break;
                case SQL_TYPE_TIME:
                    Put(at, static_cast<ISC_TIME>(v.integer));
                    break;
                case SQL_TIMESTAMP:
                    Put(at, ISC_TIMESTAMP{static_cast<ISC_DATE>(v.integer), v.time});
                    break;
                case SQL_BOOLEAN:
                    Put(at, static_cast<FB_BOOLEAN>(v.integer != 0 ? FB_TRUE : FB_FALSE));
                    break;
                case SQL_SHORT:
                    Put(at, static_cast<ISC_SHORT>(v.integer != 0 ? 1 : 0));
                    break;
                default:
                    break;
            }
        }
    });
}

}  // namespace dorvask::dest
