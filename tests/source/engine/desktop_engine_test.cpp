// Finding and naming the tables of a directory: names a file system allows but a list, a
// message or the description file must not take as they are.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include "model/records.h"
#include "model/text.h"
#include "source/desktop_engine.h"
#include "testkit/dbase_writer.h"
#include "testkit/fixtures.h"

namespace dorvask::source {
namespace {

namespace fs = std::filesystem;

void WriteTable(const fs::path& file, const std::string& text = "x") {
    testkit::DbfWriter w({0x03, 0, 0, {{"NAME", 'C', 8}}});
    w.Add({text});
    w.Write(file);
}

TEST(DesktopEngine, NamesFromFilesAreFoundAndCarryNoControlCharacters) {
    testkit::TempDir dir;
    const std::string long_name = std::string(140, 'l') + ".dbf";
    const std::string broken = "two\nlines.dbf";
    WriteTable(dir / long_name, "long");
    WriteTable(dir / broken, "broken");
    WriteTable(dir / (std::string(100, 'l') + "x.dbf"), "other");
    DesktopEngine engine({}, Aliases(fs::path()));
    SourceId source{SourceId::Kind::Directory, dir.path().string()};

    std::vector<std::string> names = engine.TableNames(source);
    ASSERT_EQ(names.size(), 3u);
    EXPECT_EQ(names[0], long_name);  // kept whole
    EXPECT_EQ(names[2], "two_lines.dbf");

    struct Case {
        std::string asked;  // as the structure model gives it back
        std::string value;
    };
    for (const Case& c : {Case{text::Cut(long_name, kSourceTableNameCapacity), "long"},
                          Case{long_name, "long"}, Case{"two_lines.dbf", "broken"}}) {
        SCOPED_TRACE(c.asked);
        auto t = engine.OpenTable(source, c.asked);
        t->First();
        EXPECT_EQ(t->AsText(0), c.value);
    }
    auto t = engine.OpenTable(source, "two_lines.dbf");
    ASSERT_EQ(t->Warnings().size(), 1u);
    EXPECT_EQ(t->Warnings()[0].text,
              "the file name \"two\\x0Alines.dbf\" holds control characters; the table is named "
              "two_lines.dbf");
}

TEST(DesktopEngine, AnErrorFileOfAnEarlierCopyIsNoTable) {
    testkit::TempDir dir;
    testkit::WriteFile(dir / "t.sch",
                       "[t]\r\nFiletype=VARYING\r\nDelimiter=\"\r\nSeparator=,\r\n"
                       "CharSet=ascii\r\nField1=N,LongInt,11,00,00\r\n");
    testkit::WriteFile(dir / "t.txt", "1\r\n2\r\n");
    // What a copy of t.txt into T writes when the source directory is the current one.
    testkit::WriteFile(dir / "T.TXT",
                       "     2 Insert Error with Key: \r\n"
                       "     3 Value Emptied with Key:  field N: \"x\"\r\n");
    DesktopEngine engine({}, Aliases(fs::path()));
    SourceId source{SourceId::Kind::Directory, dir.path().string()};
    EXPECT_EQ(engine.TableNames(source), std::vector<std::string>{"t.txt"});

    // Rows of a table that merely begin like one are a table.
    testkit::WriteFile(dir / "T.TXT", "     2 Insert Error with Key: \r\n7\r\n");
    EXPECT_EQ(engine.TableNames(source), (std::vector<std::string>{"T.TXT", "t.txt"}));
}

TEST(DesktopEngine, ATableNameOnNoRegularFileIsListedAndSaysWhatStandsThere) {
    testkit::TempDir dir;
    WriteTable(dir / "ok.dbf");
    ASSERT_EQ(mkfifo((dir / "fifo.dbf").c_str(), 0600), 0);
    fs::create_directory(dir / "folder.db");
    fs::create_symlink("/nowhere/share/gone.dbf", dir / "gone.dbf");
    fs::create_directory(dir / "notes");  // no table's name: not listed
    DesktopEngine engine({}, Aliases(fs::path()));
    SourceId source{SourceId::Kind::Directory, dir.path().string()};
    EXPECT_EQ(engine.TableNames(source),
              (std::vector<std::string>{"fifo.dbf", "folder.db", "gone.dbf", "ok.dbf"}));
    struct Case {
        const char* table;
        std::string told;
    };
    for (const Case& c : {
             Case{"fifo.dbf", " cannot be read: not a regular file (a FIFO)"},
             Case{"folder.db", " cannot be read: not a regular file (a directory)"},
             Case{"gone.dbf", " cannot be read: no such file (a link to /nowhere/share/gone.dbf)"},
         }) {
        try {
            engine.OpenTable(source, c.table);
            ADD_FAILURE() << c.table << " opened";
        } catch (const FileAccessError& e) {
            EXPECT_EQ(e.what(), (dir / c.table).string() + c.told);
        }
    }
}

TEST(DesktopEngine, ATableNameWithAPathOpensNothingOutsideTheSource) {
    testkit::TempDir dir;
    fs::create_directories(dir / "src");
    WriteTable(dir / "src" / "in.dbf");
    WriteTable(dir / "out.dbf");
    DesktopEngine engine({}, Aliases(fs::path()));
    SourceId source{SourceId::Kind::Directory, (dir / "src").string()};
    const std::vector<std::string> outside = {"../out.dbf", (dir / "out.dbf").string(), "..", "."};
    for (const std::string& name : outside) {
        EXPECT_THROW(engine.OpenTable(source, name), SourceError) << name;
    }
    EXPECT_NO_THROW(engine.OpenTable(source, "in.dbf"));
}

TEST(DesktopEngine, CodePageForOneTableWinsOverTheOneForAll) {
    testkit::TempDir dir;
    WriteTable(dir / "a.dbf", "\xE0");  // cp1251 а, cp866 р
    WriteTable(dir / "b.dbf", "\xE0");
    OpenOptions options;
    options.codepage = "CP866";
    options.table_codepages["A.DBF"] = "CP1251";
    DesktopEngine engine(options, Aliases(fs::path()));
    SourceId source{SourceId::Kind::Directory, dir.path().string()};
    for (auto [table, text] : {std::pair{"a.dbf", "а"}, std::pair{"b.dbf", "р"}}) {
        auto t = engine.OpenTable(source, table);
        t->First();
        EXPECT_EQ(t->AsText(0), text) << table;
    }
}

}  // namespace
}  // namespace dorvask::source
