// The destination commands: check and create, the destination page's two buttons.

#include <iostream>

#include "app/cli/args.h"
#include "app/cli/commands.h"
#include "app/cli/dest_options.h"
#include "dest/database.h"
#include "dest/operations.h"

namespace dorvask::cli {

namespace {

constexpr const char* kCheckHelp =
    "Usage: dorvask-cli check --database DB [options]\n\n"
    "Connects to the destination database and disconnects: prints \"OK!\", or\n"
    "\"Connect Error: \" and the server's message.\n\n";

constexpr const char* kCreateHelp =
    "Usage: dorvask-cli create --database DB [options]\n\n"
    "Creates the destination database with the page size, dialect and default character\n"
    "set given. A local file of that name is never overwritten.\n\n";

// Parses the words; false when help was asked for and printed.
bool Parse(const Words& words, const char* help, dest::DestinationSettings& settings) {
    std::vector<OptionSpec> specs = DestinationOptionSpecs();
    specs.push_back({"help", false});
    Args args(words, specs);
    if (args.Has("help")) {
        std::cout << help << kDestinationOptionsHelp;
        return false;
    }
    if (!args.Positional().empty()) {
        throw UsageError("unexpected argument '" + args.Positional().front() + "'");
    }
    settings = DestinationSettingsFromArgs(args);
    return true;
}

}  // namespace

int RunCheck(const Words& words) {
    dest::DestinationSettings settings;
    if (!Parse(words, kCheckHelp, settings)) return 0;
    dest::Database database;
    dest::CheckResult result = dest::CheckDestination(database, settings);
    if (result.ok) {
        std::cout << result.message << "\n";
        return 0;
    }
    std::cout << dest::kConnectErrorTitle << ": " << result.message << "\n";
    return 2;
}

int RunCreate(const Words& words) {
    dest::DestinationSettings settings;
    if (!Parse(words, kCreateHelp, settings)) return 0;
    dest::Database database;
    dest::CreateResult result = dest::CreateDestination(database, settings);
    database.Close();
    std::cout << result.message << "\n";
    return result.created ? 0 : 2;
}

}  // namespace dorvask::cli
