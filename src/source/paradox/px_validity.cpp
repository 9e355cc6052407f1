#include "source/paradox/px_validity.h"

#include "model/text.h"
#include "source/paradox/px_files.h"
#include "source/paradox/px_format.h"
#include "source/paradox/px_values.h"

namespace dorvask::source::paradox {

namespace {

constexpr std::size_t kChecksAt = 0x35;     // the first validity check
constexpr std::size_t kCheckHeader = 0x1C;  // fixed part of a check; its values follow
constexpr std::size_t kLookupBytes = 0x50;  // lookup table name and its workspace
constexpr std::size_t kLookupNameBytes = 0x1A;
constexpr std::size_t kRuleBytes = 0x1E0;  // one referential integrity rule
constexpr std::size_t kMaxRuleFields = 16;
constexpr std::size_t kMaxValFile = 16u << 20;

struct FooterField {
    std::uint8_t code = 0;
    std::uint8_t size = 0;
    std::uint16_t number = 0;  // the field's number in the table, 1-based
    std::string name;
};

class ValParser {
  public:
    ValParser(std::string bytes, std::string file, std::string codepage)
        : b_(std::move(bytes)), file_(std::move(file)), codepage_(std::move(codepage)) {}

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
    // The text of at most n bytes at pos, up to its NUL, in UTF-8.
    std::string Text(std::size_t pos, std::size_t n) const {
        Need(pos, n);
        std::string raw = b_.substr(pos, n);
        raw = raw.substr(0, raw.find('\0'));
        return text::Convert(raw, codepage_.c_str(), "UTF-8");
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
            fields[i].number = Word(at + 6 + 2 * i);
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

    // A minimum, maximum or default as the field's records keep it.
    Value StoredValue(const FooterField& f, std::size_t pos, std::size_t size) const {
        Need(pos, size);
        const unsigned char* p = Bytes(b_) + pos;
        if (IsBlank(p, size) || IsBlobCode(f.code) || f.code == kBytes) return Value::Null();
        if (f.code == kAlpha) return Value::Str(Text(pos, size));
        try {
            return DecodeFixed(f.code, p);
        } catch (const PxValueError& e) {
            Fail("a value of field " + f.name + " " + e.what());
        }
    }

    // The checks, for the footer's fields.
    void Checks(const std::vector<FooterField>& fields, std::vector<bool>& required,
                std::vector<FieldRules>& rules) const {
        required.assign(fields.size(), false);
        rules.assign(fields.size(), FieldRules());
        std::size_t checks = Byte(0x02);
        std::size_t pos = kChecksAt;
        for (std::size_t i = 0; i < checks; ++i) {
            Need(pos, kCheckHeader);
            std::size_t field = Byte(pos);
            if (field >= fields.size())
                Fail("a validity check names field " + std::to_string(field + 1));
            const FooterField& f = fields[field];
            FieldRules& r = rules[field];
            if (Byte(pos + 2) == 1) required[field] = true;
            const std::size_t size = StoredSize(f.code, f.size);
            std::size_t next = pos + kCheckHeader;
            if (Long(pos + 0x04) != 0) {
                r.Unmapped.push_back("lookup table " + Text(next, kLookupNameBytes));
                next += kLookupBytes;
            }
            Value minimum, maximum;
            for (Value* v : {&minimum, &maximum, &r.Default}) {
                const std::size_t hint = v == &minimum ? 0x0C : v == &maximum ? 0x10 : 0x14;
                if (Long(pos + hint) == 0) continue;
                *v = StoredValue(f, next, size);
                next += size;
            }
            if (!minimum.IsNull()) r.Checks.push_back({">=", minimum});
            if (!maximum.IsNull()) r.Checks.push_back({"<=", maximum});
            if (Long(pos + 0x18) != 0) {
                const std::size_t length = Byte(pos + 1);
                r.Unmapped.push_back("picture \"" + Text(next, length) + "\"");
                next += length;
            }
            pos = next;
        }
    }

    // The referential integrity rules whose detail the table is: a count, then the rules;
    // a count of 0 marks the list of a master's dependents instead.
    std::vector<RelationDef> Relations(const std::vector<FooterField>& fields) const {
        std::vector<RelationDef> out;
        const std::size_t at = Long(0x0D);
        if (at == 0) return out;
        const std::size_t count = Word(at);
        for (std::size_t k = 0; k < count; ++k) {
            const std::size_t rule = at + 2 + k * kRuleBytes;
            Need(rule, kRuleBytes);
            RelationDef r;
            r.Name = text::Convert(Text(rule, 0x40), "UTF-8", "CP1251");
            std::string master = Text(rule + 0xD4, 0x72);
            master = master.substr(master.find_last_of("\\/:") == std::string::npos
                                       ? 0
                                       : master.find_last_of("\\/:") + 1);
            r.MasterTable = text::Convert(master, "UTF-8", "CP1251");
            r.CascadeUpdate = Long(rule + 0x19A) == 1;
            const std::size_t n = Word(rule + 0x19E);
            if (n == 0 || n > kMaxRuleFields || r.MasterTable.empty())
                Fail("referential integrity rule " + std::to_string(k + 1) + " is damaged");
            for (std::size_t i = 0; i < n; ++i) {
                const std::uint16_t number = Word(rule + 0x1A0 + 2 * i);
                const FooterField* f = nullptr;
                for (const FooterField& candidate : fields) {
                    if (candidate.number == number) f = &candidate;
                }
                if (!f)
                    Fail("referential integrity rule " + std::to_string(k + 1) + " names field " +
                         std::to_string(number));
                r.Fields.push_back(f->name);
            }
            out.push_back(std::move(r));
        }
        return out;
    }

  private:
    std::string b_;
    std::string file_;
    std::string codepage_;
};

}  // namespace

ValidityFile ReadValidityFile(const std::filesystem::path& val_file,
                              const std::vector<std::string>& field_names,
                              const std::string& codepage) {
    ValidityFile out;
    out.required.assign(field_names.size(), false);
    out.rules.assign(field_names.size(), FieldRules());
    PxFile f(val_file);
    if (f.Size() > kMaxValFile)
        throw SourceError("Paradox validity file " + f.Name() + " is too large");
    std::string bytes = f.ReadAt(0, static_cast<std::size_t>(f.Size()));
    ValParser val(bytes, f.Name(), codepage);
    int version = val.Byte(0x01);
    if (version < 9 || version > 12) return out;
    std::vector<FooterField> fields = val.Footer();
    std::vector<bool> required;
    std::vector<FieldRules> rules;
    val.Checks(fields, required, rules);
    for (std::size_t i = 0; i < fields.size(); ++i) {
        for (std::size_t k = 0; k < field_names.size(); ++k) {
            if (!text::EqualIgnoringLatinCase(field_names[k], fields[i].name)) continue;
            if (required[i]) out.required[k] = true;
            out.rules[k] = rules[i];
        }
    }
    out.relations = val.Relations(fields);
    // The rules name the fields as the table's own header does.
    for (RelationDef& r : out.relations) {
        for (std::string& name : r.Fields)
            name = text::Convert(name, codepage.c_str(), "CP1251");
    }
    return out;
}

}  // namespace dorvask::source::paradox
