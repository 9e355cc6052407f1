/*
 * Turns the raw message buffer of a fetched row into text and whole numbers. The constructor takes
 * over the statement's metadata, redeclares text columns that have a character set as UTF-8
 * VARCHAR, sizes the buffer by the result and notes where each value and its null flag lie. A row
 * has to be fetched into Buffer() in the layout of Metadata() before the reads mean anything.
 * AsText converts by column type; AsInteger reads numeric columns directly but sends strings and
 * blobs through AsText and parses the result. A blob also needs the attachment and transaction of
 * its Source, because the row holds just its id.
 */
#include "dest/output_row.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

#include "dest/charset.h"
#include "dest/database_error.h"
#include "dest/day_numbers.h"
#include "model/text.h"

namespace dorvask::dest {

namespace {

using Status = Firebird::ThrowStatusWrapper;

constexpr unsigned kMaxVaryingLength = 32765;
// The size of one read in BlobText, not a limit on the blob.
constexpr unsigned kBlobSegment = 32768;

template <typename T>
T Get(const unsigned char* at) {
    // Copied byte by byte because the address may not be aligned for T, and reading it through a
    // cast pointer would be undefined.
    T value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

// Bytes in NONE or OCTETS name no characters to convert from, so such columns keep their declared
// type and length in the message.
bool HasCharset(unsigned charset) {
    return charset != kCharsetNone && charset != kCharsetOctets;
}

std::string ScaledText(std::int64_t value, int scale) {
    if (scale >= 0) {
        std::string s = std::to_string(value);
        // A positive scale stands for trailing zeros: 12 at scale 2 gives "1200", while 0 stays
        // "0".
        if (value != 0) s.append(static_cast<std::size_t>(scale), '0');
        return s;
    }
    bool negative = value < 0;
    // The magnitude as unsigned, so the smallest int64 needs no special case.
    std::uint64_t magnitude =
        negative ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
    std::string digits = std::to_string(magnitude);
    std::size_t places = static_cast<std::size_t>(-scale);
    // Pads so that a digit stands before the point: 5 at scale -2 becomes "005" and then "0.05".
    if (digits.size() <= places) digits.insert(0, places + 1 - digits.size(), '0');
    digits.insert(digits.size() - places, 1, '.');
    return negative ? "-" + digits : digits;
}

template <typename T>
std::string ShortestText(T value) {
    char buf[64];
    // Without a precision, to_chars writes the fewest digits that read back as the same value. The
    // float overload matters: 0.1f gives "0.1", not the longer digits of its double.
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
    return ec == std::errc() ? std::string(buf, end) : std::string();
}

// Drops the decimals by integer division, which cuts toward zero: 1999 at scale -2 gives 19, and
// -1999 gives -19.
std::int64_t Unscaled(std::int64_t value, int scale) {
    for (int i = 0; i < -scale; ++i)
        value /= 10;
    for (int i = 0; i < scale; ++i)
        value *= 10;
    return value;
}

}  // namespace

OutputRow::OutputRow(Firebird::IMessageMetadata* declared) {
    // Without metadata or columns the row stays empty: Count() is 0 and Buffer() is null.
    if (declared == nullptr) return;
    fb::Call([&](Status* status) {
        unsigned count = declared->getCount(status);
        if (count == 0) return;
        fb::Ref<Firebird::IMetadataBuilder> builder(declared->getBuilder(status));
        columns_.resize(count);
        for (unsigned i = 0; i < count; ++i) {
            Column& c = columns_[i];
            // The lowest bit of an SQL type marks it nullable; cleared, the type compares equal to
            // the SQL_ constants.
            c.type = declared->getType(status, i) & ~1u;
            c.sub_type = declared->getSubType(status, i);
            c.scale = declared->getScale(status, i);
            c.charset = declared->getCharSet(status, i);
            c.alias = declared->getAlias(status, i);
            if ((c.type == SQL_TEXT || c.type == SQL_VARYING) && HasCharset(c.charset)) {
                // Four bytes hold any character in UTF-8.
                unsigned length = declared->getLength(status, i);
                // VARCHAR even for CHAR, so a value carries its own length instead of blanks up to
                // the widened one.
                builder->setType(status, i, SQL_VARYING);
                builder->setCharSet(status, i, kCharsetUtf8);
                // The declared length is in bytes: 10 becomes 40, while 10000 is held at the cap
                // instead of 40000.
                builder->setLength(status, i, std::min(length * 4, kMaxVaryingLength));
                // The type follows the new message because RawText reads the buffer by it;
                // c.charset keeps the declared set.
                c.type = SQL_VARYING;
            }
        }
        metadata_.reset(builder->getMetadata(status));
        buffer_.assign(metadata_->getMessageLength(status), 0);
        for (unsigned i = 0; i < count; ++i) {
            // Offsets come from the built metadata, not the declared one, since a widened column
            // moves those after it.
            columns_[i].offset = metadata_->getOffset(status, i);
            columns_[i].null_offset = metadata_->getNullOffset(status, i);
        }
    });
}

// The index is not checked here; AsText and AsInteger have already passed it through
// columns_.at().
bool OutputRow::IsNull(unsigned i) const {
    return Get<ISC_SHORT>(buffer_.data() + columns_[i].null_offset) != 0;
}

std::string OutputRow::RawText(const Column& c) const {
    const unsigned char* at = buffer_.data() + c.offset;
    if (c.type == SQL_VARYING) {
        // A VARCHAR starts with its length in two bytes, and the characters follow.
        auto length = Get<ISC_USHORT>(at);
        return std::string(reinterpret_cast<const char*>(at + sizeof(ISC_USHORT)), length);
    }
    // CHAR carries no length, so the whole declared length is returned, padding included. The
    // index is worked out from the address of c, which therefore must be an element of columns_
    // and not a copy.
    unsigned length = fb::Call(
        [&](Status* status) { return metadata_->getLength(status, &c - columns_.data()); });
    return std::string(reinterpret_cast<const char*>(at), length);
}

std::string OutputRow::BlobText(const Column& c, const Source& source) const {
    ISC_QUAD id = Get<ISC_QUAD>(buffer_.data() + c.offset);
    std::string content;
    fb::Call([&](Status* status) {
        // A text blob is transliterated by the server from its own character set to UTF-8.
        std::vector<unsigned char> bpb;
        if (c.sub_type == isc_blob_text && HasCharset(c.charset) && c.charset != kCharsetUtf8) {
            // After the version, each item is a tag, the length 1 and a single byte of value, so
            // the character set number has to fit in one byte.
            bpb = {isc_bpb_version1,
                   isc_bpb_source_type,
                   1,
                   isc_blob_text,
                   isc_bpb_source_interp,
                   1,
                   static_cast<unsigned char>(c.charset),
                   isc_bpb_target_type,
                   1,
                   isc_blob_text,
                   isc_bpb_target_interp,
                   1,
                   static_cast<unsigned char>(kCharsetUtf8)};
        }
        fb::Ref<Firebird::IBlob> blob(source.attachment->openBlob(
            status, source.transaction, &id, static_cast<unsigned>(bpb.size()),
            bpb.empty() ? nullptr : bpb.data()));
        std::vector<char> segment(kBlobSegment);
        for (;;) {
            unsigned got = 0;
            int result = blob->getSegment(status, kBlobSegment, segment.data(), &got);
            // Only this result ends the loop. A segment longer than the buffer arrives in pieces
            // over several calls, and each piece is appended the same way.
            if (result == Firebird::IStatus::RESULT_NO_DATA) break;
            content.append(segment.data(), got);
        }
        blob->close(status);
        blob.release();  // close released it
    });
    // The server cannot convert text in NONE, so it is taken to be in the connection's code page.
    // Binary blobs and those already converted are returned as they are.
    if (c.sub_type == isc_blob_text && c.charset == kCharsetNone && !source.code_page.empty()) {
        return text::Convert(content, source.code_page.c_str(), "UTF-8");
    }
    return content;
}

std::string OutputRow::AsText(unsigned i, const Source& source) const {
    const Column& c = columns_.at(i);
    // NULL and an empty string both read as empty text; IsNull tells them apart.
    if (IsNull(i)) return {};
    const unsigned char* at = buffer_.data() + c.offset;
    switch (c.type) {
        case SQL_TEXT:
        case SQL_VARYING: {
            std::string s = RawText(c);
            // Just NONE is converted here: OCTETS stays raw bytes, and columns with a character
            // set already arrived as UTF-8.
            if (c.charset == kCharsetNone && !source.code_page.empty()) {
                return text::Convert(s, source.code_page.c_str(), "UTF-8");
            }
            return s;
        }
        case SQL_SHORT:
            return ScaledText(Get<ISC_SHORT>(at), c.scale);
        case SQL_LONG:
            return ScaledText(Get<ISC_LONG>(at), c.scale);
        case SQL_INT64:
            return ScaledText(Get<ISC_INT64>(at), c.scale);
        case SQL_FLOAT:
            return ShortestText(Get<float>(at));
        case SQL_DOUBLE:
        case SQL_D_FLOAT:
            return ShortestText(Get<double>(at));
        case SQL_TYPE_DATE:
            return DateText(Get<ISC_DATE>(at));
        case SQL_TYPE_TIME:
            return TimeText(Get<ISC_TIME>(at));
        case SQL_TIMESTAMP: {
            auto ts = Get<ISC_TIMESTAMP>(at);
            return DateText(ts.timestamp_date) + " " + TimeText(ts.timestamp_time);
        }
        case SQL_BOOLEAN:
            return Get<FB_BOOLEAN>(at) ? "TRUE" : "FALSE";
        case SQL_BLOB:
            return BlobText(c, source);
        default:
            throw DatabaseError("Column " + c.alias + " has a type that cannot be read as text");
    }
}

std::int64_t OutputRow::AsInteger(unsigned i, const Source& source) const {
    const Column& c = columns_.at(i);
    // NULL reads as 0, so a caller that must tell them apart asks IsNull first.
    if (IsNull(i)) return 0;
    const unsigned char* at = buffer_.data() + c.offset;
    switch (c.type) {
        case SQL_SHORT:
            return Unscaled(Get<ISC_SHORT>(at), c.scale);
        case SQL_LONG:
            return Unscaled(Get<ISC_LONG>(at), c.scale);
        case SQL_INT64:
            return Unscaled(Get<ISC_INT64>(at), c.scale);
        case SQL_FLOAT:
        case SQL_DOUBLE:
        case SQL_D_FLOAT: {
            double d = c.type == SQL_FLOAT ? Get<float>(at) : Get<double>(at);
            // Casting a double outside the int64 range is undefined, so values near its limit of
            // about 9.22e18, infinities and NaN go to the error at the end.
            if (!std::isfinite(d) || std::fabs(d) >= 9.2e18) break;
            return static_cast<std::int64_t>(std::trunc(d));
        }
        case SQL_BOOLEAN:
            return Get<FB_BOOLEAN>(at) ? 1 : 0;
        case SQL_TEXT:
        case SQL_VARYING:
        case SQL_BLOB: {
            std::string s = text::TrimBlanks(AsText(i, source));
            std::int64_t value = 0;
            auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
            // The number must take up the whole trimmed text: "42" passes, while "4.2", "+5" and
            // an empty text raise.
            if (ec == std::errc() && end == s.data() + s.size() && !s.empty()) return value;
            throw DatabaseError("'" + s + "' is not a valid integer value");
        }
        default:
            break;
    }
    throw DatabaseError("Column " + c.alias + " cannot be read as a whole number");
}

}  // namespace dorvask::dest
