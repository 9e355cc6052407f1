#pragma once
// A wizard over real directories, with a scripted host and temporary default files.

#include <memory>
#include <string>

#include "shell/wizard.h"
#include "source/desktop_engine.h"
#include "testkit/fixtures.h"
#include "testkit/scripted_host.h"

namespace dorvask::testing {

struct WizardFixture {
    testkit::TempDir dir{"dorvask-wizard"};
    testkit::ScriptedHost host;
    std::unique_ptr<source::DesktopEngine> engine;
    std::unique_ptr<Wizard> wizard;

    explicit WizardFixture(const std::string& aliases_file = "") {
        engine = std::make_unique<source::DesktopEngine>(
            source::OpenOptions{},
            source::Aliases(aliases_file.empty() ? (dir / "aliases.ini").string() : aliases_file));
        Start();
    }
    void Start() {
        std::string program = dir.path().string() + "/";
        wizard = std::make_unique<Wizard>(host, *engine, WizardEnvironment{program, program});
    }
    Wizard& w() { return *wizard; }

    // Directory mode over a folder; the destination an embedded database in the temp dir.
    void UseDirectory(const std::string& source_dir, const std::string& database = "dest.fdb") {
        w().Choose("rbtnDirectory");
        w().databases.dedtDatabaseName.Text = source_dir;
        w().databases.fedtDestDatabase.Text = (dir / database).string();
    }
    // Presses Next and expects no message or error.
    void Next() {
        std::size_t errors = host.errors.size(), messages = host.messages.size();
        w().Fire("btnNext");
        ASSERT_EQ(host.errors.size(), errors) << host.errors.back();
        ASSERT_EQ(host.messages.size(), messages) << host.messages.back();
    }
    std::string ParadoxDb() const { return (testkit::FixturesDir() / "paradox" / "db").string(); }
    std::int32_t TableIndex(const std::string& source_name) {
        for (std::int32_t t = 0; t < w().Tables.Count(); ++t) {
            if (w().Tables[t].SourceName == source_name) return t;
        }
        return -1;
    }
};

}  // namespace dorvask::testing
