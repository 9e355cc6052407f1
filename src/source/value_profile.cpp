#include "source/value_profile.h"

#include <algorithm>
#include <chrono>
#include <future>
#include <memory>
#include <thread>

#include "model/decimal_text.h"
#include "model/text.h"
#include "model/types.h"

namespace dorvask::source {

namespace {

// Records between two calls of the progress callback.
constexpr std::int64_t kProgressEvery = 4096;
// Records from which a table is read in two parts at once, the second by a thread of its own.
constexpr std::int64_t kTwoPartsFrom = 100000;

std::size_t Utf8Length(const std::string& s) {
    return static_cast<std::size_t>(std::count_if(
        s.begin(), s.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

void TakeNumber(FieldProfile& f, const DecimalShape& shape) {
    f.whole = std::max(f.whole, shape.whole);
    f.places = std::max(f.places, shape.places);
    f.digits = std::max(f.digits, shape.digits);
    const auto slot = static_cast<std::size_t>(std::min<int>(shape.places, 19));
    ++f.by_places[slot];
    ++f.numbers;
    if (shape.digits > kDoubleDigits) ++f.long_numbers;
}

void TakeValue(FieldProfile& f, const Value& v) {
    switch (v.kind) {
        case Value::Kind::Integer: {
            const std::uint64_t magnitude = v.integer < 0
                                                ? 0 - static_cast<std::uint64_t>(v.integer)
                                                : static_cast<std::uint64_t>(v.integer);
            int whole = 0;
            for (std::uint64_t m = magnitude; m > 0; m /= 10)
                ++whole;
            TakeNumber(f, {whole, 0, whole});
            break;
        }
        case Value::Kind::Currency:
        case Value::Kind::Bcd: {
            const std::optional<DecimalShape> shape =
                ShapeOfDecimal(v.text.empty() ? FormatReal(v.real) : v.text);
            if (shape) TakeNumber(f, *shape);
            break;
        }
        case Value::Kind::Text:
            f.longest = std::max(f.longest, Utf8Length(v.text));
            break;
        default:
            break;
    }
}

// The profile of a table's records from those of its parts, in their order.
void TakePart(TableProfile& whole, const TableProfile& part) {
    whole.records += part.records;
    whole.damaged_records += part.damaged_records;
    whole.replaced_characters += part.replaced_characters;
    for (std::size_t i = 0; i < whole.fields.size() && i < part.fields.size(); ++i) {
        FieldProfile& f = whole.fields[i];
        const FieldProfile& p = part.fields[i];
        f.whole = std::max(f.whole, p.whole);
        f.places = std::max(f.places, p.places);
        f.digits = std::max(f.digits, p.digits);
        for (std::size_t k = 0; k < f.by_places.size(); ++k)
            f.by_places[k] += p.by_places[k];
        f.numbers += p.numbers;
        f.long_numbers += p.long_numbers;
        f.longest = std::max(f.longest, p.longest);
        if (f.damaged == 0) f.first_damage = p.first_damage;
        f.damaged += p.damaged;
    }
}

// A large table is read in two halves at once, the second through a table of its own opened
// on the second thread; a table that cannot be read in parts is read whole.
TableProfile ProfileOpenTable(const SourceEngine& engine, const SourceId& source,
                              const std::string& name, SourceTable& table,
                              const ProfileOptions& options) {
    if (table.RecordCount() < kTwoPartsFrom || std::thread::hardware_concurrency() < 2 ||
        !table.ReadPart(0, 2))
        return ProfileTable(table, options);
    const auto start = std::chrono::steady_clock::now();
    std::future<TableProfile> second = std::async(std::launch::async, [&] {
        std::unique_ptr<SourceTable> other = engine.OpenTable(source, name);
        if (!other->ReadPart(1, 2))
            throw SourceError("Table " + text::Cp1251ToUtf8(name) + " cannot be read in parts");
        return ProfileTable(*other);
    });
    TableProfile profile;
    try {
        profile = ProfileTable(table, options);
    } catch (...) {
        second.wait();
        throw;
    }
    TakePart(profile, second.get());
    table.ReadPart(0, 1);
    profile.seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return profile;
}

}  // namespace

std::int64_t FieldProfile::MorePlacesThan(int scale) const {
    std::int64_t n = 0;
    for (std::size_t p = static_cast<std::size_t>(std::max(scale, -1) + 1); p < by_places.size();
         ++p)
        n += by_places[p];
    return n;
}

TableProfile ProfileTable(SourceTable& table, const ProfileOptions& options) {
    const auto start = std::chrono::steady_clock::now();
    TableProfile profile;
    const int count = table.FieldCount();
    profile.fields.resize(static_cast<std::size_t>(count));
    std::vector<bool> read(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        read[static_cast<std::size_t>(i)] =
            options.read_binary || !IsBinaryFieldType(table.Type(i));
    const std::int64_t replaced_before = text::ReplacedCharacters();
    for (table.First(); !table.Eof(); table.Next()) {
        if (++profile.records % kProgressEvery == 0 && options.on_progress) options.on_progress();
        for (int i = 0; i < count; ++i) {
            if (!read[static_cast<std::size_t>(i)]) continue;
            FieldProfile& f = profile.fields[static_cast<std::size_t>(i)];
            try {
                TakeValue(f, table.GetValue(i));
            } catch (const ValueError& e) {
                if (f.damaged++ == 0) f.first_damage = e.what();
            } catch (const RecordError&) {
                ++profile.damaged_records;  // none of its values can be read
                break;
            }
        }
    }
    profile.replaced_characters = text::ReplacedCharacters() - replaced_before;
    profile.seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return profile;
}

std::vector<TableProfile> ProfileUsedTables(const SourceEngine& engine, const SourceId& source,
                                            const TTableDataList& tables, TFieldDataList& fields,
                                            const ProfileOptions& options) {
    std::vector<TableProfile> profiles;
    for (std::int32_t t = 0; t < tables.Count(); ++t) {
        if (!tables[t].Use) continue;
        TableProfile profile;
        try {
            const std::string name = tables[t].SourceName.str();
            std::unique_ptr<SourceTable> table = engine.OpenTable(source, name);
            profile = ProfileOpenTable(engine, source, name, *table, options);
        } catch (const std::exception& e) {
            profile.error = e.what();
        }
        profile.table = tables[t].SourceName.str();
        for (TFieldData& f : fields) {
            if (f.TableIndex != t || !profile.error.empty()) continue;
            const auto at = static_cast<std::size_t>(f.FieldNo - 1);
            if (at >= profile.fields.size()) continue;
            const FieldProfile& p = profile.fields[at];
            f.ValueWhole = static_cast<std::int16_t>(std::min(p.whole, 999));
            f.ValuePlaces = static_cast<std::int16_t>(std::min(p.places, 999));
            f.ValueDigits = static_cast<std::int16_t>(std::min(p.digits, 999));
        }
        profiles.push_back(std::move(profile));
    }
    return profiles;
}

}  // namespace dorvask::source
