#include "source/paradox/paradox_table.h"

#include <cstdio>
#include <optional>

#include "model/records.h"
#include "model/text.h"
#include "source/codepage_check.h"
#include "source/missing_memo.h"
#include "source/paradox/px_blob.h"
#include "source/paradox/px_blocks.h"
#include "source/paradox/px_describe.h"
#include "source/paradox/px_files.h"
#include "source/paradox/px_format.h"
#include "source/paradox/px_header.h"
#include "source/paradox/px_indexes.h"
#include "source/paradox/px_validity.h"
#include "source/paradox/px_values.h"
#include "source/source_text.h"

namespace dorvask::source {

namespace fs = std::filesystem;
using namespace paradox;

namespace {

PxHeader ReadDataHeader(PxFile& file) {
    PxHeader h = ReadHeader(file);
    if (h.file_type != kKeyedTable && h.file_type != kUnkeyedTable) {
        throw SourceError("Paradox file " + file.Name() + " is an index file (type " +
                          std::to_string(h.file_type) + "), not a table");
    }
    return h;
}

class ParadoxTable final : public SourceTable {
  public:
    ParadoxTable(const fs::path& file, const OpenOptions& options)
        : data_(file),
          header_(ReadDataHeader(data_)),
          companions_(CompanionFiles(file)),
          cursor_(data_, header_),
          codepage_(TableCodePage(header_, options.codepage, data_.Name())),
          blobs_(FindCompanion(companions_, ".MB"), fs::path(file).replace_extension(".MB"),
                 header_.encryption) {
        for (const std::string& fault : header_.faults)
            AddWarning({Label() + ": " + fault, false});
        Describe();
        CheckChain();
        NoteMissingBlobFile();
        if (options.codepage.empty() && header_.codepage != 0) CheckCodePage();
    }

    const std::vector<FieldDef>& Fields() const override { return fields_; }
    const std::vector<IndexDef>& Indexes() const override { return indexes_; }
    const std::vector<RelationDef>& Relations() const override { return relations_; }
    std::int64_t RecordCount() const override { return cursor_.RecordsInChain(); }
    std::string CodePage() const override { return codepage_; }

    void First() override {
        cursor_.First();
        ordinal_ = first_ordinal_;
    }
    bool ReadPart(int part, int parts) override {
        if (parts < 1 || part < 0 || part >= parts) return false;
        first_ordinal_ =
            cursor_.Restrict(static_cast<std::size_t>(part), static_cast<std::size_t>(parts));
        return true;
    }
    void Next() override {
        cursor_.Next();
        ++ordinal_;
    }

    std::optional<MissingMemoFile> MissingMemo() const override { return missing_.Info(); }
    void SetMissingMemosNull(bool on) override { missing_.SetNull(on); }
    std::int64_t LostMemoValues() const override { return missing_.Lost(); }
    bool Eof() const override { return cursor_.Eof(); }

    Value GetValue(int field) const override {
        const PxFieldInfo& f = Field(field);
        const unsigned char* p = cursor_.Record() + f.offset;
        switch (f.code) {
            case kAlpha: {
                std::string_view raw = AlphaBytes(p, f.stored);
                if (raw.empty()) return Value::Null();
                return Value::Str(Decode(raw));
            }
            case kBytes:
                return StoredBytes(p, f.stored);
            case kMemo:
            case kFmtMemo:
            case kBlob:
            case kOle:
            case kGraphic: {
                if (blobs_.NeedsMissingFile(p, f.stored)) {
                    missing_.Lose(ordinal_, field);
                    return Value::Null();
                }
                std::string blob;
                if (!ReadBlob(field, p, blob)) return Value::Null();
                if (f.code == kMemo) return Value::Str(Decode(blob));
                if (f.code == kFmtMemo) return Value::Str(Decode(FormattedMemoText(blob)));
                return Value::Bytes(std::move(blob));
            }
            default:
                if (!IsKnownCode(f.code)) return StoredBytes(p, f.stored);
                try {
                    return DecodeFixed(f.code, p);
                } catch (const PxValueError& e) {
                    Fail(field, p, f.stored, e.what());
                }
        }
    }

    bool IsNull(int field) const override {
        const PxFieldInfo& f = Field(field);
        const unsigned char* p = cursor_.Record() + f.offset;
        if (IsBlobCode(f.code)) {
            if (blobs_.NeedsMissingFile(p, f.stored)) {
                missing_.Lose(ordinal_, field);
                return true;
            }
            return U32(p + f.stored - kBlobPointerBytes + 4) == 0;
        }
        if (f.code == kAlpha) return p[0] == 0;
        return IsBlank(p, f.stored);
    }

    std::string Binary(int field) const override {
        const PxFieldInfo& f = Field(field);
        const unsigned char* p = cursor_.Record() + f.offset;
        if (IsBlobCode(f.code)) {
            if (blobs_.NeedsMissingFile(p, f.stored)) {
                missing_.Lose(ordinal_, field);
                return {};
            }
            std::string blob;
            ReadBlob(field, p, blob);
            return blob;
        }
        if (f.code == kAlpha) return std::string(AlphaBytes(p, f.stored));
        if (f.code == kBytes || !IsKnownCode(f.code)) return StoredBytes(p, f.stored).text;
        return SourceTable::Binary(field);
    }

  private:
    // The value of `field` in the current record, stored as `n` bytes at `p`, cannot be read.
    [[noreturn]] void Fail(int field, const unsigned char* p, std::size_t n,
                           const std::string& reason) const {
        throw ValueError(
            "Paradox table " + data_.Name() + ", record " + std::to_string(ordinal_ + 1),
            text::Cp1251ToUtf8(fields_[static_cast<std::size_t>(field)].Name),
            std::string_view(reinterpret_cast<const char*>(p), n), reason);
    }

    // The blob of `field` in the current record; false for a blank one. A blob the .MB file
    // cannot give is an error of that value: the record's other values still read.
    bool ReadBlob(int field, const unsigned char* p, std::string& out) const {
        const PxFieldInfo& f = header_.fields[static_cast<std::size_t>(field)];
        try {
            return blobs_.Read(p, f.stored, out);
        } catch (const SourceError& e) {
            // The pointer at the end of the field is what went wrong, not the leader.
            Fail(field, p + f.stored - kBlobPointerBytes, kBlobPointerBytes,
                 std::string("points to no readable blob: ") + e.what());
        }
    }

    // A bytes field, or one of a type code no reader knows: its bytes as stored; all zero is
    // Paradox's blank.
    static Value StoredBytes(const unsigned char* p, std::size_t n) {
        if (IsBlank(p, n)) return Value::Null();
        return Value::Bytes(std::string(reinterpret_cast<const char*>(p), n));
    }

    // An alpha value ends at its first NUL, as the engines read it.
    static std::string_view AlphaBytes(const unsigned char* p, std::size_t n) {
        std::string_view raw(reinterpret_cast<const char*>(p), n);
        std::size_t nul = raw.find('\0');
        return nul == std::string_view::npos ? raw : raw.substr(0, nul);
    }

    std::string Decode(std::string_view raw) const {
        return text::Convert(raw, codepage_.c_str(), "UTF-8");
    }

    const PxFieldInfo& Field(int field) const {
        if (field < 0 || field >= static_cast<int>(header_.fields.size())) {
            throw SourceError("Paradox table " + data_.Name() + " has no field " +
                              std::to_string(field));
        }
        if (cursor_.Eof()) {
            throw SourceError("Paradox table " + data_.Name() + ": no current record to read");
        }
        return header_.fields[static_cast<std::size_t>(field)];
    }

    void Describe() {
        std::vector<std::string> names;
        std::vector<std::string> stored_names;
        for (const PxFieldInfo& f : header_.fields) {
            names.push_back(CleanFieldName(Label(), NameToCp1251(Decode(f.name))));
            stored_names.push_back(f.name);
            fields_.push_back(DescribeField(f, names.back()));
            fields_.back().Utf8Name = CleanName(Decode(f.name));
            if (!IsKnownCode(f.code)) NoteUnknownCode(f);
        }
        if (header_.file_type == kKeyedTable && header_.key_fields > 0) {
            IndexDef primary;
            primary.Options = kIndexPrimary | kIndexUnique;
            for (int i = 0; i < header_.key_fields; ++i) {
                if (i > 0) primary.Fields += ';';
                primary.Fields += names[static_cast<std::size_t>(i)];
            }
            indexes_.push_back(primary);
        }
        int key_fields = header_.file_type == kKeyedTable ? header_.key_fields : 0;
        std::vector<SourceWarning> left_out;
        for (IndexDef& index : ReadSecondaryIndexes(companions_, stored_names, names, key_fields,
                                                    codepage_, left_out)) {
            indexes_.push_back(std::move(index));
        }
        for (SourceWarning& w : left_out) {
            w.text = Label() + ": " + w.text;
            AddWarning(std::move(w));
        }
        fs::path val = FindCompanion(companions_, ".VAL");
        if (val.empty()) return;
        try {
            ValidityFile checks = ReadValidityFile(val, stored_names, codepage_);
            for (std::size_t i = 0; i < fields_.size(); ++i) {
                fields_[i].Required = checks.required[i];
                fields_[i].Rules = std::move(checks.rules[i]);
            }
            relations_ = std::move(checks.relations);
        } catch (const SourceError& e) {
            // The checks are beside the data: a damaged file costs them, never the table.
            AddWarning({Label() + ": the validity file " + EscapeControl(val.filename().string()) +
                            " is left out (no required fields, defaults, checks or "
                            "master/detail rules): " +
                            e.what(),
                        false});
        }
    }

    std::string Label() const { return EscapeControl(fs::path(data_.Name()).filename().string()); }

    // A field of a type code no reader knows costs nothing: its bytes are copied as they are.
    void NoteUnknownCode(const PxFieldInfo& f) {
        char code[8];
        std::snprintf(code, sizeof code, "0x%02X", f.code);
        AddWarning({Label() + ": the field " + CleanName(Decode(f.name)) + " has the type code " +
                        code + " of " + std::to_string(f.stored) +
                        " bytes, which no reader here knows; its stored bytes are copied as they "
                        "are (BLOB)",
                    false});
    }

    // The chain, the header's count and the file's size may disagree; the records the chain
    // really holds are read, and the difference is told.
    void CheckChain() {
        std::int64_t read = cursor_.RecordsInChain();
        const std::string& problem = cursor_.ChainProblem();
        if (problem.empty() && read == header_.record_count) return;
        std::string text = Label() + ": the header counts " + std::to_string(header_.record_count) +
                           " records, " + std::to_string(read) + " were read";
        if (!problem.empty()) text += " (" + problem + ")";
        AddWarning({text, cursor_.ChainLost() || read < header_.record_count});
    }

    // The field names and the text of the first records, read in the header's code page and
    // in the common ones: a header that names the wrong page is told, never silently
    // overruled. The names count: a table of numbers may hold its only letters there.
    void CheckCodePage() {
        constexpr int kRecords = 300;
        constexpr std::size_t kMemoBytes = 64 * 1024;
        std::vector<std::string> samples;
        for (const PxFieldInfo& f : header_.fields)
            samples.push_back(f.name);
        std::size_t memo_bytes = 0;
        try {
            int n = 0;
            for (cursor_.First(); !cursor_.Eof() && n < kRecords; cursor_.Next(), ++n) {
                for (const PxFieldInfo& f : header_.fields) {
                    const unsigned char* p = cursor_.Record() + f.offset;
                    if (f.code == kAlpha) {
                        std::string_view raw = AlphaBytes(p, f.stored);
                        if (!raw.empty()) samples.emplace_back(raw);
                    } else if ((f.code == kMemo || f.code == kFmtMemo) && memo_bytes < kMemoBytes &&
                               !blobs_.NeedsMissingFile(p, f.stored)) {
                        std::string blob;
                        if (!blobs_.Read(p, f.stored, blob)) continue;
                        if (f.code == kFmtMemo) blob = FormattedMemoText(blob);
                        memo_bytes += blob.size();
                        samples.push_back(std::move(blob));
                    }
                }
            }
        } catch (const SourceError&) {
            // Damage is reported when the records are read; the sample so far still counts.
        }
        cursor_.First();
        std::string likely = BetterCodePage(samples, codepage_);
        if (!likely.empty())
            AddWarning({CodePageWarning(Label(), codepage_, likely), true, likely});
    }

    void NoteMissingBlobFile() {
        const std::string unopened = blobs_.OpenOrGiveUp();
        if (!blobs_.FileMissing()) return;
        std::vector<int> positions;
        std::vector<std::string> names;
        for (std::size_t i = 0; i < header_.fields.size(); ++i) {
            if (!IsBlobCode(header_.fields[i].code)) continue;
            positions.push_back(static_cast<int>(i));
            names.push_back(text::Cp1251ToUtf8(fields_[i].Name));
        }
        if (positions.empty()) return;
        missing_.Set(fs::path(data_.Name()).filename().string(), blobs_.Expected().string(),
                     positions, names, unopened);
        AddWarning(missing_.Warning());
    }

    PxFile data_;
    PxHeader header_;
    std::vector<fs::path> companions_;
    BlockCursor cursor_;
    std::string codepage_;
    mutable BlobReader blobs_;
    mutable AbsentMemoFile missing_;
    std::int64_t ordinal_ = 0;
    std::int64_t first_ordinal_ = 0;  // of the first record of the part read
    std::vector<FieldDef> fields_;
    std::vector<IndexDef> indexes_;
    std::vector<RelationDef> relations_;
};

}  // namespace

std::unique_ptr<SourceTable> OpenParadoxTable(const fs::path& file, const OpenOptions& options) {
    return std::make_unique<ParadoxTable>(file, options);
}

}  // namespace dorvask::source
