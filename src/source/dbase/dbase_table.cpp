#include "source/dbase/dbase_table.h"

#include <algorithm>
#include <cstdio>
#include <optional>

#include "model/text.h"
#include "model/types.h"
#include "source/codepage_check.h"
#include "source/dbase/code_pages.h"
#include "source/dbase/dbc_container.h"
#include "source/dbase/dbf_header.h"
#include "source/dbase/dbf_indexes.h"
#include "source/dbase/dbf_values.h"
#include "source/dbase/file_access.h"
#include "source/dbase/memo_file.h"
#include "source/missing_memo.h"
#include "source/source_text.h"

namespace dorvask::source {

namespace {

namespace fs = std::filesystem;

// Records are read in chunks of about this many bytes.
constexpr std::size_t kChunkBytes = 256 * 1024;
// How much character data decides the code page of a table that does not name one.
constexpr std::size_t kGuessSampleBytes = 64 * 1024;

class DbaseTable : public SourceTable {
  public:
    DbaseTable(const fs::path& path, const OpenOptions& options);

    const std::vector<FieldDef>& Fields() const override { return fields_; }
    const std::vector<IndexDef>& Indexes() const override { return indexes_; }
    const std::vector<RelationDef>& Relations() const override { return relations_; }
    std::int64_t RecordCount() const override;
    std::string CodePage() const override { return codepage_; }

    void First() override;
    void Next() override;
    bool Eof() const override { return current_ >= header_.record_count; }

    Value GetValue(int field) const override;
    std::string Binary(int field) const override;

    std::optional<MissingMemoFile> MissingMemo() const override { return missing_.Info(); }
    void SetMissingMemosNull(bool on) override { missing_.SetNull(on); }
    std::int64_t LostMemoValues() const override { return missing_.Lost(); }

  private:
    // The code page of the text; `claimed` tells whether the header named it.
    std::string DecideCodePage(const OpenOptions& options, bool& claimed) const;
    void CheckCodePage();
    void OpenMemoFile();
    // What the Visual FoxPro database container the table belongs to keeps about it; nothing
    // for a free table. A container that cannot be read costs its rules, with a warning.
    std::optional<ContainerTable> ReadOwnContainer();
    // Moves to the first live record at or after `record`.
    void SeekLive(std::uint32_t record);
    const char* Record(std::uint32_t record);
    std::string_view RawField(const DbfField& f) const;
    const DbfField& Stored(int field) const;
    bool NullFlagSet(int bit) const;
    // The stored bytes of a memo field's memo; nullopt when the field points at none.
    std::optional<std::string> MemoBytes(int field, const DbfField& f, std::string_view raw) const;
    std::string Label() const { return EscapeControl(file_.Path().filename().string()); }
    // The value of `f` in the current record, stored as `raw`, cannot be read.
    [[noreturn]] void FailField(const DbfField& f, std::string_view raw,
                                const std::string& reason) const;

    BinaryFile file_;
    DbfHeader header_;
    std::string codepage_;
    std::vector<FieldDef> fields_;
    std::vector<std::size_t> stored_;  // model field -> header field
    std::vector<IndexDef> indexes_;
    std::vector<RelationDef> relations_;
    std::unique_ptr<MemoFile> memo_;
    mutable AbsentMemoFile missing_;
    mutable std::optional<std::int64_t> live_count_;

    std::string chunk_;
    std::uint32_t chunk_first_ = 0;
    std::uint32_t chunk_records_ = 0;
    std::uint32_t current_ = 0;
    const char* record_ = nullptr;
};

DbaseTable::DbaseTable(const fs::path& path, const OpenOptions& options)
    : file_(path), header_(ReadDbfHeader(file_)) {
    for (const SourceWarning& note : header_.notes)
        AddWarning({Label() + ": " + note.text, note.data_loss});
    bool claimed = false;
    codepage_ = DecideCodePage(options, claimed);
    for (std::size_t i = 0; i < header_.fields.size(); ++i) {
        const DbfField& f = header_.fields[i];
        // _NullFlags and other system fields are bookkeeping, not data.
        if (f.type == '0' || (f.flags & kFieldSystem)) continue;
        fields_.push_back(DescribeDbfField(f, header_.flavor, codepage_));
        stored_.push_back(i);
        fields_.back().Name = CleanFieldName(Label(), fields_.back().Name);
        if (!IsReadableDbfType(f, header_.flavor)) {
            char code[8];
            std::snprintf(code, sizeof code, "0x%02X", static_cast<unsigned char>(f.type));
            AddWarning({Label() + ": the field " + DecodeToUtf8(f.raw_name, codepage_) +
                            " has the type " + QuoteStored(std::string_view(&f.type, 1)) + " (" +
                            code + ") of " + std::to_string(f.length) +
                            " bytes, which no reader here knows; its stored bytes are copied "
                            "as they are (BLOB)",
                        false});
        }
    }
    if (fields_.empty()) {
        AddWarning({Label() + ": the table has no fields; its records hold no values", false});
    }
    if (header_.HasMemoFields()) OpenMemoFile();
    std::vector<SourceWarning> left_out;
    // The container's long names come first: the tags' keys are written with them.
    const std::optional<ContainerTable> container = ReadOwnContainer();
    if (container) ApplyContainerFields(*container, fields_, left_out);
    indexes_ = ReadProductionIndex(path, header_, fields_, codepage_, left_out);
    if (container) relations_ = ApplyContainerKeys(*container, indexes_, left_out);
    for (SourceWarning& w : left_out) {
        w.text = Label() + ": " + w.text;
        AddWarning(std::move(w));
    }
    if (claimed) CheckCodePage();
    First();
}

std::string DbaseTable::DecideCodePage(const OpenOptions& options, bool& claimed) const {
    if (!options.codepage.empty()) return ResolveCodePage(options.codepage);
    claimed = true;
    std::string cp = CodePageFromLanguageDriver(header_.language_driver);
    if (!cp.empty()) return cp;
    if (header_.flavor == DbfFlavor::DBase7) {
        std::string name = file_.ReadSome(32, 32);
        cp = CodePageFromDriverName(name.substr(0, name.find('\0')));
        if (!cp.empty()) return cp;
    }
    claimed = false;
    // Unmarked tables: judge by the names and the character data of the first records.
    std::string sample;
    for (const DbfField& f : header_.fields)
        sample += f.raw_name;
    std::uint32_t records = std::min<std::uint32_t>(
        header_.record_count, static_cast<std::uint32_t>(std::max<std::size_t>(
                                  1, kGuessSampleBytes / header_.record_length)));
    std::string data = file_.ReadSome(header_.header_length,
                                      static_cast<std::size_t>(records) * header_.record_length);
    for (std::uint32_t r = 0; r < records; ++r) {
        for (const DbfField& f : header_.fields) {
            if (f.type != 'C') continue;
            std::size_t at = static_cast<std::size_t>(r) * header_.record_length +
                             static_cast<std::size_t>(f.offset);
            if (at + static_cast<std::size_t>(f.length) > data.size()) continue;
            sample += TrimCharacterField(
                std::string_view(data).substr(at, static_cast<std::size_t>(f.length)));
            sample += ' ';
        }
    }
    return GuessCodePage(sample);
}

// The field names, character fields and memos of the first records, read in the header's code
// page and in the common ones: a header that names the wrong page is told, never silently
// overruled. The names count: a table of numbers may hold its only letters there.
void DbaseTable::CheckCodePage() {
    constexpr std::uint32_t kRecords = 300;
    constexpr std::size_t kMemoBytes = 64 * 1024;
    std::vector<std::string> samples;
    for (const DbfField& f : header_.fields)
        samples.push_back(f.raw_name);
    std::size_t memo_bytes = 0;
    try {
        std::uint32_t n = 0;
        for (SeekLive(0); !Eof() && n < kRecords; SeekLive(current_ + 1), ++n) {
            for (int i = 0; i < FieldCount(); ++i) {
                const DbfField& f = header_.fields[stored_[static_cast<std::size_t>(i)]];
                if (f.type == 'C') {
                    samples.emplace_back(TrimCharacterField(RawField(f)));
                } else if (Type(i) == ftMemo && memo_ && memo_bytes < kMemoBytes) {
                    std::optional<std::string> memo = MemoBytes(i, f, RawField(f));
                    if (!memo) continue;
                    memo_bytes += memo->size();
                    samples.push_back(std::move(*memo));
                }
            }
        }
    } catch (const SourceError&) {
        // Damage is reported when the records are read; the sample so far still counts.
    }
    std::string likely = BetterCodePage(samples, codepage_);
    if (!likely.empty()) AddWarning({CodePageWarning(Label(), codepage_, likely), true, likely});
}

std::optional<ContainerTable> DbaseTable::ReadOwnContainer() {
    // A Visual FoxPro header ends with the path of its container (263 bytes), after the field
    // list's mark.
    constexpr std::size_t kBacklinkBytes = 263;
    const std::size_t at = 32 + 32 * header_.fields.size() + 1;
    if (header_.flavor != DbfFlavor::VisualFoxPro || at + kBacklinkBytes > header_.header_length ||
        text::EqualIgnoringLatinCase(file_.Path().extension().string(), ".DBC"))
        return std::nullopt;
    const std::string backlink = file_.ReadSome(at, kBacklinkBytes);
    const std::string named = text::TrimBlanks(backlink.substr(0, backlink.find('\0')));
    if (named.empty()) return std::nullopt;
    const std::string lost =
        "; the long names, defaults, rules and relations it keeps are left out";
    const fs::path container = ContainerOf(file_.Path(), backlink);
    if (container.empty()) {
        AddWarning(
            {Label() + ": its database container " + EscapeControl(named) + " is not there" + lost,
             false});
        return std::nullopt;
    }
    try {
        return ReadContainer(container, file_.Path());
    } catch (const std::exception& e) {
        AddWarning({Label() + ": its database container cannot be read (" +
                        EscapeControl(e.what()) + ")" + lost,
                    false});
        return std::nullopt;
    }
}

void DbaseTable::OpenMemoFile() {
    const fs::path& path = file_.Path();
    bool fox = header_.IsFoxPro();
    // A database container keeps its memos in a .DCT.
    const bool container = text::EqualIgnoringLatinCase(path.extension().string(), ".DBC");
    fs::path memo = FindSibling(path, container ? ".DCT" : fox ? ".FPT" : ".DBT");
    if (memo.empty()) {
        // FoxBASE and FoxPro 2 also wrote tables with dBase version bytes and .FPT memos.
        memo = FindSibling(path, fox ? ".DBT" : ".FPT");
        fox = !fox;
    }
    std::string unopened;
    if (!memo.empty()) {
        MemoFile::Format format = fox                                   ? MemoFile::Format::FoxPro
                                  : header_.flavor == DbfFlavor::DBase3 ? MemoFile::Format::DBase3
                                                                        : MemoFile::Format::DBase4;
        try {
            memo_ = std::make_unique<MemoFile>(memo, format);
            return;
        } catch (const FileAccessError&) {
            throw;  // there but unreadable: the table cannot be read whole
        } catch (const SourceError& e) {
            // A memo file that is no memo file at all is as good as missing.
            unopened = e.what();
        }
    }
    // A table copied without its memo file still gives every other field.
    std::vector<int> positions;
    std::vector<std::string> names;
    for (std::size_t i = 0; i < stored_.size(); ++i) {
        if (!header_.fields[stored_[i]].IsMemo()) continue;
        positions.push_back(static_cast<int>(i));
        names.push_back(text::Cp1251ToUtf8(fields_[i].Name));
    }
    missing_.Set(path.filename().string(),
                 unopened.empty()
                     ? ExpectedSibling(path, header_.IsFoxPro() ? ".FPT" : ".DBT").string()
                     : memo.string(),
                 positions, names, unopened);
    AddWarning(missing_.Warning());
}

std::int64_t DbaseTable::RecordCount() const {
    if (live_count_) return *live_count_;
    // Deleted records stay in the file until it is packed; the count is of live ones, so the
    // flags are counted once, on first request.
    std::int64_t live = 0;
    std::uint32_t per_chunk =
        static_cast<std::uint32_t>(std::max<std::size_t>(1, kChunkBytes / header_.record_length));
    for (std::uint32_t first = 0; first < header_.record_count; first += per_chunk) {
        std::uint32_t n = std::min(per_chunk, header_.record_count - first);
        std::string chunk = file_.Read(
            header_.header_length + static_cast<std::uint64_t>(first) * header_.record_length,
            static_cast<std::size_t>(n) * header_.record_length, "the records");
        for (std::uint32_t r = 0; r < n; ++r) {
            if (chunk[static_cast<std::size_t>(r) * header_.record_length] != '*') ++live;
        }
    }
    live_count_ = live;
    return live;
}

const char* DbaseTable::Record(std::uint32_t record) {
    if (record < chunk_first_ || record >= chunk_first_ + chunk_records_) {
        std::uint32_t per_chunk = static_cast<std::uint32_t>(
            std::max<std::size_t>(1, kChunkBytes / header_.record_length));
        std::uint32_t n = std::min(per_chunk, header_.record_count - record);
        chunk_ = file_.Read(
            header_.header_length + static_cast<std::uint64_t>(record) * header_.record_length,
            static_cast<std::size_t>(n) * header_.record_length, "the records");
        chunk_first_ = record;
        chunk_records_ = n;
    }
    return chunk_.data() + static_cast<std::size_t>(record - chunk_first_) * header_.record_length;
}

void DbaseTable::SeekLive(std::uint32_t record) {
    record_ = nullptr;
    for (current_ = record; current_ < header_.record_count; ++current_) {
        const char* r = Record(current_);
        if (*r != '*') {
            record_ = r;
            return;
        }
    }
}

void DbaseTable::First() {
    SeekLive(0);
}

void DbaseTable::Next() {
    if (!Eof()) SeekLive(current_ + 1);
}

const DbfField& DbaseTable::Stored(int field) const {
    if (field < 0 || static_cast<std::size_t>(field) >= stored_.size()) {
        throw SourceError(file_.Path().string() + " has no field number " + std::to_string(field));
    }
    if (record_ == nullptr)
        throw SourceError(file_.Path().string() + ": there is no current record");
    return header_.fields[stored_[static_cast<std::size_t>(field)]];
}

std::string_view DbaseTable::RawField(const DbfField& f) const {
    return std::string_view(record_ + f.offset, static_cast<std::size_t>(f.length));
}

bool DbaseTable::NullFlagSet(int bit) const {
    if (bit < 0 || header_.null_flags_field < 0) return false;
    const DbfField& flags = header_.fields[static_cast<std::size_t>(header_.null_flags_field)];
    auto byte = static_cast<unsigned char>(record_[flags.offset + bit / 8]);
    return (byte >> (bit % 8)) & 1;
}

void DbaseTable::FailField(const DbfField& f, std::string_view raw,
                           const std::string& reason) const {
    throw ValueError(file_.Path().string() + ", record " + std::to_string(current_ + 1),
                     DecodeToUtf8(f.raw_name, codepage_), raw, reason);
}

std::optional<std::string> DbaseTable::MemoBytes(int field, const DbfField& f,
                                                 std::string_view raw) const {
    std::optional<std::uint64_t> block;
    try {
        block = MemoBlock(raw);
    } catch (const FieldValueError& e) {
        FailField(f, raw, e.what());
    }
    if (!block) return std::nullopt;
    if (!memo_) {
        missing_.Lose(current_, field);
        return std::nullopt;
    }
    try {
        return memo_->Read(*block);
    } catch (const SourceError& e) {
        FailField(f, raw, std::string("points to no readable memo: ") + e.what());
    }
}

Value DbaseTable::GetValue(int field) const {
    const DbfField& f = Stored(field);
    // A field that lies wholly beyond a record length too short for it holds nothing.
    if (f.length == 0 || NullFlagSet(f.null_bit)) return Value::Null();
    std::string_view raw = RawField(f);
    if (f.varlength_bit >= 0 && NullFlagSet(f.varlength_bit)) {
        // The used length is in the field's last byte.
        auto used = static_cast<unsigned char>(raw.back());
        if (used >= raw.size()) {
            FailField(f, raw,
                      "has the used length " + std::to_string(used) + ", more than the field");
        }
        raw = raw.substr(0, used);
    }
    if (f.IsMemo()) {
        std::optional<std::string> bytes = MemoBytes(field, f, raw);
        if (!bytes) return Value::Null();
        if (Type(field) == ftMemo) return Value::Str(DecodeToUtf8(*bytes, codepage_));
        return Value::Bytes(std::move(*bytes));
    }
    try {
        return DecodeDbfField(f, raw, header_.flavor, codepage_);
    } catch (const FieldValueError& e) {
        FailField(f, raw, e.what());
    }
}

std::string DbaseTable::Binary(int field) const {
    const DbfField& f = Stored(field);
    if (!f.IsMemo()) return SourceTable::Binary(field);
    if (NullFlagSet(f.null_bit)) return {};
    return MemoBytes(field, f, RawField(f)).value_or(std::string());
}

}  // namespace

std::unique_ptr<SourceTable> OpenDbaseTable(const std::filesystem::path& file,
                                            const OpenOptions& options) {
    return std::make_unique<DbaseTable>(file, options);
}

}  // namespace dorvask::source
