#include "source/paradox/px_describe.h"

#include <stdexcept>

#include "model/text.h"
#include "model/types.h"
#include "source/paradox/px_format.h"

namespace dorvask::source::paradox {

namespace {

std::uint8_t FieldType(std::uint8_t code) {
    switch (code) {
        case kAlpha:
            return ftString;
        case kDate:
            return ftDate;
        case kShort:
            return ftSmallint;
        case kLong:
            return ftInteger;
        case kMoney:
            return ftCurrency;
        case kNumber:
            return ftFloat;
        case kLogical:
            return ftBoolean;
        case kMemo:
            return ftMemo;
        case kBlob:
            return ftBlob;
        case kFmtMemo:
            return ftFmtMemo;
        case kOle:
            return ftParadoxOle;
        case kGraphic:
            return ftGraphic;
        case kTime:
            return ftTime;
        case kTimestamp:
            return ftDateTime;
        case kAutoInc:
            return ftAutoInc;
        case kBcd:
            return ftBCD;
        case kBytes:
            return ftBytes;
        default:
            return ftBytes;  // a code no reader knows: its stored bytes, as they are
    }
}

bool KnownToIconv(const std::string& name) {
    try {
        text::Convert("\x80", name.c_str(), "UTF-8");
        return true;
    } catch (const std::runtime_error&) {
        return false;
    }
}

// Formatted memos of Paradox for Windows: a 4-byte tag (7), the text's length with its closing
// NUL, 36 bytes of layout, the text, then the formatting runs and fonts.
constexpr std::size_t kFmtTextAt = 44;

}  // namespace

FieldDef DescribeField(const PxFieldInfo& field, std::string name) {
    FieldDef def;
    def.Name = std::move(name);
    def.Type = FieldType(field.code);
    if (!IsKnownCode(field.code)) def.Size = field.declared;
    switch (field.code) {
        case kAlpha:
        case kBytes:
            def.Size = field.declared;
            break;
        case kBcd:
            // The desktop engine reported a Paradox BCD field with 32 digits of precision and
            // the field's decimal places as its size.
            def.Size = field.declared;
            def.Precision = kBcdDigits;
            break;
        default:
            if (IsBlobCode(field.code))
                def.Size = static_cast<int>(field.stored - kBlobPointerBytes);
            break;
    }
    return def;
}

std::string TableCodePage(const PxHeader& header, const std::string& override_name,
                          const std::string& file) {
    if (!override_name.empty()) {
        if (!KnownToIconv(override_name)) {
            throw SourceError("Paradox table " + file + ": the code page " + override_name +
                              " is unknown");
        }
        return override_name;
    }
    if (header.codepage != 0) {
        std::string name = text::CodePageName(header.codepage);
        if (name.empty()) name = "CP" + std::to_string(header.codepage);
        if (KnownToIconv(name)) return name;
    }
    // Tables without a code page in the header: 3.x tables of DOS, and tables of the HP
    // Roman-8 language driver.
    if (text::UpperLatin(header.sort_order) == "BLROM800") return "HP-ROMAN8";
    return "CP437";
}

std::string FormattedMemoText(const std::string& blob) {
    if (blob.size() >= kFmtTextAt) {
        const unsigned char* p = Bytes(blob);
        std::uint32_t tag = U32(p);
        std::uint32_t length = U32(p + 4);
        if (tag == 7 && length <= blob.size() - kFmtTextAt) {
            std::string text = blob.substr(kFmtTextAt, length);
            while (!text.empty() && text.back() == '\0')
                text.pop_back();
            return text;
        }
    }
    return blob;
}

}  // namespace dorvask::source::paradox
