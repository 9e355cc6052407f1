#include "app/cli/migrate_summary.h"

#include <cstdio>
#include <ostream>

#include "app/cli/json.h"
#include "app/cli/terminal_text.h"
#include "source/codepage_check.h"

namespace dorvask::cli {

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

std::string TableHeader() {
    char header[160];
    std::snprintf(header, sizeof header, "%-24s %10s %10s %8s %9s %10s", "Table", "Read",
                  "Inserted", "Failed", "Seconds", "Rows/s");
    return header;
}

std::string TotalsLine(const CopyAllResult& copy) {
    int not_copied = 0, skipped = 0;
    for (const TableCopyResult& t : copy.tables) {
        if (t.skipped) {
            ++skipped;
        } else if (!t.error.empty()) {
            ++not_copied;
        }
    }
    std::string line = std::to_string(copy.tables.size()) +
                       " tables: " + std::to_string(copy.read) + " records read, " +
                       std::to_string(copy.inserted) + " inserted, " + std::to_string(copy.failed) +
                       " failed";
    if (copy.emptied_values > 0) {
        line += ", " + std::to_string(copy.emptied_values) + " damaged values copied as NULL";
    }
    if (copy.changed_values > 0)
        line += ", " + std::to_string(copy.changed_values) + " values rounded to their columns";
    if (not_copied > 0) line += "; " + std::to_string(not_copied) + " tables could not be copied";
    if (skipped > 0) line += "; " + std::to_string(skipped) + " skipped";
    if (copy.stopped) line += "; the run stopped on a database error";
    if (copy.cancelled) line += "; cancelled";
    return line;
}

int ExitStatus(const MigrateSummary& s) {
    int status = 0;
    for (const TableCopyResult& t : s.copy.tables) {
        if (t.skipped) {
            status = std::max(status, 1);
        } else if (!t.error.empty()) {
            status = 2;
        }
    }
    if (s.copy.stopped) status = 2;
    if (s.copy.failed > 0 || s.copy.emptied_values > 0 || s.copy.changed_values > 0 ||
        s.refused_statements > 0 || s.copy.cancelled) {
        status = std::max(status, 1);
    }
    for (const Warning& w : s.warnings) {
        if (w.data_loss) status = std::max(status, 1);
    }
    return status;
}

namespace {

std::string TransliterationHint(const std::map<std::string, std::string>& tables) {
    // A table read in the wrong code page first: another character set would keep its
    // characters, and keep them garbled.
    std::string hint, names;
    for (const auto& [table, likely] : tables) {
        if (likely.empty()) {
            names += (names.empty() ? "" : ", ") + table;
            continue;
        }
        const std::string page = source::CodePageShortName(likely);
        hint += "Rows of " + table +
                " hold characters the database's character set lacks, and its text looks like "
                "code page " +
                page + ", not its header's: use --codepage " + table + ":" + page + "\n";
    }
    if (!names.empty()) {
        hint += "Rows of " + names +
                " hold characters the database's character set lacks; use --charset UTF8 to keep "
                "them\n";
    }
    hint.pop_back();
    return hint;
}

}  // namespace

void PrintTextSummary(std::ostream& out, const MigrateSummary& s, bool quiet) {
    if (!quiet) {
        if (!s.failures.empty()) {
            out << "\nRecords that could not be inserted (the error files list them too):\n";
            for (const std::string& f : s.failures)
                out << "  " << TerminalText(f) << "\n";
        }
        if (!s.emptied.empty()) {
            out << "\nDamaged values copied as NULL (the error files list them too):\n";
            for (const std::string& e : s.emptied)
                out << "  " << TerminalText(e) << "\n";
        }
        if (!s.changed.empty()) {
            out << "\nValues rounded to the nearest value their columns keep (the error files "
                   "list them too):\n";
            for (const std::string& c : s.changed)
                out << "  " << TerminalText(c) << "\n";
        }
        bool any_file = false;
        for (const TableCopyResult& t : s.copy.tables) {
            if (t.counts.error_file.empty()) continue;
            if (!any_file) out << "\nError files:\n";
            any_file = true;
            out << "  " << t.source << ": " << t.counts.error_file << "\n";
        }
        if (!s.warnings.empty()) {
            out << "\nWarnings\n";
            for (const Warning& w : s.warnings)
                out << "  " << TerminalText((w.table.empty() ? "" : w.table + ": ") + w.text)
                    << "\n";
        }
        if (!s.description_file.empty()) out << "Description  " << s.description_file << "\n";
    }
    out << TotalsLine(s.copy) << "\n";
    if (!quiet && !s.transliteration.empty()) out << TransliterationHint(s.transliteration) << "\n";
}

void PrintJsonSummary(std::ostream& out, const MigrateSummary& s) {
    auto warnings = [](const std::vector<Warning>& list) {
        std::string a = "[";
        for (const Warning& w : list)
            a += (a.size() > 1 ? "," : "") + std::string("{\"table\":") + Json(w.table) +
                 ",\"text\":" + Json(w.text) +
                 ",\"data_loss\":" + (w.data_loss ? "true" : "false") + "}";
        return a + "]";
    };
    out << "{\"tables\":[";
    bool first = true;
    for (const TableCopyResult& t : s.copy.tables) {
        char seconds[32];
        std::snprintf(seconds, sizeof seconds, "%.3f", t.seconds);
        out << (first ? "" : ",") << "{\"source\":" << Json(t.source)
            << ",\"destination\":" << Json(t.destination) << ",\"read\":" << t.counts.read
            << ",\"inserted\":" << t.counts.inserted << ",\"failed\":" << t.counts.failed
            << ",\"emptied_values\":" << t.counts.emptied_values
            << ",\"rounded_values\":" << t.counts.changed_values << ",\"seconds\":" << seconds
            << ",\"error_file\":" << Json(t.counts.error_file) << ",\"error\":" << Json(t.error)
            << ",\"skipped\":" << (t.skipped ? "true" : "false")
            << ",\"warnings\":" << warnings(t.warnings) << "}";
        first = false;
    }
    out << "],\"totals\":{\"tables\":" << s.copy.tables.size() << ",\"read\":" << s.copy.read
        << ",\"inserted\":" << s.copy.inserted << ",\"failed\":" << s.copy.failed
        << "},\"emptied_values\":" << s.copy.emptied_values
        << ",\"rounded_values\":" << s.copy.changed_values
        << ",\"refused_statements\":" << s.refused_statements
        << ",\"stopped\":" << (s.copy.stopped ? "true" : "false")
        << ",\"message\":" << Json(s.copy.stop_message) << ",\"warnings\":" << warnings(s.warnings)
        << ",\"description_file\":" << Json(s.description_file)
        << ",\"exit_status\":" << ExitStatus(s) << "}\n";
}

}  // namespace dorvask::cli
