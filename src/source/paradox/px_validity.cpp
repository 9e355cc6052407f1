#include "source/paradox/px_validity.h"

#include "model/text.h"
#include "source/engine.h"
#include "source/paradox/px_files.h"
#include "source/paradox/px_format.h"

namespace dorvask::source::paradox {

namespace {

constexpr std::size_t kChecksAt = 0x35;     // the first validity check
constexpr std::size_t kCheckHeader = 0x1C;  // fixed part of a check; its values follow
constexpr std::size_t kLookupBytes = 0x50;  // lookup table name and its workspace
constexpr std::size_t kMaxValFile = 16u << 20;

struct FooterField {
    std::uint8_t code = 0;
    std::uint8_t size = 0;
    std::string name;
};

class ValParser {
  public:
    ValParser(std::string bytes, std::string file) : b_(std::move(bytes)), file_(std::move(file)) {}

    [[noreturn]] void Fail(const std::string& what) const {
        throw SourceError("Paradox validity file " + file_ + ": " + what);
    }
    void Need(std::size_t pos, std::size_t n) const {
        if (pos > b_.size() || n > b_.size() - pos)
            Fail("it ends before byte " + std::to_string(pos + n));
    }
    std::uint8_t Byte(std::size_t pos) const {
        Need(pos, 1);
        return Bytes(b_)[pos];
    }
    std::uint16_t Word(std::size_t pos) const {
        Need(pos, 2);
        return U16(Bytes(b_) + pos);
    }
    std::uint32_t Long(std::size_t pos) const {
        Need(pos, 4);
        return U32(Bytes(b_) + pos);
    }

    // The field list at the end of the file: count, field numbers, types and sizes, the table
    // name, then the names. The names are the file's last texts, whatever the table name's
    // room, so they are read from the end.
    std::vector<FooterField> Footer() const {
        std::size_t at = Long(0x09);
        std::size_t count = Word(at);
        if (count == 0 || count > 255) Fail("invalid field count " + std::to_string(count));
        std::size_t types = at + 6 + 2 * count;
        Need(types, 2 * count);
        std::vector<FooterField> fields(count);
        for (std::size_t i = 0; i < count; ++i) {
            fields[i].code = Byte(types + 2 * i);
            fields[i].size = Byte(types + 2 * i + 1);
        }
        std::size_t names_from = types + 2 * count;
        std::size_t end = b_.size();
        if (end <= names_from || b_[end - 1] != '\0') Fail("the field names are missing");
        for (std::size_t i = count; i-- > 0;) {
            std::size_t stop = end - 1;  // the NUL of this name
            std::size_t start = stop;
            while (start > names_from && b_[start - 1] != '\0')
                --start;
            if (start == stop) Fail("the field names are missing");
            fields[i].name = b_.substr(start, stop - start);
            end = start;
        }
        return fields;
    }

    // Flags for the footer's fields.
    std::vector<bool> RequiredFlags(const std::vector<FooterField>& fields) const {
        std::vector<bool> required(fields.size(), false);
        std::size_t checks = Byte(0x02);
        std::size_t pos = kChecksAt;
        for (std::size_t i = 0; i < checks; ++i) {
            Need(pos, kCheckHeader);
            std::size_t field = Byte(pos);
            if (field >= fields.size())
                Fail("a validity check names field " + std::to_string(field + 1));
            if (Byte(pos + 2) == 1) required[field] = true;
            std::size_t value = StoredSize(fields[field].code, fields[field].size);
            std::size_t next = pos + kCheckHeader;
            if (Long(pos + 0x04) != 0) next += kLookupBytes;
            for (std::size_t hint = 0x0C; hint <= 0x14; hint += 4) {
                if (Long(pos + hint) != 0) next += value;  // minimum, maximum, default
            }
            if (Long(pos + 0x18) != 0) next += Byte(pos + 1);  // picture
            pos = next;
        }
        return required;
    }

  private:
    std::string b_;
    std::string file_;
};

}  // namespace

std::vector<bool> ReadRequiredFields(const std::filesystem::path& val_file,
                                     const std::vector<std::string>& field_names) {
    std::vector<bool> required(field_names.size(), false);
    PxFile f(val_file);
    if (f.Size() > kMaxValFile)
        throw SourceError("Paradox validity file " + f.Name() + " is too large");
    std::string bytes = f.ReadAt(0, static_cast<std::size_t>(f.Size()));
    ValParser val(bytes, f.Name());
    int version = val.Byte(0x01);
    if (version < 9 || version > 12) return required;
    std::vector<FooterField> fields = val.Footer();
    std::vector<bool> flags = val.RequiredFlags(fields);
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (!flags[i]) continue;
        for (std::size_t k = 0; k < field_names.size(); ++k) {
            if (text::EqualIgnoringLatinCase(field_names[k], fields[i].name)) required[k] = true;
        }
    }
    return required;
}

}  // namespace dorvask::source::paradox
