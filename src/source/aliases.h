#pragma once
// Source aliases: names for directories of tables, kept in an INI file with one section per
// alias and the directory in its PATH key:
//
//     [SALES]
//     PATH=/srv/data/sales
//
// The file is looked up in this order, the first that exists winning:
//   1. the file named by the environment variable DORVASK_ALIASES;
//   2. $XDG_CONFIG_HOME/dorvask/aliases.ini (or ~/.config/dorvask/aliases.ini);
//   3. /etc/dorvask/aliases.ini.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace dorvask::source {

class Aliases {
  public:
    // The aliases file found by the lookup order; an empty path when there is none.
    static std::filesystem::path LocateFile();
    // Aliases of the located file (none when there is no file).
    static Aliases FromEnvironment() { return Aliases(LocateFile()); }

    explicit Aliases(std::filesystem::path file) : file_(std::move(file)) {}

    const std::filesystem::path& File() const { return file_; }
    // Alias names, sorted without regard to case.
    std::vector<std::string> Names() const;
    // The directory of an alias; raises SourceError for an unknown alias.
    std::filesystem::path Resolve(std::string_view name) const;

  private:
    std::filesystem::path file_;
};

}  // namespace dorvask::source
