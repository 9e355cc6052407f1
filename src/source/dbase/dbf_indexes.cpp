#include "source/dbase/dbf_indexes.h"

#include "model/records.h"
#include "model/text.h"
#include "model/types.h"
#include "source/dbase/code_pages.h"
#include "source/source_text.h"

namespace dorvask::source {

namespace {

bool IsIdentifier(std::string_view s) {
    if (s.empty()) return false;
    for (char c : s) {
        auto b = static_cast<unsigned char>(c);
        bool ok = b >= 0x80 || c == '_' || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') ||
                  (c >= 'a' && c <= 'z');
        if (!ok) return false;
    }
    return true;
}

bool IsText(const FieldDef& f) {
    return f.Type == ftString;
}

// The field a part of a key names: the field itself, or UPPER(field) of a text field, whose
// values are unique as they are when they are unique upper-cased.
const FieldDef* KeyPartField(std::string part, const std::vector<FieldDef>& fields, bool& upper) {
    const std::string head = text::UpperLatin(part.substr(0, 6));
    const bool upper_cased = head == "UPPER(" && !part.empty() && part.back() == ')';
    if (upper_cased) part = text::TrimBlanks(part.substr(6, part.size() - 7));
    if (!IsIdentifier(part)) return nullptr;
    for (const FieldDef& f : fields) {
        if (!text::EqualIgnoringLatinCase(f.Name, part)) continue;
        if (upper_cased && !IsText(f)) return nullptr;
        upper = upper || upper_cased;
        return &f;
    }
    return nullptr;
}

// The field names of a key such as "LAST+FIRST" or "UPPER(NAME)"; empty when the key is
// anything else. `upper` tells that a part was upper-cased.
std::vector<std::string> KeyFields(const std::string& key, const std::vector<FieldDef>& fields,
                                   bool& upper) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start <= key.size()) {
        std::size_t plus = key.find('+', start);
        std::string part = text::TrimBlanks(
            key.substr(start, plus == std::string::npos ? std::string::npos : plus - start));
        const FieldDef* match = KeyPartField(part, fields, upper);
        if (!match) return {};
        out.push_back(match->Name);
        if (plus == std::string::npos) break;
        start = plus + 1;
    }
    return out;
}

std::vector<IndexTag> ReadTagsOf(const std::filesystem::path& path, bool cdx) {
    BinaryFile file(path);
    return cdx ? ReadCdxTags(file) : ReadMdxTags(file);
}

}  // namespace

void IndexDamaged(const BinaryFile& file, const std::string& what) {
    throw SourceError(file.Path().string() + " is a damaged index file (" + what + ")");
}

std::string CString(std::string_view s) {
    return std::string(s.substr(0, s.find('\0')));
}

IndexDef IndexFromTag(const IndexTag& tag, const std::vector<FieldDef>& fields,
                      const std::string& codepage) {
    IndexDef def;
    def.Name = CleanName(text::TrimBlanks(DecodeToCp1251(tag.name, codepage)));
    std::string key = text::TrimBlanks(DecodeToCp1251(tag.expression, codepage));
    if (tag.unique) def.Options |= kIndexUnique;
    if (tag.descending) def.Options |= kIndexDescending;
    bool upper = false;
    std::vector<std::string> names =
        tag.filter.empty() ? KeyFields(key, fields, upper) : std::vector<std::string>{};
    if (names.empty()) {
        // A filtered tag is no plain index either: it keeps the condition beside its key.
        def.Options |= kIndexExpression;
        def.Expression = key;
        if (!tag.filter.empty()) {
            def.Expression += " FOR " + text::TrimBlanks(DecodeToCp1251(tag.filter, codepage));
        }
        return def;
    }
    for (const std::string& n : names)
        def.Fields += (def.Fields.empty() ? "" : ";") + n;
    // Kept beside its fields, so the key's letter case rule can be told.
    if (upper) def.Expression = key;
    return def;
}

std::vector<IndexDef> ReadProductionIndex(const std::filesystem::path& table,
                                          const DbfHeader& header,
                                          const std::vector<FieldDef>& fields,
                                          const std::string& codepage,
                                          std::vector<SourceWarning>& left_out) {
    if (!(header.table_flags & 0x01) || header.flavor == DbfFlavor::DBase2) return {};
    // FoxPro keeps a compound .CDX, dBase IV and later a .MDX; FoxPro 2 writes its tables with
    // the dBase III version byte, so for those either may be there.
    bool fox_first = header.IsFoxPro() || header.flavor == DbfFlavor::DBase3;
    std::vector<IndexTag> tags;
    bool found = false;
    for (bool cdx : {fox_first, !fox_first}) {
        std::filesystem::path path = FindSibling(table, cdx ? ".CDX" : ".MDX");
        if (path.empty()) continue;
        try {
            tags = ReadTagsOf(path, cdx);
            found = true;
        } catch (const FileAccessError&) {
            throw;  // a damaged index is left out, one that cannot be read is an error
        } catch (const SourceError& e) {
            left_out.push_back({"the index file " + EscapeControl(path.filename().string()) +
                                    " is left out: " + EscapeControl(e.what()),
                                false});
        }
        break;
    }
    std::vector<IndexDef> out;
    if (!found) return out;
    for (const IndexTag& tag : tags)
        out.push_back(IndexFromTag(tag, fields, codepage));
    return out;
}

}  // namespace dorvask::source
