#pragma once
// The desktop engine: Paradox (.DB), dBase/FoxPro (.DBF) and ASCII (.TXT with a .SCH schema)
// tables in a directory, named directly or through an alias.

#include <filesystem>

#include "source/aliases.h"
#include "source/engine.h"

namespace dorvask::source {

class DesktopEngine : public SourceEngine {
  public:
    explicit DesktopEngine(OpenOptions options = {}, Aliases aliases = Aliases::FromEnvironment())
        : options_(std::move(options)), aliases_(std::move(aliases)) {}

    std::vector<std::string> AliasNames() const override { return aliases_.Names(); }
    std::vector<std::string> TableNames(const SourceId& source) const override;
    std::unique_ptr<SourceTable> OpenTable(const SourceId& source,
                                           std::string_view table_name) const override;

    // The directory a source names.
    std::filesystem::path Directory(const SourceId& source) const;
    std::filesystem::path Folder(const SourceId& source) const override;
    const OpenOptions& Options() const { return options_; }
    void SetOptions(OpenOptions options) { options_ = std::move(options); }

  private:
    OpenOptions options_;
    Aliases aliases_;
};

// Opens one table file by its path, choosing the reader by the extension.
std::unique_ptr<SourceTable> OpenTableFile(const std::filesystem::path& file,
                                           const OpenOptions& options);

}  // namespace dorvask::source
