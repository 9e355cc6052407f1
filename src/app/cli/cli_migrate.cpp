// dorvask-cli migrate: the wizard's whole work, headless, in the wizard's order.

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <sstream>

#include "app/cli/args.h"
#include "app/cli/cli_host.h"
#include "app/cli/commands.h"
#include "app/cli/dest_options.h"
#include "app/cli/verify_command.h"
#include "dest/operations.h"
#include "model/text.h"
#include "shell/wizard.h"
#include "source/dbase/code_pages.h"
#include "source/desktop_engine.h"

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
    "                      (an iconv name or a number such as 866 or 1251)\n\n"
    "Destination (Databases page; \"Create\" with --create):\n"
    "  --database DB       \"Name\": a file path (embedded, no server), or HOST:PATH or\n"
    "                      HOST/PORT:PATH on a Firebird server (required)\n"
    "  --user U            \"User\" (default SYSDBA)\n"
    "  --role R            \"Role\"\n"
    "  --charset CS        \"Char. Set\" (default: the description file's, else WIN1251)\n"
    "  --page-size N       \"Page Size\" of a new database\n"
    "  --dialect N         \"Dialect\" 1 to 3 (default 3)\n"
    "  --password-file F   \"Password\" from the first line of F; else DORVASK_PASSWORD, else\n"
    "                      the default administrator password setting. Never on argv.\n"
    "  --create            \"Create\" the database when it does not exist yet\n\n"
    "Files (Databases page):\n"
    "  --ini FILE          the description file (default migrate.ini beside the program,\n"
    "                      or in the per-user data directory when that is not writable)\n"
    "  --sql FILE          \"Select SQL Script\": where the script is saved (default\n"
    "                      migrate.sql beside the description file's default)\n\n"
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
    "  --no-indexes        clear \"With Indexes\" before \"Generate All\"\n\n"
    "Transfer page:\n"
    "  --no-empty          clear \"Empty Table before transfer\"\n"
    "  --keep-old-dates    clear \"Dates prior 01.01.0001 as NULL\"\n"
    "  --keep-empty-strings clear \"Empty String as NULL\"\n\n"
    "Every question the wizard asks is answered so that the migration goes on; every\n"
    "message goes to the log on standard error. Rows that cannot be inserted are written to\n"
    "<TABLE>.TXT in the current directory, as the wizard does.\n\n"
    "Proof:\n"
    "  --verify            after the copy, compare every record with its destination row,\n"
    "                      as dorvask-cli verify does\n\n"
    "Exit status: 0 every record arrived, 1 some records failed (they are listed) or, with\n"
    "--verify, differ, 2 the migration stopped on an error.\n";

struct Stop : std::runtime_error {
    using std::runtime_error::runtime_error;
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
    if (!errors.empty()) throw Stop(errors.front());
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

bool LocalFileExists(const std::string& database) {
    std::error_code ec;
    return std::filesystem::exists(database, ec);
}

// A line of the table summary.
std::string TableLine(const std::string& name, const TransferCounts& c, double seconds) {
    char line[256];
    double rate = seconds > 0 ? static_cast<double>(c.read) / seconds : 0;
    // Padded by characters, not bytes, so Cyrillic names keep the columns straight.
    std::string padded = name;
    std::size_t chars = 0;
    for (unsigned char ch : name)
        chars += (ch & 0xC0) != 0x80;
    if (chars < 24) padded += std::string(24 - chars, ' ');
    std::snprintf(line, sizeof line, "%s %10lld %10lld %8lld %9.2f %10.0f", padded.c_str(),
                  static_cast<long long>(c.read), static_cast<long long>(c.inserted),
                  static_cast<long long>(c.failed), seconds, rate);
    return line;
}

int Migrate(const Args& args) {
    const bool by_alias = args.Has("alias");
    if (by_alias == args.Has("source"))
        throw UsageError("give either --source DIR or --alias NAME");
    dest::DestinationSettings settings = DestinationSettingsFromArgs(args);

    const std::string codepage = args.ValueOr("codepage", "");
    source::OpenOptions open_options;
    if (!codepage.empty()) open_options.codepage = source::ResolveCodePage(codepage);
    source::DesktopEngine engine(open_options);
    CliHost host(std::cerr);
    Wizard w(host, engine, DetectEnvironment());
    DatabasesPage& db = w.databases;

    // Databases page: the files first, since naming a description file reads its Init section.
    if (auto sql = args.Value("sql")) {
        db.fedtSQLfile.Text = std::filesystem::absolute(*sql).string();
        w.Fire("fedtSQLfile", EventKind::Change);
    }
    if (auto ini = args.Value("ini")) {
        db.fedtINIfile.Text = std::filesystem::absolute(*ini).string();
        w.Fire("fedtINIfile", EventKind::Change);
    }
    if (by_alias) {
        w.Choose("rbtnAlias");
        db.cbxDatabaseAliases.Text = *args.Value("alias");
    } else {
        w.Choose("rbtnDirectory");
        db.dedtDatabaseName.Text = std::filesystem::absolute(*args.Value("source")).string();
    }
    db.fedtDestDatabase.Text = settings.database;
    db.edtDUserName.Text = settings.user;
    db.edtDPassword.Text = settings.password;
    db.edtDRole.Text = settings.role;
    if (args.Has("charset")) {
        db.lbxDCharSet.Text = settings.charset;
    } else if (db.lbxDCharSet.Text.empty()) {
        db.lbxDCharSet.Text = "WIN1251";
    }
    db.cbxPageSize.Text = settings.page_size;
    db.upDDialect.Text = std::to_string(settings.dialect);

    std::cout << "Source       " << (by_alias ? "alias " : "")
              << (by_alias ? db.cbxDatabaseAliases.Text : db.dedtDatabaseName.Text) << "\n";
    std::cout << "Destination  " << settings.database;
    if (args.Has("create")) {
        bool exists = LocalFileExists(settings.database);
        if (!exists && settings.database.find(':') != std::string::npos) {
            dest::Database probe;
            exists = dest::CheckDestination(probe, db.Settings()).ok;
        }
        if (!exists) {
            Press(w, host, "btnCreateIBDatabase");
            std::cout << " (created)";
        }
    }
    std::cout << "\n";
    host.TakeMessages();

    Press(w, host, "btnNext");  // Databases -> Tables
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
    Press(w, host, "btnNext");  // Domains -> Fields
    Press(w, host, "btnNext");  // Fields -> Creating

    w.creating.chkCreateIndexes.Checked = !args.Has("no-indexes");
    Press(w, host, "btnGenerateAll");
    Press(w, host, "btnSaveScript");
    Press(w, host, "btnExecScript");
    std::vector<std::string> script_messages = host.TakeMessages();
    const std::size_t failed_statements = script_messages.empty() ? 0 : script_messages.size() - 1;
    std::cout << "Script       " << w.SaveDialog1.FileName << ": "
              << (script_messages.empty() ? std::string("not run") : script_messages.back());
    if (failed_statements > 0) {
        std::cout << ", " << failed_statements
                  << " refused (see the log; objects that exist already are refused)";
    }
    std::cout << "\n";

    Press(w, host, "btnNext");  // Creating -> Transfer
    TransferPage& tp = w.transfer;
    tp.chkEmptyTable.Checked = !args.Has("no-empty");
    tp.chkNullDates.Checked = !args.Has("keep-old-dates");
    tp.chkEmptyStrToNull.Checked = !args.Has("keep-empty-strings");

    const bool terminal = isatty(STDOUT_FILENO) != 0;
    char header[160];
    std::snprintf(header, sizeof header, "\n%-24s %10s %10s %8s %9s %10s", "Table", "Read",
                  "Inserted", "Failed", "Seconds", "Rows/s");
    std::cout << header << "\n";
    std::int64_t total_read = 0, total_inserted = 0, total_failed = 0;
    std::vector<std::string> failures;
    std::vector<std::string> table_errors;
    int tables_done = 0;
    for (std::int32_t t = 0; t < w.Tables.Count(); ++t) {
        if (!w.Tables[t].Use) continue;
        const std::string name = text::Cp1251ToUtf8(w.Tables[t].SourceName.str());
        tp.lbxSTableNames.ItemIndex = t;
        tp.lbxDTableNames.ItemIndex = -1;
        auto start = std::chrono::steady_clock::now();
        auto last = start;
        host.OnProgress = [&] {
            auto now = std::chrono::steady_clock::now();
            if (!terminal || now - last < std::chrono::milliseconds(250)) return;
            last = now;
            std::cout << "\r" << name << "  " << tp.ProgressBar1.Position << " / "
                      << tp.ProgressBar1.Max << std::flush;
        };
        w.Fire("btnTransferQuery");
        host.OnProgress = nullptr;
        double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (terminal) std::cout << "\r\033[K";
        const TransferCounts& c = tp.LastCounts();
        std::cout << TableLine(name, c, seconds) << "\n";
        ++tables_done;
        total_read += c.read;
        total_inserted += c.inserted;
        total_failed += c.failed;
        for (const std::string& line : tp.memReport.Lines) {
            if (line.rfind("Rec N ", 0) == 0) failures.push_back(name + " " + line);
        }
        host.TakeMessages();
        // A table that cannot be copied stops its own copy; the others still go.
        for (const std::string& e : host.TakeErrors())
            table_errors.push_back(name + ": " + e);
    }

    std::cout << "\n"
              << tables_done << " tables: " << total_read << " records read, " << total_inserted
              << " inserted, " << total_failed << " failed";
    if (!table_errors.empty())
        std::cout << "; " << table_errors.size() << " tables could not be copied";
    std::cout << "\n";
    if (!failures.empty()) {
        std::cout << "\nRecords that could not be inserted (see the .TXT error files):\n";
        for (const std::string& f : failures)
            std::cout << "  " << f << "\n";
    }

    if (!w.CloseQuery()) {
        std::vector<std::string> errors = host.TakeErrors();
        throw Stop(errors.empty() ? "the description file could not be written" : errors.front());
    }
    std::cout << "Description  " << w.DescriptionFileName << "\n";
    if (!table_errors.empty()) {
        for (const std::string& e : table_errors)
            std::cerr << "dorvask-cli migrate: " << e << "\n";
        return 2;
    }
    int status = total_failed > 0 ? 1 : 0;
    if (args.Has("verify")) {
        std::cout << "\n";
        dest::DestinationSettings used = settings;
        used.charset = db.lbxDCharSet.Text;
        const source::SourceId source =
            by_alias
                ? source::SourceId{source::SourceId::Kind::Alias, db.cbxDatabaseAliases.Text}
                : source::SourceId{source::SourceId::Kind::Directory, db.dedtDatabaseName.Text};
        status = std::max(status, VerifyMigration(engine, source, used, w.DescriptionFileName, {},
                                                  std::cout, std::cerr));
    }
    return status;
}

}  // namespace

int RunMigrate(const Words& words) {
    std::vector<OptionSpec> specs = DestinationOptionSpecs();
    for (const char* flag :
         {"create", "char-length-name", "no-upper-case", "existing-domains", "no-indexes",
          "no-empty", "keep-old-dates", "keep-empty-strings", "verify", "help"}) {
        specs.push_back({flag, false});
    }
    for (const char* option : {"source", "alias", "codepage", "tables", "ini", "sql", "prefix",
                               "prefix-text", "name", "suffix", "domain-per"}) {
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
        std::cerr << "dorvask-cli migrate: " << e.what() << "\n";
        return 2;
    }
}

}  // namespace dorvask::cli
