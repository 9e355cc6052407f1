/*
 * Turns one source value into one CSV cell; joining cells into rows is left to the caller. CsvCell
 * chooses between hex, a hash and text by the field's type, and passes all but NULLs and hashes
 * through CsvText for quoting.
 */
#include "app/cli/csv_writer.h"

#include "app/cli/sha256.h"
#include "model/types.h"

namespace dorvask::cli {

namespace {

std::string Hex(std::string_view bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (char c : bytes) {
        // Without the cast a signed char above 0x7F would give a negative index; 0xE9 becomes
        // "e9".
        auto b = static_cast<unsigned char>(c);
        out += kDigits[b >> 4];
        out += kDigits[b & 0xF];
    }
    return out;
}

// Memos count as binary field types but hold text, so they are left out here.
bool IsBinaryContent(std::uint8_t type) {
    return IsBinaryFieldType(type) && type != ftMemo && type != ftFmtMemo;
}

}  // namespace

std::string CsvText(std::string_view text) {
    // Empty text is quoted to stay distinct from NULL.
    if (!text.empty() && text.find_first_of(",\"\r\n") == std::string_view::npos)
        return std::string(text);
    std::string out = "\"";
    for (char c : text) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + "\"";
}

std::string CsvCell(const source::Value& value, std::uint8_t field_type, BlobForm blobs) {
    if (value.IsNull()) return {};
    if (IsBinaryContent(field_type)) {
        std::string bytes =
            value.kind == source::Value::Kind::Binary || value.kind == source::Value::Kind::Text
                ? value.text
                : source::FormatValue(value);
        if (blobs == BlobForm::Hash) return std::to_string(bytes.size()) + ":" + Sha256Hex(bytes);
        return CsvText(Hex(bytes));
    }
    return CsvText(source::FormatValue(value));
}

}  // namespace dorvask::cli
