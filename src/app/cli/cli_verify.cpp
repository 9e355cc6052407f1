// dorvask-cli verify: proves that a migration's records arrived, value by value.

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <optional>
#include <sstream>

#include "app/cli/args.h"
#include "app/cli/commands.h"
#include "app/cli/dest_options.h"
#include "app/cli/source_command.h"
#include "app/cli/terminal_text.h"
#include "app/cli/verify_command.h"
#include "descfile/description.h"
#include "dest/catalog.h"
#include "dest/database.h"
#include "dest/operations.h"
#include "dest/query.h"
#include "dest/transaction.h"
#include "model/text.h"
#include "source/codepage_choice.h"
#include "source/dbase/code_pages.h"
#include "source/desktop_engine.h"
#include "verify/fast_load_check.h"
#include "verify/table_verify.h"
#include "verify/verify_plan.h"

namespace dorvask::cli {

namespace {

constexpr const char* kHelp =
    "Usage: dorvask-cli verify (--source DIR | --alias NAME) --database DB [options]\n\n"
    "Reads every record of every table the migration used from the source and every row of\n"
    "its destination table, and compares them value by value: each destination value with\n"
    "the source value itself, so a number its column rounded is a difference. Records of a\n"
    "table with a primary key are paired with the rows in the order the copy inserted them;\n"
    "those of a table without one with the rows of the same values, in any order.\n"
    "Prints per table the source and destination rows and how many are equal, different and\n"
    "missing (no row in the destination), with the first few differences (record number,\n"
    "key, column, both values); records the source itself cannot read are counted apart.\n"
    "The tables and their destination names are those of the description file.\n\n"
    "Source:\n"
    "  --source DIR        a directory of Paradox, dBase and ASCII tables\n"
    "  --alias NAME        an alias of the aliases file\n"
    "  --codepage CP       code page of the source's text, as given to migrate\n"
    "                      (TABLE.DB:CP for one table; repeatable)\n"
    "  --tables A.DB,B.DBF verify only these tables\n"
    "  --missing-memos M   a table whose memo file is missing: stop (default; the table is\n"
    "                      not verified) or null (its fields are NULL, as migrate copied them)\n"
    "  --bad-values M      a value the source cannot read: fail (default; its record is\n"
    "                      counted as unreadable) or null (NULL, as migrate copied it)\n"
    "  --ini FILE          the description file of the migration (default migrate.ini in\n"
    "                      the current directory); without one, every table of the source\n\n"
    "Destination:\n"
    "  --database DB       the database: a file path (embedded), or HOST:PATH or\n"
    "                      HOST/PORT:PATH on a Firebird server (required)\n"
    "  --user U            user name (default SYSDBA)\n"
    "  --role R            SQL role\n"
    "  --charset CS        connection character set (default: the description file's,\n"
    "                      else WIN1251, as migrate)\n"
    "  --db-codepage CP    the code page of text in columns without a character set, as\n"
    "                      given to migrate (default: the description file's)\n"
    "  --dialect N         SQL dialect 1, 2 or 3 (default 3)\n"
    "  --password-file F   the password from the first line of F; else DORVASK_PASSWORD,\n"
    "                      else the default administrator password setting\n\n"
    "A fast load the description file records and the database still shows (forced writes\n"
    "off, indexes inactive: a migrate --bulk that was killed) is named, with status 1.\n\n"
    "Exit status: 0 every row is equal, 1 some rows differ or are missing, or a fast load was\n"
    "not put back, 2 error.\n";

// Cuts at commas and drops empty items, so "A.DB,,B.DBF" gives two names and an empty text gives
// an empty list. Spaces are kept: in "A.DB, B.DBF" the second name starts with a space.
std::vector<std::string> SplitList(const std::string& text) {
    std::vector<std::string> out;
    std::stringstream s(text);
    for (std::string item; std::getline(s, item, ',');) {
        if (!item.empty()) out.push_back(item);
    }
    return out;
}

// Pads on the right by characters, not bytes, so that Cyrillic table names line up with Latin
// ones. It expects valid UTF-8.
std::string Pad(const std::string& utf8, std::size_t width) {
    std::size_t chars = 0;
    // UTF-8 continuation bytes have the form 10xxxxxx, and the mask 0xC0 turns each into 0x80;
    // counting the other bytes counts characters. A Cyrillic name of 3 letters takes 6 bytes but
    // counts 3, so at width 26 it gets 23 spaces.
    for (unsigned char ch : utf8)
        chars += (ch & 0xC0) != 0x80;
    // A text that fills its column or overruns it still gets one space, so it never runs into the
    // next cell; the rest of that line shifts right instead.
    return utf8 + std::string(chars < width ? width - chars : 1, ' ');
}

// Aligns to the right by byte count, which is enough for the ASCII titles and digits it is given
// here. As in Pad, one space is kept when the text is as wide as the column or wider.
std::string Right(const std::string& s, std::size_t width) {
    return std::string(s.size() < width ? width - s.size() : 1, ' ') + s;
}

std::string Count(std::int64_t n, std::size_t width) {
    return Right(std::to_string(n), width);
}

// Writes one line of counts, then the details indented by two spaces, each only when there is
// something to show. The column widths 26, 24, 12, 12, 10, 10 and 9 must match the title line in
// VerifyMigration.
void PrintTable(std::ostream& out, const std::string& source_name, const std::string& dest_name,
                const verify::TableVerification& r) {
    out << Pad(source_name, 26) << Pad(dest_name, 24) << Count(r.source_rows, 12)
        << Count(r.destination_rows, 12) << Count(r.equal, 10) << Count(r.different, 10)
        << Count(r.missing, 9) << "\n";
    for (const verify::RowDifference& d : r.differences) {
        out << "  row " << d.row << " (key " << TerminalText(d.key)
            << "): " << TerminalText(d.column) << ": ";
        // A rounded value is worded apart from other differences, but its row is still reported
        // among the differences.
        if (d.rounded) {
            out << "rounded: " << TerminalText(d.source) << " became "
                << TerminalText(d.destination) << "\n";
        } else {
            out << "source " << TerminalText(d.source) << ", destination "
                << TerminalText(d.destination) << "\n";
        }
    }
    if (!r.missing_rows.empty()) {
        out << "  missing rows:";
        for (std::int64_t row : r.missing_rows)
            out << " " << row;
        // The list of row numbers can be shorter than the count, and the dots say so: 10 numbers
        // listed with 250 missing ends in " ...". The cast keeps the comparison between signed
        // numbers.
        out << (static_cast<std::int64_t>(r.missing_rows.size()) < r.missing ? " ..." : "") << "\n";
    }
    if (!r.note.empty()) out << "  " << r.note << "\n";
    if (!r.unreadable_rows.empty()) {
        out << "  source records that cannot be read (not compared):";
        for (std::int64_t row : r.unreadable_rows)
            out << " " << row;
        out << (static_cast<std::int64_t>(r.unreadable_rows.size()) < r.unreadable ? " ..." : "")
            << "\n";
    }
    // What is left after taking off the rows paired with a source record, the unreadable ones
    // included. With 103 destination rows, 98 equal, 2 different and 1 belonging to an unreadable
    // record, 2 are extra. Missing records play no part, since they have no destination row.
    const std::int64_t extra = r.destination_rows - r.equal - r.different - r.unreadable_with_row;
    if (extra > 0) out << "  " << extra << " destination rows have no source record\n";
}

// An option of two values, as migrate takes it: true for the second.
bool Choice(const Args& args, const char* option, const char* first, const char* second) {
    // An option that was not given counts as the first value, so the first is also the default.
    // Any other spelling is a usage error rather than a silent default.
    const std::string value = args.ValueOr(option, first);
    if (value != first && value != second)
        throw UsageError("unknown value '" + value + "' of --" + option);
    return value == second;
}

}  // namespace

// Plans the tables, compares them one after another over a single connection, and turns the totals
// into the exit status. The report goes to out and the reasons for failed tables to log. Errors
// while planning, connecting or listing tables are not caught here and reach the caller; only
// those of a single table are handled in the loop.
int VerifyMigration(const source::SourceEngine& engine, const source::SourceId& source,
                    const dest::DestinationSettings& settings, const std::string& description_file,
                    const std::vector<std::string>& tables, const verify::VerifyOptions& options,
                    std::ostream& out, std::ostream& log) {
    std::vector<verify::PlannedTable> plan =
        verify::PlanVerification(engine, source, description_file, tables);
    // The order of declaration matters: query refers to the transaction and both to the database,
    // and locals are destroyed in reverse, so the query goes first and the connection last.
    dest::Database database;
    // The parameters must be in place before Open, which connects with them.
    dest::SetDestinationParams(database, settings);
    database.Open();
    dest::Transaction transaction(database);
    transaction.Start();
    dest::Query query(database, transaction);

    // Printed only once the plan is made and the database is open, so a failure in either leaves
    // no title line without a table under it.
    out << Pad("Table", 26) << Pad("Destination", 24) << Right("Source rows", 12)
        << Right("Dest. rows", 12) << Right("Equal", 10) << Right("Different", 10)
        << Right("Missing", 9) << "\n";
    // The names are read once, before the loop. The same query object then serves each VerifyTable
    // call and the fast load check at the end, one use after another.
    std::vector<std::string> destination_tables;
    dest::ListDestinationTables(query, destination_tables);
    std::int64_t equal = 0, different = 0, missing = 0, unreadable = 0;
    int intact = 0, errors = 0, not_copied = 0;
    for (const verify::PlannedTable& t : plan) {
        // The converted name is for display only; OpenTable below gets the source name in its own
        // code page.
        const std::string name = text::Cp1251ToUtf8(t.source_name);
        // A table the run skipped or could not create: none of its records arrived.
        if (std::find(destination_tables.begin(), destination_tables.end(), t.destination_name) ==
            destination_tables.end()) {
            out << Pad(name, 26) << Pad(t.destination_name, 24)
                << "not copied: the database has no table " << t.destination_name << "\n";
            // The table stays in plan.size() but is never added to intact, which alone keeps the
            // exit status from being 0.
            ++not_copied;
            continue;
        }
        // Caught per table, so that one table that cannot be opened or read does not keep the
        // others from being verified.
        try {
            auto table = engine.OpenTable(source, t.source_name);
            verify::TableVerification r =
                verify::VerifyTable(*table, query, t.destination_name, options);
            // Printed after the whole comparison has returned, so a table that fails halfway shows
            // one "not verified" line instead of partial counts, and adds nothing to the totals.
            PrintTable(out, name, t.destination_name, r);
            equal += r.equal;
            different += r.different;
            missing += r.missing;
            unreadable += r.unreadable;
            // Adds 1 for an intact table; the sum is compared with the size of the plan at the
            // end.
            intact += r.Intact();
        } catch (const std::exception& e) {
            out << Pad(name, 26) << Pad(t.destination_name, 24) << "not verified\n";
            log << "dorvask-cli verify: " << name << ": " << TerminalText(e.what(), true) << "\n";
            ++errors;
        }
    }
    out << "\n"
        << plan.size() << " tables: " << equal << " rows equal, " << different << " different, "
        << missing << " missing";
    if (unreadable > 0) out << ", " << unreadable << " unreadable in the source";
    if (not_copied > 0) out << "; " << not_copied << " tables not copied";
    if (errors > 0) out << "; " << errors << " tables could not be verified";
    out << "\n";
    // Equal rows in a database still as a killed fast load left it are no finished migration.
    const std::optional<std::string> fast_load =
        verify::UnrestoredFastLoad(description_file, settings.database, query);
    if (fast_load) out << *fast_load << "\n";
    // An error outranks differences: with one table not verified and another differing, the status
    // is 2.
    if (errors > 0) return 2;
    // Each planned table must be intact. With 5 planned, 4 intact and 1 not copied, 4 is not 5 and
    // the status is 1; a fast load not put back gives 1 even when all 5 are intact.
    return intact == static_cast<int>(plan.size()) && !fast_load ? 0 : 1;
}

// Gathers the settings from the options and the description file, then leaves the work to
// VerifyMigration. Wrong usage is thrown as UsageError before the description file is read, except
// for the two-value options, which are checked last.
int RunVerify(const Words& words) {
    std::vector<OptionSpec> specs = DestinationOptionSpecs();
    for (const char* option : {"source", "alias", "codepage", "tables", "ini", "missing-memos",
                               "bad-values", "db-codepage"})
        specs.push_back({option, true});
    specs.push_back({"help", false});
    Args args(words, specs);
    // Answered before the other checks, so --help works without a source.
    if (args.Has("help")) {
        std::cout << kHelp;
        return 0;
    }
    if (!args.Positional().empty())
        throw UsageError("unexpected argument '" + args.Positional().front() + "'");
    const bool by_alias = args.Has("alias");
    // The two flags are equal when both options are given or neither is, so one test rejects both
    // cases.
    if (by_alias == args.Has("source"))
        throw UsageError("give either --source DIR or --alias NAME");
    dest::DestinationSettings settings = DestinationSettingsFromArgs(args);
    const std::string description = args.ValueOr("ini", "migrate.ini");
    InitTexts init;
    // Read before the character set and code pages are settled, because they fall back on what it
    // holds.
    ReadInit(description, init);
    for (const std::string& line : init.Ignored)
        std::cerr << "dorvask-cli verify: warning: " << TerminalText(line, true) << "\n";
    // The option wins, then the description file, then WIN1251.
    if (!args.Has("charset")) settings.charset = init.CharSet.empty() ? "WIN1251" : init.CharSet;
    // Text without a character set is read back in the one code page the copy kept it in, so
    // a table stored in another page is a difference.
    const auto page = args.Value("db-codepage");
    settings.text_codepage =
        page ? DatabaseCodePage(*page) : source::CodePageOfChoice(init.DatabaseCodePage);
    // The same code-page overrides migrate took, per table included.
    source::DesktopEngine engine(CodePageOptions(args.Values("codepage")));
    // The directory is made absolute against the current one; an alias is passed on as it was
    // typed.
    source::SourceId source =
        by_alias ? source::SourceId{source::SourceId::Kind::Alias, *args.Value("alias")}
                 : source::SourceId{source::SourceId::Kind::Directory,
                                    std::filesystem::absolute(*args.Value("source")).string()};
    // The code pages the wizard stored win over the options, as they did for the copy.
    source.codepages.codepage = source::CodePageOfChoice(init.CodePage);
    source.codepages.table_codepages = source::TableCodePagesOfChoices(init.TableCodePages);
    verify::VerifyOptions options;
    options.missing_memos_null = Choice(args, "missing-memos", "stop", "null");
    options.bad_values_null = Choice(args, "bad-values", "fail", "null");
    return VerifyMigration(engine, source, settings, description,
                           SplitList(args.ValueOr("tables", "")), options, std::cout, std::cerr);
}

}  // namespace dorvask::cli
