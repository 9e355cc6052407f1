#include "dest/input_message.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "dest/charset.h"
#include "dest/database_error.h"
#include "model/text.h"

namespace dorvask::dest {

namespace {

using Status = Firebird::ThrowStatusWrapper;

constexpr unsigned kMaxVaryingLength = InputMessage::kMaxStringLength;
constexpr unsigned kBlobSegment = 32768;

bool IsTextual(ParamKind kind) {
    return kind == ParamKind::kText || kind == ParamKind::kTextBlob;
}

// A text or blob column without a character set: the server stores the bytes as they come.
bool IsBare(unsigned declared_type, unsigned declared_charset) {
    return (declared_type == SQL_TEXT || declared_type == SQL_VARYING ||
            declared_type == SQL_BLOB) &&
           (declared_charset == kCharsetNone || declared_charset == kCharsetOctets);
}

using Travel = InputMessage::Travel;

// A text for a blob column that travels in the connection's code page when it has the text's
// characters.
bool ToTextBlob(ParamKind kind, unsigned declared_type, int declared_sub_type,
                unsigned declared_charset) {
    return IsTextual(kind) && declared_type == SQL_BLOB && declared_sub_type == isc_blob_text &&
           !IsBare(declared_type, declared_charset);
}

// `room` is the length a text had in the last message, 0 for none; `bytes` what is sent of
// a text or blob; `in_code_page` whether a text's bytes are already in the declared character
// set; `inline_blobs` the longest blob value that travels as a string.
Travel TravelOf(const ParamValue& v, std::string_view bytes, const InputMessage::Declared& d,
                unsigned room, bool in_code_page, unsigned inline_blobs) {
    const unsigned declared_type = d.type;
    const int declared_sub_type = d.sub_type;
    const unsigned declared_charset = d.charset;
    // Text for a column without a character set is already in the code page it is to be kept
    // in, and travels under the column's own set so that nothing converts it; so does a text
    // already converted into the connection's code page.
    const bool bare = IsTextual(v.kind) && IsBare(declared_type, declared_charset);
    const unsigned text_charset = bare || in_code_page ? declared_charset : kCharsetUtf8;
    // A short value for a blob column goes as a string the server turns into the blob, so it
    // costs no round trips of its own; raw bytes only into a binary blob, where nothing
    // converts them.
    const bool as_string = declared_type == SQL_BLOB && bytes.size() <= inline_blobs &&
                           (IsTextual(v.kind) || declared_sub_type != isc_blob_text);
    Travel t;
    switch (v.kind) {
        case ParamKind::kUnset:
        case ParamKind::kNull:
            t = {declared_type, declared_sub_type, d.length, 0, declared_charset, true};
            break;
        case ParamKind::kText:
        case ParamKind::kTextBlob:
        case ParamKind::kBlob:
            if (declared_type == SQL_BLOB && !as_string) {
                bool text = IsTextual(v.kind);
                t.type = SQL_BLOB;
                t.sub_type = text ? isc_blob_text : declared_sub_type;
                t.charset = text ? text_charset : declared_charset;
                t.length = sizeof(ISC_QUAD);
                break;
            }
            if (bytes.size() > kMaxVaryingLength) {
                throw DatabaseError("A text parameter of " + std::to_string(bytes.size()) +
                                    " bytes is longer than the server takes outside a blob");
            }
            t.type = SQL_VARYING;
            t.length = static_cast<unsigned>(bytes.empty() ? 1 : bytes.size());
            // The room of the last message serves while the text fits it.
            if (t.length <= room) t.length = room;
            t.charset = v.kind == ParamKind::kBlob ? kCharsetOctets : text_charset;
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

// Raises when the column (a whole number scaled by 10^scale) cannot hold the number without
// rounding it: a decimal with more places than the column's, or a float with a fraction the
// column's places lose.
void RequireNoRounding(const ParamValue& v, const InputMessage::Declared& d) {
    if (d.type != SQL_SHORT && d.type != SQL_LONG && d.type != SQL_INT64) return;
    const int places = d.scale < 0 ? -d.scale : 0;
    std::string shown;
    if (v.kind == ParamKind::kDecimal) {
        if (v.scale <= places) return;
        std::int64_t dropped = v.integer;
        for (int i = places; i < v.scale; ++i)
            dropped /= 10;
        for (int i = places; i < v.scale; ++i)
            dropped *= 10;
        if (dropped == v.integer) return;  // only zeros go
        shown = std::to_string(v.integer);
        const bool negative = shown[0] == '-';
        if (negative) shown.erase(0, 1);
        if (shown.size() <= static_cast<std::size_t>(v.scale))
            shown.insert(0, static_cast<std::size_t>(v.scale) + 1 - shown.size(), '0');
        shown.insert(shown.size() - static_cast<std::size_t>(v.scale), 1, '.');
        while (shown.back() == '0')
            shown.pop_back();  // the places that matter
        if (negative) shown.insert(0, 1, '-');
    } else if (v.kind == ParamKind::kFloat) {
        const double scaled = v.number * std::pow(10.0, places);
        // Beyond 2^53 a double has no fraction left to lose; the server refuses what is too
        // large for the column.
        if (!std::isfinite(scaled) || std::fabs(scaled) >= 9007199254740992.0) return;
        if (std::fabs(scaled - std::nearbyint(scaled)) <= 1e-9 * std::max(1.0, std::fabs(scaled)))
            return;
        char buffer[64];
        std::snprintf(buffer, sizeof buffer, "%.17g", v.number);
        shown = buffer;
        for (int digits = 1; digits <= 17; ++digits) {  // the shortest text that reads back
            std::snprintf(buffer, sizeof buffer, "%.*g", digits, v.number);
            if (std::strtod(buffer, nullptr) == v.number) {
                shown = buffer;
                break;
            }
        }
    } else {
        return;
    }
    throw DatabaseError("The value " + shown + " has more decimal places than its column's " +
                        std::to_string(places) + ": it would be rounded");
}

// Puts the text of `v` into `converted` when it is sent in another code page than UTF-8, and
// says so: for a column without a character set in `bare_code_page`, for a text blob in the
// connection's code page when it has the characters.
bool ConvertText(const ParamValue& v, const InputMessage::Declared& d,
                 const std::string& bare_code_page, const std::string& connection_code_page,
                 std::string& converted) {
    if (!bare_code_page.empty() && IsTextual(v.kind) && IsBare(d.type, d.charset)) {
        try {
            converted = text::ConvertExactly(v.bytes, "UTF-8", bare_code_page.c_str());
        } catch (const std::runtime_error& e) {
            throw DatabaseError(e.what());
        }
        return true;
    }
    if (!connection_code_page.empty() && ToTextBlob(v.kind, d.type, d.sub_type, d.charset)) {
        try {
            converted = text::ConvertExactly(v.bytes, "UTF-8", connection_code_page.c_str());
            return true;
        } catch (const std::runtime_error&) {
            // Sent as UTF-8: the server's own refusal names the character.
        }
    }
    return false;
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

InputMessage::InputMessage(Firebird::IMessageMetadata* declared) {
    if (declared == nullptr) return;
    declared->addRef();
    declared_metadata_.reset(declared);
    fb::Call([&](Status* status) {
        unsigned count = declared->getCount(status);
        declared_.resize(count);
        for (unsigned i = 0; i < count; ++i) {
            declared_[i] = {declared->getType(status, i) & ~1u, declared->getSubType(status, i),
                            declared->getCharSet(status, i), declared->getLength(status, i),
                            declared->getScale(status, i)};
        }
    });
}

void InputMessage::Rebuild() {
    fb::Call([&](Status* status) {
        fb::Ref<Firebird::IMetadataBuilder> builder(declared_metadata_->getBuilder(status));
        for (unsigned i = 0; i < travel_.size(); ++i) {
            const Travel& t = travel_[i];
            builder->setType(status, i, t.type);
            builder->setSubType(status, i, t.sub_type);
            builder->setLength(status, i, t.length);
            builder->setScale(status, i, t.scale);
            builder->setCharSet(status, i, t.charset);
        }
        metadata_.reset(builder->getMetadata(status));
        buffer_.assign(metadata_->getMessageLength(status), 0);
        offsets_.resize(travel_.size());
        null_offsets_.resize(travel_.size());
        for (unsigned i = 0; i < travel_.size(); ++i) {
            offsets_[i] = metadata_->getOffset(status, i);
            null_offsets_[i] = metadata_->getNullOffset(status, i);
        }
    });
}

InputMessage::Travel InputMessage::TravelOfValue(const ParamValue& v, unsigned position,
                                                 const std::string& bare_code_page,
                                                 const std::string& connection_code_page,
                                                 std::string& converted,
                                                 std::string_view& bytes) const {
    const Declared& d = declared_.at(position);
    const bool in_code_page = ConvertText(v, d, bare_code_page, connection_code_page, converted);
    bytes = in_code_page ? std::string_view(converted) : std::string_view(v.bytes);
    RequireNoRounding(v, d);
    return TravelOf(v, bytes, d, 0, in_code_page, inline_blobs_);
}

bool InputMessage::KeepsBytes(int position) const {
    if (position < 0 || static_cast<std::size_t>(position) >= declared_.size()) return false;
    const Declared& d = declared_[static_cast<std::size_t>(position)];
    return IsBare(d.type, d.charset);
}

void InputMessage::InlineBlobsUpTo(unsigned bytes) {
    inline_blobs_ = std::min(bytes, kMaxStringLength);
}

void InputMessage::Fill(std::span<const ParamValue> values, Firebird::IAttachment* attachment,
                        Firebird::ITransaction* transaction, const std::string& bare_code_page,
                        const std::string& connection_code_page) {
    const auto count = static_cast<unsigned>(declared_.size());
    if (count == 0) return;
    static const ParamValue kNullValue;
    auto value = [&](unsigned i) -> const ParamValue& {
        return i < values.size() ? values[i] : kNullValue;
    };
    // The bytes sent of each text: UTF-8 as set, or converted for a column that keeps bytes.
    converted_.resize(count);
    in_code_page_.assign(count, false);
    for (unsigned i = 0; i < count; ++i) {
        in_code_page_[i] = ConvertText(value(i), declared_[i], bare_code_page, connection_code_page,
                                       converted_[i]);
    }
    auto bytes = [&](unsigned i) -> std::string_view {
        return in_code_page_[i] ? std::string_view(converted_[i])
                                : std::string_view(value(i).bytes);
    };
    // A NULL travels in the type its position had, so NULLs among values keep the message.
    const bool had = travel_.size() == count;
    bool same = had;
    travel_.resize(count);
    for (unsigned i = 0; i < count; ++i) {
        const Declared& d = declared_[i];
        RequireNoRounding(value(i), d);
        Travel& last = travel_[i];
        Travel t =
            TravelOf(value(i), bytes(i), d, had && last.type == SQL_VARYING ? last.length : 0,
                     in_code_page_[i], inline_blobs_);
        if (had && t.null) continue;
        t.null = false;  // told by the null indicator, not by the metadata
        if (!(t == last)) {
            same = false;
            last = t;
        }
    }
    if (!same || !metadata_) Rebuild();

    fb::Call([&](Status* status) {
        for (unsigned i = 0; i < count; ++i) {
            const ParamValue& v = value(i);
            const Travel& t = travel_[i];
            unsigned char* at = buffer_.data() + offsets_[i];
            const bool null = v.kind == ParamKind::kUnset || v.kind == ParamKind::kNull;
            Put<ISC_SHORT>(buffer_.data() + null_offsets_[i], null ? -1 : 0);
            if (null) continue;
            switch (t.type) {
                case SQL_BLOB:
                    Put(at, WriteBlob(status, attachment, transaction, bytes(i)));
                    break;
                case SQL_VARYING: {
                    const std::string_view b = bytes(i);
                    Put(at, static_cast<ISC_USHORT>(b.size()));
                    std::memcpy(at + sizeof(ISC_USHORT), b.data(), b.size());
                    break;
                }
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
