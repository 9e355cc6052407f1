/*
 * Builds one table by feeding computed rows to a ParadoxWriter one at a time. Each value depends
 * on the row index alone, so repeated runs write the same records.
 */
#include "testkit/mixed_table.h"

#include <cctype>

#include "source/paradox/px_format.h"
#include "testkit/paradox_writer.h"

namespace dorvask::testkit {

namespace px = dorvask::source::paradox;

void WriteMixedTable(const std::filesystem::path& dir, std::int64_t rows, const std::string& file) {
    std::filesystem::create_directories(dir);
    PxTableSpec spec;
    spec.key_fields = 1;
    spec.block_kib = 4;
    spec.table_name = file;
    for (char& c : spec.table_name)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    spec.fields = {{"Id", px::kLong},      {"Name", px::kAlpha, 24},  {"Qty", px::kShort},
                   {"Ratio", px::kNumber}, {"Price", px::kMoney},     {"Amount", px::kBcd, 2},
                   {"Born", px::kDate},    {"Stamp", px::kTimestamp}, {"Paid", px::kLogical},
                   {"Note", px::kMemo, 40}};
    ParadoxWriter writer(dir / file, spec);
    // The remainders keep values in range: Qty stays below 30000 to fit a signed 16-bit field, and
    // days stop at 28, valid in every month. Row n = 9 gets Id 10, Ratio 3.0, Price 2.25, Amount
    // 9.50, Born 1999-10-10 and a NULL note.
    for (std::int64_t i = 0; i < rows; ++i) {
        const int n = static_cast<int>(i);
        writer.Add({PxCell::Int(n + 1), PxCell::Text("Customer " + std::to_string(n)),
                    PxCell::Int(n % 30000), PxCell::Real(n / 3.0), PxCell::Real(n * 0.25),
                    PxCell::Decimal(std::to_string(n % 100000) + ".50"),
                    PxCell::Date(1990 + n % 30, 1 + n % 12, 1 + n % 28),
                    PxCell::Stamp(2000 + n % 20, 1 + n % 12, 1 + n % 28, n % 24, n % 60, n % 60),
                    PxCell::Bool(n % 2 == 0),
                    n % 10 == 9 ? PxCell::Null() : PxCell::Text("note " + std::to_string(n))});
    }
    writer.Finish();
}

}  // namespace dorvask::testkit
