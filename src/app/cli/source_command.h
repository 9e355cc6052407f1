#pragma once
// What the source inspection commands share: the SOURCE argument (a directory, or --alias
// NAME), the --codepage override, and finding a table by the name a person typed.

#include <memory>
#include <string>
#include <vector>

#include "app/cli/args.h"
#include "source/desktop_engine.h"

namespace dorvask::cli {

// Options every source command accepts, to be extended by the command's own.
std::vector<OptionSpec> SourceOptions(std::vector<OptionSpec> own = {});

// The code pages of the --codepage options (repeatable): "CP" for every table, "TABLE:CP" for
// one table (its name as listed, in any letter case). Raises UsageError for a code page
// nothing knows, or two for the same table.
source::OpenOptions CodePageOptions(const std::vector<std::string>& values);
// --db-codepage CP: the iconv name of a code page a table's text may be kept in.
std::string DatabaseCodePage(const std::string& value);

// A field's name as the table keeps it, for a person to read (UTF-8).
std::string ShownName(const source::FieldDef& f);

class SourceCommand {
  public:
    // `positional_after` is how many positional words follow SOURCE (TABLE: 1).
    SourceCommand(const Args& args, std::size_t positional_after);

    const source::DesktopEngine& Engine() const { return engine_; }
    const source::SourceId& Source() const { return source_; }
    // Words after SOURCE.
    const std::vector<std::string>& Rest() const { return rest_; }

    // Table names in UTF-8, ordered without regard to letter case.
    std::vector<std::string> TableNames() const;
    // Opens the table a person named in UTF-8: the exact name, the name in another letter
    // case, or the name without its extension when that names one table.
    std::unique_ptr<source::SourceTable> OpenTable(const std::string& utf8_name) const;

  private:
    source::DesktopEngine engine_;
    source::SourceId source_;
    std::vector<std::string> rest_;
};

}  // namespace dorvask::cli
