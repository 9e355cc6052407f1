// dorvask-cli migrate: the wizard's whole work, headless, in the wizard's order.

#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <limits>
#include <map>
#include <optional>
#include <sstream>

#include "app/cli/args.h"
#include "app/cli/cli_host.h"
#include "app/cli/commands.h"
#include "app/cli/dest_options.h"
#include "app/cli/interruption.h"
#include "app/cli/migrate_summary.h"
#include "app/cli/source_command.h"
#include "app/cli/terminal_text.h"
#include "app/cli/verify_command.h"
#include "dest/operations.h"
#include "dest/run_claim.h"
#include "model/text.h"
#include "shell/wizard.h"
#include "source/codepage_check.h"
#include "source/codepage_choice.h"
#include "source/dbase/code_pages.h"
#include "source/desktop_engine.h"
#include "transfer/copy_jobs.h"
#include "transfer/progress_text.h"

namespace dorvask::cli {

namespace {

constexpr const char* kHelp =
    "Usage: dorvask-cli migrate (--source DIR | --alias NAME) --database DB [options]\n\n"
    "Migrates a source into the destination database the way the wizard does: lists the\n"
    "source's tables, reads their fields and indexes, derives the domains, generates and runs\n"
    "the SQL script, copies every record of every used table, and writes the description\n"
    "file. Each option names its counterpart in the wizard.\n\n"
    "Source (Databases page):\n"
    "  --source DIR        \"Directory\": a directory of Paradox, dBase and ASCII tables\n"
    "  --alias NAME        \"Alias\": an alias of the aliases file\n"
    "  --codepage CP       code page of the source's text when the tables' headers are wrong\n"
    "                      (TABLE.DB:CP for one table; repeatable)\n"
    "                      (an iconv name or a number such as 866 or 1251: a single-byte\n"
    "                      code page, 932, 936, 949, 950 or UTF-8; a character the code\n"
    "                      page lacks arrives as \"?\", is counted and makes status 1)\n\n"
    "Destination (Databases page; \"Create\" with --create):\n"
    "  --database DB       \"Name\": a file path (embedded, no server), or HOST:PATH or\n"
    "                      HOST/PORT:PATH on a Firebird server (required)\n"
    "  --user U            \"User\" (default SYSDBA)\n"
    "  --role R            \"Role\"\n"
    "  --charset CS        \"Char. Set\" (default: the description file's, else WIN1251)\n"
    "  --db-codepage CP    \"Text code page\": the one code page of all text in columns\n"
    "                      without a character set (a NONE or OCTETS database); default\n"
    "                      the description file's, else the connection's, else 1251. A\n"
    "                      character it lacks arrives as \"?\", is counted and makes status 1\n"
    "  --page-size N       \"Page Size\" of a new database: 4096, 8192 or 16384\n"
    "  --dialect N         \"Dialect\" 1 to 3 (default 3)\n"
    "  --password-file F   \"Password\" from the first line of F; else DORVASK_PASSWORD, else\n"
    "                      the default administrator password setting. Never on argv.\n"
    "  --create            \"Create\" the database when it does not exist yet\n\n"
    "Files (Databases page):\n"
    "  --ini FILE          the description file (default migrate.ini in the current\n"
    "                      directory)\n"
    "  --sql FILE          \"Select SQL Script\": where the script is saved (default\n"
    "                      migrate.sql in the current directory)\n\n"
    "Tables page:\n"
    "  --tables A.DB,B.DBF the tables to migrate (\"Use\"); default all\n"
    "  --no-upper-case     clear \"Upper Case for names\"\n"
    "  --existing-domains  \"Get Existing Domains\" of the destination\n\n"
    "Domains page:\n"
    "  --domain-per MODE   field-name (\"For Every Field Name\", default) or field-type\n"
    "                      (\"For Every Field Type\")\n"
    "  --prefix KIND       \"Name Prefix\": none, table, field or user (default user)\n"
    "  --prefix-text TEXT  the \"User\" prefix (default D_)\n"
    "  --name KIND         \"Name\": none, type or field (default field)\n"
    "  --char-length-name  \"by Char Length\" in the Name group\n"
    "  --suffix KIND       \"Suffix\": none, number or length (default none)\n\n"
    "Creating page:\n"
    "  --no-indexes        clear \"With Indexes\" before \"Generate All\"\n"
    "  --no-generators     clear \"with Generators\": autoincrement fields get no generator\n"
    "                      and trigger (by default they do, and each generator is set past\n"
    "                      the highest value copied)\n\n"
    "Transfer page:\n"
    "  --no-empty          clear \"Empty Table before transfer\"\n"
    "  --keep-old-dates    clear \"Dates prior 01.01.0001 as NULL\"\n"
    "  --keep-empty-strings clear \"Empty String as NULL\"\n"
    "  --missing-memos M   what to do with a table whose memo file is missing: stop\n"
    "                      (default; the table is not copied) or null (copy its records\n"
    "                      with those fields empty; the summary counts the lost values)\n"
    "  --bad-values M      what to do with a record holding a value the source cannot read\n"
    "                      (a month 45, a number \"1.2.3\", a memo pointer past its file):\n"
    "                      fail (default; the record is not inserted and is logged) or null\n"
    "                      (the record arrives with that value NULL; every such value is\n"
    "                      listed with its record, key, field and stored bytes, and counted)\n"
    "  --commit-every N    rows per commit (default 10, the wizard's; 10,000 with --bulk)\n"
    "  --bulk              \"Fast load (large tables)\": forced writes off and the secondary\n"
    "                      (neither unique nor constraint) indexes of the copied tables\n"
    "                      inactive during the copy, a commit every 10,000 rows; afterwards\n"
    "                      the indexes are built, forced writes are back on and the file is\n"
    "                      flushed, also when the copy fails. Only with --create or with the\n"
    "                      tables emptied (not with --no-empty). WARNING: a crash or power\n"
    "                      failure during the copy can damage the whole database; use it\n"
    "                      only for a database you can fill again from the source.\n\n"
    "Speed:\n"
    "  --jobs N            copy up to N tables at once, each over its own connection\n"
    "                      (default 1); the summary is the same as with one\n"
    "  --batch N           rows sent to the database in one round trip, never more than\n"
    "                      one commit holds (default: to a server as many as the\n"
    "                      statement's limits allow, up to 250; embedded 1, every row alone)\n\n"
    "Output:\n"
    "  --json              the summary as one JSON object on standard output (per table:\n"
    "                      source, destination, read, inserted, failed, seconds, warnings;\n"
    "                      totals; exit_status)\n"
    "  --quiet             print only errors and the final line\n\n"
    "Preflight:\n"
    "  --dry-run           read every used table once and print, per table, what the run\n"
    "                      would do and cost: records, damaged values, characters the code\n"
    "                      page lacks, types widened for the values, values that would be\n"
    "                      rounded, rules carried and not, code-page doubts and the\n"
    "                      destination's name; nothing is written (no database, script,\n"
    "                      description or error file). Exit status 1 when anything would\n"
    "                      be lost or changed\n\n"
    "Proof:\n"
    "  --verify            after the copy, compare every record with its destination row,\n"
    "                      as dorvask-cli verify does (exit status 1 when any differs)\n\n"
    "Every question the wizard asks is answered so that the migration goes on; every\n"
    "message goes to the log on standard error, as does the progress on a terminal. Rows\n"
    "that cannot be inserted are written to <TABLE>.TXT in the current directory (or\n"
    "<TABLE>.errors.TXT when a file of that name exists that is not an earlier error file,\n"
    "or when the current directory is the source's and the name would read as a table);\n"
    "the summary names each error file and gives each row's reason. A listing of the\n"
    "source never takes an error file for a table.\n\n"
    "Ctrl+C or SIGTERM stops the copy after a commit, puts back a fast load and ends with\n"
    "status 2; a second one is not obeyed. A rerun with the same description file copies\n"
    "every table into the table it went to before, and first puts back a fast load that a\n"
    "killed run left.\n\n"
    "One run at a time per database: a run claims the database before its script or copy\n"
    "changes anything (in a table DORVASK$RUN of the program's own) and holds it to its end;\n"
    "a second one says since when and from which host the first runs and ends with status 2\n"
    "having changed nothing. A killed run's claim ends with its connection.\n\n"
    "Exit status: 0 every record arrived; 1 some records failed, a table was skipped, a\n"
    "script statement was refused or a warning means lost or altered data; 2 a table could\n"
    "not be copied or the migration stopped on an error (a database error ends it at once).\n";

struct Stop : std::runtime_error {
    explicit Stop(const std::string& what, bool was_logged = false)
        : std::runtime_error(what), logged(was_logged) {}
    bool logged;
};

std::vector<std::string> SplitList(const std::string& text) {
    std::vector<std::string> out;
    std::stringstream s(text);
    std::string item;
    while (std::getline(s, item, ',')) {
        if (!item.empty()) out.push_back(item);
    }
    return out;
}

// Runs one wizard event; an error the wizard reports stops the migration.
void Press(Wizard& w, CliHost& host, std::string_view control) {
    w.Fire(control);
    std::vector<std::string> errors = host.TakeErrors();
    if (!errors.empty()) throw Stop(errors.front(), true);
}

void ChooseOption(Wizard& w, const std::string& value, const char* option,
                  std::initializer_list<std::pair<const char*, const char*>> choices) {
    for (const auto& [word, radio] : choices) {
        if (value == word) {
            w.Select(radio);
            return;
        }
    }
    throw UsageError("unknown value '" + value + "' of --" + option);
}

// The whole number `text` says when it is one from `low` to `high`, else nothing.
std::optional<int> WholeNumber(const std::string& text, int low, int high) {
    int n = 0;
    const char* end = text.data() + text.size();
    const auto [at, ec] = std::from_chars(text.data(), end, n);
    if (ec != std::errc() || at != end || n < low || n > high) return std::nullopt;
    return n;
}

// --commit-every N and --batch N: a whole number of rows that an int holds; 0 leaves the
// copy's own rule.
int RowsOption(const Args& args, const char* option) {
    const auto value = args.Value(option);
    if (!value) return 0;
    const auto n = WholeNumber(*value, 1, std::numeric_limits<int>::max());
    if (!n) {
        throw UsageError(std::string("--") + option + " needs a whole number of rows from 1 to " +
                         std::to_string(std::numeric_limits<int>::max()) + ", not '" + *value +
                         "'");
    }
    return *n;
}

bool LocalFileExists(const std::string& database) {
    std::error_code ec;
    return std::filesystem::exists(database, ec);
}

// The last line of a server message names the cause most precisely ("-Table T already
// exists"); the first is the general kind ("unsuccessful metadata update").
std::string Cause(const std::string& message) {
    std::string text = message;
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    std::string last =
        text.substr(text.find_last_of('\n') == std::string::npos ? 0 : text.find_last_of('\n') + 1);
    if (!last.empty() && last[0] == '-') last.erase(0, 1);
    return last;
}

bool ExistsAlready(const std::string& message) {
    // A unique key of a system table refusing a name means an object of that name exists
    // (this is how the server refuses a second CREATE DOMAIN).
    const bool system_name_taken =
        message.find("violation of PRIMARY or UNIQUE KEY constraint") != std::string::npos &&
        message.find("on table \"RDB$") != std::string::npos;
    return system_name_taken || message.find("already exists") != std::string::npos ||
           message.find("attempt to store duplicate value") != std::string::npos;
}

int JobCount(const std::string& text) {
    const auto jobs = WholeNumber(text, 1, 64);
    if (!jobs) throw UsageError("--jobs takes a whole number from 1 to 64, not '" + text + "'");
    return *jobs;
}

// Says what a person reads on standard output; nothing with --json or --quiet.
struct Say {
    bool silent;
    template <typename T>
    Say& operator<<(const T& v) {
        if (!silent) std::cout << v;
        return *this;
    }
};

// Each --codepage TABLE.DB:CP goes into the table's Code page cell, as the person would type
// it; a table the source lacks is an error, not a choice that quietly does nothing.
void ChooseTableCodePages(Wizard& w, const std::map<std::string, std::string>& choices) {
    for (const auto& [table, page] : choices) {
        bool found = false;
        for (std::int32_t t = 0; t < w.Tables.Count(); ++t) {
            if (text::UpperLatin(w.Tables[t].SourceName.str()) != table) continue;
            w.tables.sgrTables.SetCell(TablesPage::kCodePage, t + 1,
                                       source::CodePageShortName(page));
            found = true;
        }
        if (!found)
            throw Stop("--codepage " + text::Cp1251ToUtf8(table) + ":" +
                       source::CodePageShortName(page) + ": the source has no table " +
                       text::Cp1251ToUtf8(table));
    }
}

// A table whose rows the character set refused may have been read in the wrong code page:
// the page its text looks like is named first, so the advice never keeps garbled text.
void NameLikelyCodePages(const source::SourceEngine& engine, const Wizard& w,
                         std::map<std::string, std::string>& tables) {
    source::SourceId source = w.databases.Source();
    source.codepages.table_codepages = source::TableCodePagesOfChoices(w.tables.CodePages);
    for (auto& [table, likely] : tables) {
        try {
            auto opened = engine.OpenTable(source, text::Utf8ToCp1251(table));
            if (auto doubt = source::CodePageDoubtOf(*opened)) likely = doubt->likely;
        } catch (const std::exception&) {
            // The copy read it a moment ago; without the doubt the general advice stands.
        }
    }
}

// The preflight: the Creating page's work without the description file, the script
// generated in memory for the rules it carries and leaves, and what the copy would do.
int DryRun(Wizard& w, CliHost& host) {
    w.PrepareCreating();
    Press(w, host, "btnGenerateAll");
    host.TakeMessages();
    const std::vector<TablePreflight> tables = w.PreflightOfRun();
    std::cout << "\n";
    for (const std::string& line : PreflightLines(tables))
        std::cout << TerminalText(line) << "\n";
    return std::any_of(tables.begin(), tables.end(),
                       [](const TablePreflight& t) { return t.Changes(); })
               ? 1
               : 0;
}

int Migrate(const Args& args) {
    // From here on a Ctrl+C or SIGTERM ends the run through its own way out.
    Interruption interruption;
    const bool by_alias = args.Has("alias");
    if (by_alias == args.Has("source"))
        throw UsageError("give either --source DIR or --alias NAME");
    dest::DestinationSettings settings = DestinationSettingsFromArgs(args);
    const bool json = args.Has("json"), quiet = args.Has("quiet");
    const std::string missing_memos = args.ValueOr("missing-memos", "stop");
    if (missing_memos != "stop" && missing_memos != "null")
        throw UsageError("unknown value '" + missing_memos + "' of --missing-memos");
    const std::string bad_values = args.ValueOr("bad-values", "fail");
    if (bad_values != "fail" && bad_values != "null")
        throw UsageError("unknown value '" + bad_values + "' of --bad-values");
    const int jobs = JobCount(args.ValueOr("jobs", "1"));
    const int commit_every = RowsOption(args, "commit-every");
    const int batch_rows = RowsOption(args, "batch");
    const bool bulk = args.Has("bulk");

    // --codepage CP for every table, --codepage TABLE.DB:CP for one; repeatable. They are the
    // wizard's choices (the Databases page's for all, the Tables page's Code page column for
    // one), so the description file keeps them and verify --ini reads as the copy did.
    const source::OpenOptions codepages = CodePageOptions(args.Values("codepage"));
    source::DesktopEngine engine;
    CliHost host(std::cerr);
    host.quiet = quiet;
    Wizard w(host, engine, DetectEnvironment());
    w.ForCommandLine();
    DatabasesPage& db = w.databases;
    Say say{json || quiet};
    // A Ctrl+C before the copy ends the run at the next step, before anything more is changed.
    auto obey = [&interruption](const char* when) {
        if (interruption.Requested()) {
            throw Stop(std::string("interrupted by ") + interruption.SignalName() + " " + when +
                       ": no record was copied");
        }
    };

    // Databases page: the files first, since naming a description file reads its Init section.
    // Both default to the current directory, where the error files go as well.
    db.fedtSQLfile.Text = std::filesystem::absolute(args.ValueOr("sql", "migrate.sql")).string();
    w.Fire("fedtSQLfile", EventKind::Change);
    db.fedtINIfile.Text = std::filesystem::absolute(args.ValueOr("ini", "migrate.ini")).string();
    host.TakeErrors();  // what the start said of a description file this run does not use
    w.Fire("fedtINIfile", EventKind::Change);
    if (!codepages.codepage.empty())
        db.cbxCodePage.Text = source::CodePageShortName(codepages.codepage);
    // A description file that is no such file stops the run before anything is changed.
    if (std::vector<std::string> errors = host.TakeErrors(); !errors.empty())
        throw Stop(errors.front(), true);
    source::SourceId source_id;
    if (by_alias) {
        w.Choose("rbtnAlias");
        db.cbxDatabaseAliases.Text = *args.Value("alias");
        source_id = {source::SourceId::Kind::Alias, db.cbxDatabaseAliases.Text};
    } else {
        w.Choose("rbtnDirectory");
        db.dedtDatabaseName.Text = std::filesystem::absolute(*args.Value("source")).string();
        source_id = {source::SourceId::Kind::Directory, db.dedtDatabaseName.Text};
    }
    db.fedtDestDatabase.Text = settings.database;
    db.edtDUserName.Text = settings.user;
    db.edtDPassword.Text = settings.password;
    db.edtDRole.Text = settings.role;
    if (const auto page = args.Value("db-codepage"))
        db.cbxDCodePage.Text = source::CodePageShortName(DatabaseCodePage(*page));
    if (args.Has("charset")) {
        db.lbxDCharSet.Text = settings.charset;
    } else if (db.lbxDCharSet.Text.empty()) {
        db.lbxDCharSet.Text = "WIN1251";
    }
    db.cbxPageSize.Text = settings.page_size;
    db.upDDialect.Text = std::to_string(settings.dialect);

    // Nothing is created before the source is known to have tables.
    if (!by_alias && !std::filesystem::is_directory(source_id.name)) {
        std::error_code ec;
        if (std::filesystem::exists(source_id.name, ec)) {
            throw Stop("the source " + source_id.name +
                       " is a file, not a directory: give the directory that holds the tables");
        }
        throw Stop("the source directory " + source_id.name + " does not exist");
    }
    std::vector<std::string> table_names;
    try {
        table_names = engine.TableNames(source_id);
    } catch (const std::exception& e) {
        throw Stop(std::string("the source cannot be read: ") + e.what());
    }
    if (table_names.empty()) throw Stop("the source " + source_id.name + " has no tables");
    obey("while the source was listed");

    say << "Source       " << (by_alias ? "alias " : "") << source_id.name << "\n";
    std::string destination_line = "Destination  " + settings.database;
    bool exists = LocalFileExists(settings.database);
    if (!exists && dest::IsServerDatabase(settings.database)) {
        dest::Database probe;
        exists = dest::CheckDestination(probe, db.Settings()).ok;
    }
    // A dry run neither creates nor opens the database: it only names it.
    const bool dry_run = args.Has("dry-run");
    if (!exists && !args.Has("create") && !dry_run)
        throw Stop("the database " + settings.database +
                   " does not exist; use --create to make it");
    const bool created = !exists && !dry_run;
    if (bulk && !created && args.Has("no-empty")) {
        throw Stop("--bulk is only for a database the run creates or for tables it empties: " +
                   settings.database + " exists and --no-empty keeps its rows");
    }
    if (created) {
        Press(w, host, "btnCreateIBDatabase");
        // A refused creation (a page size Firebird does not make) said why as a message.
        if (!w.IBDatabase1.Connected())
            throw Stop("the database " + settings.database + " was not created");
        destination_line += " (created)";
    }
    if (dry_run) destination_line += " (a dry run: nothing is written)";
    say << destination_line << "\n";
    host.TakeMessages();

    obey("before the tables were read");
    Press(w, host, "btnNext");  // Databases -> Tables
    // One run at a time: the database is this run's before the script or the copy changes
    // anything, until the run ends however it ends. A dry run changes nothing and may name a
    // database that does not exist yet.
    std::shared_ptr<dest::RunClaim> claim;
    try {
        if (!dry_run) claim = w.transfer.HoldRun();
    } catch (const std::exception& e) {
        throw Stop(e.what());
    }
    ChooseTableCodePages(w, codepages.table_codepages);
    if (auto list = args.Value("tables")) {
        std::vector<std::string> wanted = SplitList(*list);
        Grid& grid = w.tables.sgrTables;
        std::vector<bool> found(wanted.size(), false);
        for (std::int32_t t = 0; t < w.Tables.Count(); ++t) {
            std::string name = text::Cp1251ToUtf8(w.Tables[t].SourceName.str());
            bool use = false;
            const std::string stem = std::filesystem::path(name).stem().string();
            for (std::size_t i = 0; i < wanted.size(); ++i) {
                if (text::EqualIgnoringLatinCase(wanted[i], name) ||
                    text::EqualIgnoringLatinCase(wanted[i], stem)) {
                    use = true;
                    found[i] = true;
                }
            }
            grid.SetCell(TablesPage::kUse, t + 1, use ? "+" : "");
        }
        for (std::size_t i = 0; i < wanted.size(); ++i) {
            if (!found[i]) throw Stop("the source has no table " + wanted[i]);
        }
    } else {
        // Every table, whatever the description file kept of a wizard's choice.
        for (std::int32_t t = 0; t < w.Tables.Count(); ++t)
            w.tables.sgrTables.SetCell(TablesPage::kUse, t + 1, "+");
    }
    w.tables.cbxUpperCase.Checked = !args.Has("no-upper-case");
    w.tables.chkServerDomains.Checked = args.Has("existing-domains");
    DomainsPage& d = w.domains;
    ChooseOption(w, args.ValueOr("domain-per", "field-name"), "domain-per",
                 {{"field-name", "rbtnEveryFieldName"}, {"field-type", "rbtnEveryFType"}});
    ChooseOption(w, args.ValueOr("prefix", "user"), "prefix",
                 {{"none", "rbtnPrefixNone"},
                  {"table", "rbtnPrefixTab"},
                  {"field", "rbtnPrefixFld"},
                  {"user", "rbtnPrefixUser"}});
    ChooseOption(
        w, args.ValueOr("name", "field"), "name",
        {{"none", "rbtnDNameNone"}, {"type", "rbtnDNameType"}, {"field", "rbtnDNameField"}});
    ChooseOption(
        w, args.ValueOr("suffix", "none"), "suffix",
        {{"none", "rbtnSuffixNone"}, {"number", "rbtnSuffixNum"}, {"length", "rbtnSuffixLen"}});
    d.edtPrefix.Text = args.ValueOr("prefix-text", d.edtPrefix.Text);
    d.chkDNameCharLen.Checked = args.Has("char-length-name");

    Press(w, host, "btnNext");  // Tables -> Domains
    obey("while the tables' fields were read");
    Press(w, host, "btnNext");  // Domains -> Fields
    if (dry_run) return DryRun(w, host);
    Press(w, host, "btnNext");  // Fields -> Creating
    obey("before the script");

    w.creating.chkCreateIndexes.Checked = !args.Has("no-indexes");
    if (args.Has("no-generators")) w.creating.chkCreateGenerators.Checked = false;
    Press(w, host, "btnGenerateAll");
    Press(w, host, "btnSaveScript");
    Press(w, host, "btnExecScript");
    MigrateSummary summary;
    std::vector<std::string> script_messages = host.TakeMessages();
    const std::size_t refused = script_messages.empty() ? 0 : script_messages.size() - 1;
    std::string other_cause;
    for (std::size_t i = 0; i < refused; ++i) {
        // In a database this run created, nothing can exist already: an index or table name
        // used twice loses an object just the same.
        if (!created && ExistsAlready(script_messages[i])) continue;
        ++summary.refused_statements;
        if (other_cause.empty()) other_cause = Cause(script_messages[i]);
    }
    say << "Script       " << w.SaveDialog1.FileName << ": "
        << (script_messages.empty() ? std::string("not run") : script_messages.back());
    if (refused > 0) {
        say << ", " << refused << " refused (see the log"
            << (other_cause.empty() ? "; objects that exist already are refused)"
                                    : "): " + other_cause);
    }
    say << "\n";

    obey("after the script");
    Press(w, host, "btnNext");  // Creating -> Transfer
    // Each table's destination is recorded before its first row goes in, so a run that does
    // not come to its end still tells the next one where every table went.
    try {
        w.SaveDescription();
    } catch (const std::exception& e) {
        throw Stop(e.what());
    }
    TransferPage& tp = w.transfer;
    tp.chkEmptyTable.Checked = !args.Has("no-empty");
    tp.chkNullDates.Checked = !args.Has("keep-old-dates");
    tp.chkEmptyStrToNull.Checked = !args.Has("keep-empty-strings");
    tp.missing_memos = missing_memos == "null" ? MissingMemos::Null : MissingMemos::Stop;
    tp.bad_values = bad_values == "null" ? BadValues::Null : BadValues::Fail;
    tp.commit_every = commit_every;
    tp.batch_rows = batch_rows;
    tp.chkFastLoad.Checked = bulk;

    // Progress goes to standard error, and only when a person watches it there.
    const bool terminal = isatty(STDERR_FILENO) != 0 && !quiet;
    say << "\n" << TableHeader() << "\n";
    std::size_t warnings_shown = 0;
    CopyAllCallbacks callbacks;
    if (terminal) {
        auto last = std::chrono::steady_clock::now();
        callbacks.progress = [&, last](const std::string& table, const ProgressFigures& figures,
                                       const ProgressFigures& run) mutable {
            const auto now = std::chrono::steady_clock::now();
            if (now - last < kProgressInterval) return;
            last = now;
            std::cerr << "\r\033[K" << ProgressLine(table, figures, run) << std::flush;
        };
    }
    callbacks.row_failed = [&](const TableCopyResult& r, std::int64_t row, const std::string& key,
                               const std::string& message) {
        if (terminal) std::cerr << "\r\033[K";
        std::cerr << "dorvask: " << r.source << " row " << row << " (" << TerminalText(key)
                  << "): " << TerminalText(message, true) << "\n";
        if (message.find("Cannot transliterate") != std::string::npos)
            summary.transliteration[r.source];
    };
    callbacks.table_done = [&](const TableCopyResult& r) {
        if (terminal) std::cerr << "\r\033[K";
        say << TableLine(r.source, r.counts, r.seconds) << "\n";
        if (r.missing_memo) {
            std::cerr << "dorvask-cli migrate: " << TerminalText(r.error, true)
                      << "; the table was not copied\n";
        } else if (!r.error.empty() && !r.counts.fatal) {
            std::cerr << "dorvask-cli migrate: " << r.source << ": " << TerminalText(r.error, true)
                      << "\n";
        }
        for (const std::string& line : r.report) {
            if (line.rfind("Rec N ", 0) == 0) summary.failures.push_back(r.source + " " + line);
            if (line.rfind("NULL in Rec N ", 0) == 0)
                summary.emptied.push_back(r.source + " " + line.substr(8));
            if (line.rfind("Rounded in Rec N ", 0) == 0)
                summary.changed.push_back(r.source + " " + line.substr(11));
        }
        const auto& all = w.Warnings.All();
        for (; warnings_shown < all.size(); ++warnings_shown) {
            const Warning& warning = all[warnings_shown];
            std::cerr << "dorvask: warning: "
                      << TerminalText((warning.table.empty() ? "" : warning.table + ": ") +
                                      warning.text)
                      << "\n";
        }
        host.TakeMessages();
        host.TakeErrors();
    };
    callbacks.cancel = [&interruption] { return interruption.Requested(); };
    obey("before the copy");
    if (bulk) {
        try {
            tp.BeginFastLoad(UsedDestinationTables(w.Tables));
        } catch (const std::exception& e) {
            throw Stop(std::string("--bulk: ") + e.what());
        }
    }
    // Whatever way the run leaves, the database is put back (errors told below, or dropped
    // when something else already ends the run).
    struct FastLoadGuard {
        TransferPage& page;
        ~FastLoadGuard() { page.DropFastLoad(); }
    } fast_load_guard{tp};
    summary.copy = CopyAllTablesInJobs(tp, w.Tables, w.Fields, w.Warnings, jobs, callbacks);
    NameLikelyCodePages(engine, w, summary.transliteration);
    if (bulk) {
        // Put back whatever the copy did, also after a failed table or a lost connection.
        try {
            tp.EndFastLoad();
        } catch (const std::exception& e) {
            std::cerr << "dorvask-cli migrate: --bulk: " << TerminalText(e.what(), true) << "\n";
            summary.copy.stopped = true;
            if (summary.copy.stop_message.empty()) summary.copy.stop_message = e.what();
        }
    }
    if (!summary.copy.stopped && !interruption.Requested()) {
        // The checks and foreign keys the script kept, once every table is in.
        try {
            tp.memReport.Lines.clear();
            for (const ConstraintOutcome& o : tp.AddPendingConstraints(true)) {
                for (const std::string& line : o.lines)
                    std::cerr << "dorvask: " << line << "\n";
                if (!o.added) ++summary.refused_statements;
            }
        } catch (const std::exception& e) {
            summary.copy.stopped = true;
            summary.copy.stop_message = e.what();
        }
    }
    summary.warnings = w.Warnings.All();

    if (summary.copy.stopped) {
        // The database failed: say so once, with what is really in the destination.
        std::cout.flush();
        std::cerr << "dorvask-cli migrate: " << TerminalText(summary.copy.stop_message, true)
                  << "\n";
        if (json) {
            PrintJsonSummary(std::cout, summary);
        } else {
            PrintTextSummary(std::cout, summary, true);
        }
        return 2;
    }
    host.TakeErrors();  // logged already; only the saving's own errors count below
    const bool closed = w.CloseQuery();
    if (std::vector<std::string> errors = host.TakeErrors(); !closed || !errors.empty()) {
        throw Stop(errors.empty() ? "the description file could not be written" : errors.front(),
                   !errors.empty());
    }
    summary.warnings = w.Warnings.All();  // with the tables the description file left out
    summary.description_file = w.DescriptionFileName;
    if (json) {
        PrintJsonSummary(std::cout, summary);
    } else {
        say << "\n";
        PrintTextSummary(std::cout, summary, quiet);
    }
    int status = ExitStatus(summary);
    if (interruption.Requested()) {
        std::cerr << "dorvask-cli migrate: interrupted by " << interruption.SignalName()
                  << ": the copy stopped after its last commit"
                  << (bulk ? "; forced writes and the indexes are back" : "") << "\n";
        return 2;
    }
    if (args.Has("verify")) {
        // With --json the proof goes to standard error, so that standard output stays JSON.
        say << "\n";
        dest::DestinationSettings used = settings;
        used.charset = db.lbxDCharSet.Text;
        used.text_codepage = db.Settings().text_codepage;
        // The source read as the copy read it, in the code pages the copy took.
        source::SourceId source = db.Source();
        source.codepages.table_codepages = source::TableCodePagesOfChoices(w.tables.CodePages);
        const verify::VerifyOptions read_as{missing_memos == "null", bad_values == "null"};
        status =
            std::max(status, VerifyMigration(engine, source, used, w.DescriptionFileName, {},
                                             read_as, json ? std::cerr : std::cout, std::cerr));
    }
    return status;
}

}  // namespace

int RunMigrate(const Words& words) {
    std::vector<OptionSpec> specs = DestinationOptionSpecs();
    for (const char* flag :
         {"create", "char-length-name", "no-upper-case", "existing-domains", "no-indexes",
          "no-generators", "no-empty", "keep-old-dates", "keep-empty-strings", "json", "quiet",
          "verify", "bulk", "dry-run", "help"}) {
        specs.push_back({flag, false});
    }
    for (const char* option : {"source", "alias", "codepage", "tables", "ini", "sql", "prefix",
                               "prefix-text", "name", "suffix", "domain-per", "missing-memos",
                               "bad-values", "jobs", "commit-every", "batch", "db-codepage"}) {
        specs.push_back({option, true});
    }
    Args args(words, specs);
    if (args.Has("help")) {
        std::cout << kHelp;
        return 0;
    }
    if (!args.Positional().empty())
        throw UsageError("unexpected argument '" + args.Positional().front() + "'");
    try {
        return Migrate(args);
    } catch (const Stop& e) {
        std::cout.flush();
        if (!e.logged) std::cerr << "dorvask-cli migrate: " << TerminalText(e.what(), true) << "\n";
        return 2;
    }
}

}  // namespace dorvask::cli
