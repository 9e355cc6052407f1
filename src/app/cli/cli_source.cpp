// The source inspection commands: tables, describe and dump.

#include <iostream>
#include <sstream>

#include "app/cli/args.h"
#include "app/cli/commands.h"
#include "app/cli/csv_writer.h"
#include "app/cli/describe_rules.h"
#include "app/cli/json.h"
#include "app/cli/source_command.h"
#include "model/records.h"
#include "model/text.h"
#include "model/types.h"
#include "source/missing_memo.h"

namespace dorvask::cli {

namespace {

// Implements three command-line commands that open a table source: one lists its tables, one
// describes a table as text or JSON, and one writes its records as CSV. Each Run function parses
// its words into Args, answers a help request before touching the source, and then goes through a
// SourceCommand to reach the tables. Results go to stdout while warnings and damage reports go to
// stderr, so piped output stays clean data. The describe path builds its whole text in memory
// first, whereas dump streams in chunks and reports trouble through its exit status as well.
constexpr const char* kSourceHelp =
    "SOURCE is a directory of tables, or --alias NAME for a directory named in the aliases\n"
    "file (DORVASK_ALIASES, ~/.config/dorvask/aliases.ini or /etc/dorvask/aliases.ini).\n\n"
    "Options:\n"
    "  --alias NAME     read the tables of an alias instead of a directory\n"
    "  --codepage CP    decode the tables' text from this code page, whatever their headers\n"
    "                   say: a number (866, 1251) or a name (cp866, KOI8-R, mazovia)\n"
    "  --codepage TABLE:CP\n"
    "                   the same for one table (TABLE.DB:1251); repeatable, and wins over\n"
    "                   a code page given for all tables\n";

constexpr const char* kTablesHelp =
    "Usage: dorvask-cli tables SOURCE [options]\n\n"
    "Lists the tables of a source, one name a line, in the order the wizard shows them.\n\n";

// The JSON keys listed here are a contract with scripts; keep them in step with what DescribeJson
// and DescribeRulesJson write.
constexpr const char* kDescribeHelp =
    "Usage: dorvask-cli describe SOURCE TABLE [options]\n\n"
    "Shows the field and index definitions of a table, its record count and code page, the\n"
    "rules it keeps beside its data as migrate carries them (defaults, checks, captions,\n"
    "autoincrement fields, master/detail rules) and what has no SQL form and is only\n"
    "reported, and what the reader noticed: records the header promises but the file lacks,\n"
    "index files left out, a missing memo file, a code page that looks wrong.\n\n"
    "  --json           one JSON object: fields (name, type, ordinal, size, precision,\n"
    "                   required), rules (field, default as an SQL literal, check,\n"
    "                   caption, generator, not_carried; only fields that keep one),\n"
    "                   relations (name, fields, master, on_update, on_delete), indexes\n"
    "                   (name, fields, options, expression), records, codepage, warnings\n"
    "                   (text, data_loss), missing_memo (file, fields; null when none)\n";

constexpr const char* kDumpHelp =
    "Usage: dorvask-cli dump SOURCE TABLE [options]\n\n"
    "Writes the records of a table as CSV (RFC 4180, UTF-8): a header row of the field\n"
    "names, then one row a record in the table's own order. A NULL is an empty cell, an\n"
    "empty text is \"\"; dates and times are ISO 8601; binary values are lower-case hex.\n"
    "A value the table holds but that cannot be read (a month 45, a number \"1.2.3\") is an\n"
    "empty cell; each one is named on stderr with its record, field and stored bytes, and\n"
    "the exit status is then 1.\n\n"
    "  --blobs=hash     write binary values as <length>:<SHA-256> instead of hex\n"
    "  --missing-memos=null\n"
    "                   when the table's memo file is missing, write its fields empty\n"
    "                   instead of stopping; the number of lost values goes to stderr\n\n"
    "What the reader noticed about the table is printed on stderr.\n";

// Returns true when help was asked for and printed, and the caller then returns 0 without opening
// a source.
bool Help(const Args& args, const char* text) {
    if (!args.Has("help")) return false;
    // Compares pointers, not text, so callers must pass these very constants. The tables text
    // already ends in a blank line, while the describe and dump texts end in a single newline and
    // need one more before the shared source help.
    std::cout << text << (text == kDescribeHelp || text == kDumpHelp ? "\n" : "") << kSourceHelp;
    return true;
}

// Width of UTF-8 text in characters.
std::size_t Width(std::string_view s) {
    std::size_t n = 0;
    // UTF-8 continuation bytes have the form 10xxxxxx, so masking with 0xC0 gives 0x80 for them
    // and they are not counted. A four-letter Cyrillic word takes 8 bytes and yields 4. Combining
    // marks still count as characters of their own.
    for (char c : s)
        n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return n;
}

// Works in two passes: the first finds the widest cell of each column, the second pads to it. Rows
// may differ in length, since widths grows to the longest one.
void PrintGrid(std::ostream& out, const Rows& rows) {
    std::vector<std::size_t> widths;
    for (const auto& row : rows) {
        widths.resize(std::max(widths.size(), row.size()));
        for (std::size_t i = 0; i < row.size(); ++i)
            widths[i] = std::max(widths[i], Width(row[i]));
    }
    for (const auto& row : rows) {
        std::string line = " ";
        for (std::size_t i = 0; i < row.size(); ++i) {
            line += " " + row[i];
            // Padding is counted in characters, because padding by byte length would misalign
            // columns holding non-ASCII names. The last cell of a row is not padded, which avoids
            // trailing spaces.
            if (i + 1 < row.size()) line += std::string(widths[i] - Width(row[i]), ' ');
        }
        out << line << "\n";
    }
}

// Turns the option bits into a comma-separated list in the order of kNames, so primary and unique
// together give "primary, unique". Bits without an entry are passed over; DescribeIndexes prints
// the raw number in front, so they still show.
std::string OptionNames(std::uint8_t options) {
    static constexpr std::pair<std::uint8_t, const char*> kNames[] = {
        {kIndexPrimary, "primary"},
        {kIndexUnique, "unique"},
        {kIndexDescending, "descending"},
        {kIndexCaseInsensitive, "case-insensitive"},
        {kIndexExpression, "expression"}};
    std::string out;
    for (const auto& [bit, name] : kNames) {
        if (options & bit) out += (out.empty() ? "" : ", ") + std::string(name);
    }
    return out;
}

// Index names, field lists and expressions are converted from code page 1251 whatever t.CodePage()
// says; only UTF-8 may reach PrintGrid, as Width counts on it.
void DescribeIndexes(std::ostream& out, source::SourceTable& t) {
    std::vector<std::vector<std::string>> rows = {{"#", "Name", "Fields", "Options", "Expression"}};
    int no = 0;
    for (const source::IndexDef& x : t.Indexes()) {
        rows.push_back(
            {std::to_string(++no), text::Cp1251ToUtf8(x.Name), text::Cp1251ToUtf8(x.Fields),
             std::to_string(x.Options) + (x.Options ? " (" + OptionNames(x.Options) + ")" : ""),
             text::Cp1251ToUtf8(x.Expression)});
    }
    PrintGrid(out, rows);
}

void DescribeText(std::ostream& out, const std::string& name, source::SourceTable& t) {
    out << "Table:     " << name << "\n"
        << "Code page: " << t.CodePage() << "\n"
        << "Records:   " << t.RecordCount() << "\n\nFields:\n";
    std::vector<std::vector<std::string>> rows = {
        {"#", "Name", "Type", "Size", "Precision", "Required"}};
    int no = 0;
    for (const source::FieldDef& f : t.Fields()) {
        rows.push_back({std::to_string(++no), ShownName(f), std::string(FieldTypeName(f.Type)),
                        std::to_string(f.Size), std::to_string(f.Precision),
                        f.Required ? "yes" : "no"});
    }
    PrintGrid(out, rows);
    out << "\nIndexes:\n";
    if (t.Indexes().empty()) {
        out << "  (none)\n";
    } else {
        DescribeIndexes(out, t);
    }
    // The first row is the heading, so a result of one row means there are no rules and the
    // section is left out. The relations below follow the same convention.
    if (const Rows rules = RuleRows(t); rules.size() > 1) {
        out << "\nRules:\n";
        PrintGrid(out, rules);
        if (const std::string note = GeneratorNote(t); !note.empty()) out << "  " << note << "\n";
    }
    if (const Rows relations = RelationRows(t); relations.size() > 1) {
        out << "\nMaster/detail rules (this table is the detail; each becomes a foreign key to "
               "the master's primary key):\n";
        PrintGrid(out, relations);
    }
    std::vector<source::SourceWarning> warnings = t.Warnings();
    // Leaves early when there is nothing to warn about, so a section added after the warnings
    // would be skipped for such tables.
    if (warnings.empty()) return;
    out << "\nWarnings:\n";
    for (const source::SourceWarning& w : warnings)
        out << "  " << w.text << "\n";
}

// Writes one object by hand, with the separating commas driven by the first flag, which has to be
// set back to true before each array. Strings pass through Json() for quoting.
void DescribeJson(std::ostream& out, const std::string& name, source::SourceTable& t) {
    out << "{\"table\":" << Json(name) << ",\"codepage\":" << Json(t.CodePage())
        << ",\"records\":" << t.RecordCount() << ",\"fields\":[";
    bool first = true;
    for (const source::FieldDef& f : t.Fields()) {
        // The int{...} around the type makes a byte-sized value print as digits; a std::uint8_t
        // streamed directly would come out as a character. The index options below are treated the
        // same way.
        out << (first ? "" : ",") << "{\"name\":" << Json(ShownName(f))
            << ",\"type\":" << Json(FieldTypeName(f.Type)) << ",\"ordinal\":" << int{f.Type}
            << ",\"size\":" << f.Size << ",\"precision\":" << f.Precision
            << ",\"required\":" << (f.Required ? "true" : "false") << "}";
        first = false;
    }
    out << "],";
    // Has to end its output with a comma, because the "indexes" key that follows is written
    // without one in front.
    DescribeRulesJson(out, t);
    out << "\"indexes\":[";
    first = true;
    for (const source::IndexDef& x : t.Indexes()) {
        out << (first ? "" : ",") << "{\"name\":" << Json(text::Cp1251ToUtf8(x.Name))
            << ",\"fields\":" << Json(text::Cp1251ToUtf8(x.Fields))
            << ",\"options\":" << int{x.Options}
            << ",\"expression\":" << Json(text::Cp1251ToUtf8(x.Expression)) << "}";
        first = false;
    }
    out << "],\"warnings\":[";
    first = true;
    for (const source::SourceWarning& w : t.Warnings()) {
        out << (first ? "" : ",") << "{\"text\":" << Json(w.text)
            << ",\"data_loss\":" << (w.data_loss ? "true" : "false") << "}";
        first = false;
    }
    out << "],\"missing_memo\":";
    if (auto memo = t.MissingMemo()) {
        out << "{\"file\":" << Json(memo->file) << ",\"fields\":[";
        first = true;
        // The memo's fields are positions in t.Fields(), turned into names here; at() throws on a
        // position out of range instead of reading past the end.
        for (int field : memo->fields) {
            out << (first ? "" : ",")
                << Json(text::Cp1251ToUtf8(t.Fields().at(static_cast<std::size_t>(field)).Name));
            first = false;
        }
        out << "]}";
    } else {
        out << "null";
    }
    out << "}\n";
}

}  // namespace

// A source without tables is not an error: the notice goes to stderr, stdout stays empty and the
// status is 0.
int RunTables(const Words& words) {
    Args args(words, SourceOptions());
    if (Help(args, kTablesHelp)) return 0;
    SourceCommand command(args, 0);
    std::vector<std::string> names = command.TableNames();
    if (names.empty()) std::cerr << "No tables (.DB, .DBF, or .TXT with a .SCH) in the source\n";
    for (const std::string& name : names)
        std::cout << name << "\n";
    return 0;
}

int RunDescribe(const Words& words) {
    // The false marks json as a plain switch, asked for with Has(). The options of dump that are
    // read with Value() are registered with true.
    Args args(words, SourceOptions({{"json", false}}));
    if (Help(args, kDescribeHelp)) return 0;
    // One word is expected after the source, the table name, and the calls to Rest().front() below
    // depend on it being there.
    SourceCommand command(args, 1);
    auto table = command.OpenTable(command.Rest().front());
    // Built whole first, so that an error leaves no half description behind.
    std::ostringstream out;
    if (args.Has("json"))
        DescribeJson(out, command.Rest().front(), *table);
    else
        DescribeText(out, command.Rest().front(), *table);
    std::cout << out.str();
    return 0;
}

// Returns 0 for a complete dump, 1 when values or records were damaged, and 2 when stdout failed.
// Option values are checked before the source is opened, so a mistyped one fails at once.
int RunDump(const Words& words) {
    Args args(words, SourceOptions({{"blobs", true}, {"missing-memos", true}}));
    if (Help(args, kDumpHelp)) return 0;
    BlobForm blobs = BlobForm::Hex;
    if (auto form = args.Value("blobs")) {
        if (*form == "hash")
            blobs = BlobForm::Hash;
        else if (*form != "hex")
            throw UsageError("--blobs takes hex or hash, not '" + *form + "'");
    }
    bool memos_null = false;
    if (auto memos = args.Value("missing-memos")) {
        // Accepts "stop" as well, which spells out the default and acts as if the option were
        // absent.
        if (*memos != "null" && *memos != "stop")
            throw UsageError("--missing-memos takes null or stop, not '" + *memos + "'");
        memos_null = *memos == "null";
    }
    SourceCommand command(args, 1);
    const std::string& name = command.Rest().front();
    auto table = command.OpenTable(name);
    // Printed before the memo check, so the user sees these warnings even when the dump then
    // stops.
    for (const source::SourceWarning& w : table->Warnings())
        std::cerr << "warning: " << w.text << "\n";
    // Nothing is written before the user chose what a missing memo file means.
    if (table->MissingMemo()) {
        if (!memos_null) throw source::SourceError(source::MissingMemoMessage(name, *table));
        // Must be set before the first record is read, as it decides how the values of the missing
        // memo come back.
        table->SetMissingMemosNull(true);
    }
    std::string buffer;
    for (int i = 0; i < table->FieldCount(); ++i) {
        buffer += (i ? "," : "") + CsvText(ShownName(table->Fields()[static_cast<std::size_t>(i)]));
    }
    buffer += "\r\n";
    std::int64_t damaged = 0, lost_records = 0;
    for (table->First(); !table->Eof(); table->Next()) {
        bool record_lost = false;
        for (int i = 0; i < table->FieldCount(); ++i) {
            // The comma is added before the record_lost check, so a lost record keeps its full
            // number of columns. With five fields and a failure on the first, the row is four
            // commas.
            if (i) buffer += ',';
            if (record_lost) continue;
            try {
                // If reading or formatting throws, nothing has been appended yet, so the cell
                // stays empty. A damaged value costs only its own cell and the loop goes on with
                // the next field.
                buffer += CsvCell(table->GetValue(i), table->Type(i), blobs);
            } catch (const source::ValueError& e) {
                ++damaged;
                std::cerr << "damaged value: " << e.what() << "\n";
            } catch (const source::RecordError& e) {
                // The record cannot be taken apart: said once, its row left empty.
                ++lost_records;
                record_lost = true;
                std::cerr << "damaged record: " << e.what() << "\n";
            }
        }
        buffer += "\r\n";
        // Checked only after a finished row, so each write holds whole rows, and the buffer can
        // pass 65536 bytes by at most the last row.
        if (buffer.size() > (1u << 16)) {
            std::cout.write(buffer.data(), static_cast<std::streamsize>(buffer.size()));
            buffer.clear();
        }
    }
    std::cout.write(buffer.data(), static_cast<std::streamsize>(buffer.size()));
    // Forces the remaining bytes out now, so that a full disk or closed pipe shows in the stream
    // state tested below.
    std::cout.flush();
    // Reached with a missing memo only if the user chose null. The count is read after the loop
    // because it belongs to the values met while dumping.
    if (table->MissingMemo()) {
        std::cerr << "warning: " << table->LostMemoValues()
                  << " memo values were lost (written empty): the memo file "
                  << table->MissingMemo()->file << " is missing\n";
    }
    // A failed output outranks damaged data: 2 is returned even if values were also lost, and the
    // totals below are then not printed.
    if (!std::cout) return 2;
    if (damaged > 0) {
        std::cerr << "warning: " << damaged
                  << " damaged values could not be read and were written as empty cells\n";
    }
    if (lost_records > 0) {
        std::cerr << "warning: " << lost_records
                  << " damaged records could not be read and were written as empty rows\n";
    }
    // Memo values given up through the null option, and the reader's warnings, do not count here;
    // on their own they leave the status at 0.
    if (damaged > 0 || lost_records > 0) return 1;
    return 0;
}

}  // namespace dorvask::cli
