#include "source/paradox/px_indexes.h"

#include <algorithm>
#include <cctype>

#include "model/records.h"
#include "model/text.h"
#include "source/paradox/px_files.h"
#include "source/paradox/px_format.h"
#include "source/paradox/px_header.h"
#include "source/source_text.h"

namespace dorvask::source::paradox {

namespace fs = std::filesystem;

namespace {

// Bits of the header byte 0x55 of an index file (written by Paradox 7 and later).
constexpr std::uint8_t kFlagCaseInsensitive = 0x01;
constexpr std::uint8_t kFlagDescending = 0x10;
constexpr std::uint8_t kFlagUnique = 0x20;

bool IsHex(char c) {
    return std::isxdigit(static_cast<unsigned char>(c)) != 0;
}

bool IsComposite(const std::string& ext) {
    return ext.size() >= 4 && ext.compare(0, 3, ".XG") == 0;
}

std::uint8_t OptionsFromFlags(std::uint8_t flags) {
    std::uint8_t options = 0;
    if (flags & kFlagCaseInsensitive) options |= kIndexCaseInsensitive;
    if (flags & kFlagDescending) options |= kIndexDescending;
    if (flags & kFlagUnique) options |= kIndexUnique;
    return options;
}

PxHeader ReadIndexHeader(const fs::path& file) {
    PxFile f(file);
    PxHeader h = ReadHeader(f);
    // An index whose header is damaged cannot be trusted to name its fields.
    if (!h.faults.empty())
        throw SourceError("Paradox index file " + file.string() + ": " + h.faults[0]);
    return h;
}

// The index file holds the index fields, then the table's key fields, then the number of the
// data block that holds the record. Its field number list names the table's field for each
// index field and counts positions for the fields after them. Which of the fields are the
// index's own is told by that list and the key fields' names; the first reading that fits
// them all is taken.
bool KeyTailFits(const PxHeader& h, std::size_t own, const std::vector<int>& tail_keys,
                 const std::vector<std::string>& stored_names) {
    std::size_t n = h.fields.size();
    if (own + tail_keys.size() + 1 != n) return false;
    for (std::size_t i = 0; i < tail_keys.size(); ++i) {
        if (h.fields[own + i].name != stored_names[static_cast<std::size_t>(tail_keys[i] - 1)])
            return false;
    }
    return true;
}

std::vector<int> CompositeFields(const PxHeader& h, int key_fields,
                                 const std::vector<std::string>& stored_names) {
    std::size_t n = h.field_numbers.size();
    if (n < 2 || n != h.fields.size()) return {};
    int table_fields = static_cast<int>(stored_names.size());
    for (std::size_t own = 1; own < n; ++own) {
        std::vector<int> fields(h.field_numbers.begin(),
                                h.field_numbers.begin() + static_cast<std::ptrdiff_t>(own));
        int last = fields.back();
        if (last < 1 || last > table_fields ||
            std::find(fields.begin(), fields.end() - 1, last) != fields.end() - 1) {
            break;  // no longer a list of distinct fields of the table
        }
        bool positions = true;
        for (std::size_t i = own; i < n; ++i)
            positions = positions && h.field_numbers[i] == static_cast<int>(i) + 1;
        if (!positions) continue;
        std::vector<int> all_keys, missing_keys;
        for (int k = 1; k <= key_fields; ++k) {
            all_keys.push_back(k);
            if (std::find(fields.begin(), fields.end(), k) == fields.end())
                missing_keys.push_back(k);
        }
        if (KeyTailFits(h, own, missing_keys, stored_names) ||
            KeyTailFits(h, own, all_keys, stored_names)) {
            return fields;
        }
    }
    // No reading fits: the fields before the key fields and the block number.
    std::size_t own = n - 1 > static_cast<std::size_t>(key_fields)
                          ? n - 1 - static_cast<std::size_t>(key_fields)
                          : 1;
    return std::vector<int>(h.field_numbers.begin(),
                            h.field_numbers.begin() + static_cast<std::ptrdiff_t>(own));
}

IndexDef ReadIndex(const fs::path& file, const std::vector<std::string>& stored_names,
                   const std::vector<std::string>& field_names, int key_fields,
                   const std::string& codepage) {
    PxHeader h = ReadIndexHeader(file);
    std::string ext = UpperExtension(file);
    bool composite = IsComposite(ext);
    auto fail = [&](const std::string& what) {
        throw SourceError("Paradox index file " + file.string() + ": " + what);
    };
    bool type_ok =
        composite ? (h.file_type == kCompositeIndex || h.file_type == kCompositeIndexMaintained)
                  : (h.file_type == kSecondaryIndex || h.file_type == kSecondaryIndexMaintained);
    if (!type_ok) fail("file type " + std::to_string(h.file_type) + " is no secondary index");

    std::vector<int> fields;
    if (composite) {
        fields = CompositeFields(h, key_fields, stored_names);
    } else if (h.index_field != 0) {
        fields.push_back(h.index_field);
    } else if (!h.field_numbers.empty()) {
        fields.push_back(h.field_numbers[0]);
    }
    if (fields.empty()) fail("the indexed fields are not listed");

    IndexDef index;
    for (int number : fields) {
        if (number < 1 || number > static_cast<int>(field_names.size())) {
            fail("the index refers to field " + std::to_string(number) + ", which the table lacks");
        }
        if (!index.Fields.empty()) index.Fields += ';';
        index.Fields += field_names[static_cast<std::size_t>(number - 1)];
    }
    index.Options = OptionsFromFlags(h.index_flags);
    if (!composite) {
        index.Name = index.Fields;
    } else if (!h.index_name.empty()) {
        index.Name =
            CleanName(NameToCp1251(text::Convert(h.index_name, codepage.c_str(), "UTF-8")));
    } else {
        index.Name = text::UpperLatin(file.filename().string());
    }
    return index;
}

}  // namespace

bool IsSecondaryIndexExtension(const std::string& ext) {
    if (ext.size() < 3 || ext[0] != '.' || ext[1] != 'X') return false;
    if (IsComposite(ext)) {
        for (std::size_t i = 3; i < ext.size(); ++i) {
            if (!std::isdigit(static_cast<unsigned char>(ext[i]))) return false;
        }
        return ext.size() <= 5;
    }
    return ext.size() == 4 && IsHex(ext[2]) && IsHex(ext[3]);
}

std::vector<IndexDef> ReadSecondaryIndexes(const std::vector<fs::path>& companions,
                                           const std::vector<std::string>& stored_names,
                                           const std::vector<std::string>& field_names,
                                           int key_fields, const std::string& codepage,
                                           std::vector<SourceWarning>& left_out) {
    std::vector<IndexDef> out;
    for (const fs::path& p : companions) {
        if (!IsSecondaryIndexExtension(UpperExtension(p))) continue;
        try {
            out.push_back(ReadIndex(p, stored_names, field_names, key_fields, codepage));
        } catch (const FileAccessError&) {
            throw;  // a damaged index is left out, one that cannot be read is an error
        } catch (const SourceError& e) {
            left_out.push_back({"the index file " + EscapeControl(p.filename().string()) +
                                    " is left out: " + EscapeControl(e.what()),
                                false});
        }
    }
    return out;
}

}  // namespace dorvask::source::paradox
