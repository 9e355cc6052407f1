#pragma once
// The description file: an INI file (cp1251, CR LF) that keeps the wizard's source and
// destination choices, the table list with every table's fields and indexes, and the domain
// list between runs. Sections: "Init", "Tables", one per source table (named by its source
// name; see TableSections) and "Domains".

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "descfile/value_scanner.h"
#include "model/data_list.h"

namespace dorvask {

// The destination table that a save of the description file recorded for a source table
// (both names cp1251, the source name exactly as listed), so a later run copies every table
// into the table that already holds its records.
struct RecordedDestination {
    std::string source;
    std::string destination;
    // The table was used when the file was saved; otherwise the record was kept from an
    // earlier save (a table left out since, or no longer in the source).
    bool used = true;
};

// The four texts of the Databases page that the Init section keeps. UTF-8, as the window's
// controls hold them; the file keeps them in cp1251. The code pages chosen for the source
// and for single tables go to a CodePages section of their own ("Source" and one key per
// table name), which files without such choices lack. The destination of each table goes to
// a Destinations section ("Table" + k for the used tables in list order, "Kept" + k for the
// records kept from earlier saves, each "SOURCE=DESTINATION"), written when there are any.
struct InitTexts {
    std::string Alias;
    std::string Directory;
    std::string Database;
    std::string CharSet;
    std::string CodePage = {};                               // empty: the headers' own
    std::map<std::string, std::string> TableCodePages = {};  // table name to choice
    // The code page of a database without character sets ("Database"); empty: the default.
    std::string DatabaseCodePage = {};
    std::vector<RecordedDestination> Destinations = {};
    // The source the destinations were recorded for ("dir:" + directory or "alias:" + alias,
    // UTF-8), kept as the Destinations section's "Source"; empty in files of older programs.
    std::string DestinationsSource = {};
    // The Creating page's "with Generators" as the person left it, kept in a Rules section
    // ("Generators", 1 or 0) written once there was a choice; none: not chosen.
    std::optional<bool> Generators = {};
    // Entries ReadInit left out because they do not fit what this program writes there (a
    // table name with a path, a destination or character set that is no plain name), each
    // said in a line naming the file and the entry (UTF-8).
    std::vector<std::string> Ignored = {};
};

// A table entry of the file names a file of the source folder by its name alone: no path
// separator, no "." or "..", no control character.
bool IsPlainFileName(std::string_view name);
// A destination table or character set as this program names them: 1 to 31 Latin letters,
// digits, "_" and "$".
bool IsPlainIdentifier(std::string_view name);

// Reads the Init, CodePages, Destinations and Rules sections: a missing file or key gives an empty
// alias, character set, code pages and destinations and leaves the directory and database
// as they are. The file is read once, whatever the number of its keys; an entry that does not
// fit is left out and listed in `Ignored`. Raises IniReadError for a file that is no INI file.
void ReadInit(const std::filesystem::path& file, InitTexts& texts);

// Writes the Init section, the Tables section and one section per table; the file is
// written once, whole. A table whose name or entries the file cannot hold (a line break in
// a name) is left out, and so is a destination it cannot record; the result says which and
// why (UTF-8), and the rest is written all the same.
std::vector<std::string> WriteDescription(const std::filesystem::path& file, const InitTexts& texts,
                                          const TTableDataList& tables,
                                          const TFieldDataList& fields,
                                          const TIndexDataList& indexes,
                                          const TDomainDataList& domains = {});

// The section of each table, for the table names in list order: the table's own name, or,
// for a name the file cannot tell apart from an earlier table's (section names ignore letter
// case, while "Orders.DB" and "ORDERS.DB" are two tables on most file systems), the name with
// "/2", "/3" and so on, which no file name holds. Characters a section line cannot hold
// (brackets, control characters, blanks around the name) become "/" and two hex digits.
std::vector<std::string> TableSections(const std::vector<std::string>& names);

// A table of the Tables section: its source name, its section and its "Use" mark (missing
// in files of older programs).
struct DescribedTable {
    std::string name;
    std::string section;
    std::optional<bool> use = {};
    std::optional<std::string> new_name = {};  // the Tables page's name, cp1251
};
// The tables the file lists, in order, up to the first missing or empty name.
std::vector<DescribedTable> ReadTableList(const std::filesystem::path& file);

// What the Fields page made of a field, as a field entry keeps it beside the source's own
// values (names cp1251). Entries of older files, which end after "Required", hold none.
struct FieldEdit {
    std::string source_name;
    int field_type = -1;
    std::uint16_t size = 0, scale = 0;
    std::uint16_t source_size = 0, source_scale = 0;
    bool required = false, in_primary_key = false, checked = true;
    std::string new_name;
    std::string domain;  // the field's domain by name; empty: none
};
// The field edits of every described table, by its source name, in entry order; an entry
// that does not read as one ends its table's list.
std::map<std::string, std::vector<FieldEdit>> ReadFieldEdits(const std::filesystem::path& file);

// Writes the Domains section; the file is written once, whole.
void WriteDomains(const std::filesystem::path& file, const TDomainDataList& domains);

// The keys of the two saves above, in the order they are written.
using KeyWriter =
    std::function<void(std::string_view section, std::string_view key, std::string_view value)>;
// An Init text the file would not give back as written is refused with an error naming
// it, before any key is written; a table it could not give back is left out, and the result
// says so. `clear_exact` empties the keys that kept exact Init texts where the texts no
// longer need them.
std::vector<std::string> WriteDescriptionKeys(const KeyWriter& write, const InitTexts& texts,
                                              const TTableDataList& tables,
                                              const TFieldDataList& fields,
                                              const TIndexDataList& indexes,
                                              bool clear_exact = false,
                                              const TDomainDataList& domains = {});
void WriteDomainKeys(const KeyWriter& write, const TDomainDataList& domains);

// A fast load under way in a database: what it changed, kept in a FastLoad section from
// before its first change until everything is put back, so a run after a killed one finds
// it. The names are kept as given (a database path in UTF-8, index names as the database
// has them).
struct FastLoadNote {
    std::string database;  // empty: no fast load is under way
    bool forced_writes_off = false;
    std::vector<std::string> indexes;
};
// Writes the note (an empty one clears the section's record); the file is written once.
// Raises for a name the file would not give back as written.
void WriteFastLoad(const std::filesystem::path& file, const FastLoadNote& note);
// The note of a fast load under way; nothing when the file records none.
std::optional<FastLoadNote> ReadFastLoad(const std::filesystem::path& file);

// Replaces the domain list by the Domains section, taking each entry apart with the scanner
// as its options stand. An entry holds the name, type, size and scale, then the source type
// the domain stands for and its "not Null", "Check" and destination marks; an entry of an
// older file without them gives a checked domain of an unknown source type.
void ReadDomains(const std::filesystem::path& file, ValueScanner& scanner,
                 TDomainDataList& domains);

// The entry texts, as they stand in the file.
std::string FieldEntry(const TFieldData& field, const TDomainDataList& domains = {});
std::string IndexEntry(const TIndexData& index);
std::string DomainEntry(const TDomainData& domain);

}  // namespace dorvask
