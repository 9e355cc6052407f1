/*
 * Checks how three classes read and write ini files: IniFile, whose writes reach the disk key by
 * key, IniSnapshot, which must read as IniFile reads, and IniDocument, which holds its writes in
 * memory until Save. IniFile is the yardstick, for the snapshot's reads and for the bytes the
 * document saves. Each test works on real files in its own TempDir. Failed writes are provoked
 * with a missing directory or a file-size limit.
 */
#include "descfile/ini_file.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <functional>

#include "testkit/fixtures.h"

namespace dorvask {
namespace {

using testkit::ReadFile;
using testkit::TempDir;
using testkit::WriteFile;

// Runs `body` with files limited to `bytes`, so writes fail as on a full disk.
template <typename Body>
void WithFileSizeLimit(rlim_t bytes, Body body) {
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    // Going over the limit raises SIGXFSZ, which by default ends the process. With the signal
    // ignored, the write fails with an error that the tested code can report.
    auto old_handler = signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    // Only the soft limit is lowered, since an unprivileged process could not raise a lowered hard
    // limit again.
    small.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &small);
    // The limit covers the whole process and is lifted by plain statements after this call, so the
    // body must catch its own exceptions, and callers put their checks after it.
    body();
    setrlimit(RLIMIT_FSIZE, &old);
    signal(SIGXFSZ, old_handler);
}

TEST(IniFile, MissingFileSectionOrKeyGivesTheDefault) {
    TempDir dir;
    IniFile ini(dir / "none.ini");
    EXPECT_EQ(ini.ReadString("Init", "Alias", "dflt"), "dflt");
    WriteFile(dir / "a.ini", "[Init]\r\nAlias=x\r\n");
    IniFile a(dir / "a.ini");
    EXPECT_EQ(a.ReadString("Other", "Alias", "d"), "d");
    EXPECT_EQ(a.ReadString("Init", "Dir", "d"), "d");
    EXPECT_FALSE(a.Read("Init", "Dir").has_value());
}

TEST(IniFile, NamesMatchWithoutRegardToCase) {
    TempDir dir;
    // A section named in Cyrillic (cp1251 "ТАБЛИЦА.DB") matches its small-letter form.
    WriteFile(dir / "a.ini",
              "[init]\nALIAS = Sales \n[\xD2\xC0\xC1\xCB\xC8\xD6\xC0.DB]\nField0=1\n");
    IniFile ini(dir / "a.ini");
    EXPECT_EQ(ini.ReadString("Init", "alias", ""), "Sales");
    // In cp1251 these small letters lie 0x20 above their capitals, so \xD2 must match \xF2.
    // Folding ASCII alone would miss the section.
    EXPECT_EQ(ini.ReadString("\xF2\xE0\xE1\xEB\xE8\xF6\xE0.db", "FIELD0", ""), "1");
}

TEST(IniFile, OuterMatchingQuotesAreRemoved) {
    TempDir dir;
    WriteFile(dir / "a.ini",
              "[S]\r\nA=\"x y\"\r\nB='x'\r\nC=\"x'\r\nD=\"a\",b\r\nE=\"\r\nF=\"\"\r\n");
    IniFile ini(dir / "a.ini");
    EXPECT_EQ(ini.ReadString("S", "A", ""), "x y");
    EXPECT_EQ(ini.ReadString("S", "B", ""), "x");
    // Quotes go only as a pair: C opens and closes with different marks, D ends in b, and the lone
    // mark in E is first and last character at once, so all three stay whole.
    EXPECT_EQ(ini.ReadString("S", "C", ""), "\"x'");
    EXPECT_EQ(ini.ReadString("S", "D", ""), "\"a\",b");
    EXPECT_EQ(ini.ReadString("S", "E", ""), "\"");
    EXPECT_EQ(ini.ReadString("S", "F", "d"), "");
}

TEST(IniFile, ValuesAreReadWithAtMost1023Characters) {
    TempDir dir;
    WriteFile(dir / "a.ini", "[S]\r\nK=" + std::string(2000, 'v') + "\r\n");
    EXPECT_EQ(IniFile(dir / "a.ini").ReadString("S", "K", "").size(), 1023u);
}

TEST(IniSnapshot, ReadsEveryKeyAsTheFileReadsIt) {
    TempDir dir;
    // Repeated sections and keys, case, blanks, quotes, comments, a key before any section,
    // a line without "=", a long value.
    WriteFile(dir / "a.ini",
              "Lost=1\r\n[S]\r\nA = \"x y\" \r\n;C=comment\r\nnoise\r\n[T]\r\nA=t\r\n[s]\r\n"
              "a=second\r\nB='b'\r\nC=" +
                  std::string(2000, 'v') + "\r\n[\xD2.DB]\nK=\xF2\n");
    const IniFile file(dir / "a.ini");
    const IniSnapshot snapshot(dir / "a.ini");
    for (const auto& [section, key] :
         std::vector<std::pair<std::string, std::string>>{{"S", "A"},
                                                          {"s", "B"},
                                                          {"S", "C"},
                                                          {"T", "a"},
                                                          {"\xF2.db", "k"},
                                                          {"", "Lost"},
                                                          {"S", "Lost"},
                                                          {"U", "A"}}) {
        EXPECT_EQ(snapshot.Read(section, key), file.Read(section, key)) << section << " " << key;
    }
    // The first of repeated keys counts, so a=second in the later [s] does not replace it. The
    // fixed value also guards against both readers agreeing on a wrong one.
    EXPECT_EQ(snapshot.ReadString("S", "A", ""), "x y");
    EXPECT_EQ(IniSnapshot(dir / "none.ini").ReadString("S", "A", "dflt"), "dflt");
}

TEST(IniFile, WritingReplacesInPlaceAppendsAndNeverDeletes) {
    TempDir dir;
    WriteFile(dir / "a.ini", "; note\n[A]\nk1=1\nk2=2\n\n[B]\nx=1\n");
    IniFile ini(dir / "a.ini");
    ini.WriteString("a", "K1", "one");  // replaced where it stands
    ini.WriteString("A", "k3", "3");    // appended at the end of its section
    ini.WriteString("C", "y", "9");     // a new section at the end of the file
    // The replaced line takes the caller's spelling K1, while the header stays [A]. k3 goes before
    // the blank line that parts the sections, and the LF ends of the input become CRLF on every
    // line.
    EXPECT_EQ(ReadFile(dir / "a.ini"),
              "; note\r\n[A]\r\nK1=one\r\nk2=2\r\nk3=3\r\n\r\n[B]\r\nx=1\r\n[C]\r\ny=9\r\n");
}

TEST(IniFile, AFailedWriteNamesTheFileAndKeepsEarlierKeys) {
    TempDir dir;
    IniFile missing_dir(dir / "no" / "such" / "dir.ini");
    try {
        missing_dir.WriteString("S", "K", "V");
        FAIL();
    } catch (const IniWriteError& e) {
        EXPECT_EQ(std::string(e.what()),
                  "Unable to write to " + (dir / "no" / "such" / "dir.ini").string());
    }

    // A file-size limit makes the write fail half-way through a series of keys, as a full
    // disk would.
    IniFile ini(dir / "a.ini");
    ini.WriteString("S", "K0", "first");
    bool failed = false;
    // [S] and K0 take 15 bytes with their line ends, and each of K1 to K9 adds 15. K3 brings the
    // file to 60 bytes and K4 would need 75, over the limit of 64.
    WithFileSizeLimit(64, [&] {
        for (int k = 1; k < 20 && !failed; ++k) {
            try {
                ini.WriteString("S", "K" + std::to_string(k), "0123456789");
            } catch (const IniWriteError&) {
                failed = true;
            }
        }
    });
    EXPECT_TRUE(failed);
    EXPECT_EQ(ini.ReadString("S", "K0", ""), "first");
    EXPECT_EQ(ini.ReadString("S", "K1", ""), "0123456789");
}

// The same writes, key by key through the file and in memory with one save, give the same
// bytes, whatever the file held before and however odd the names and values.
TEST(IniDocument, OneSaveWritesWhatKeyByKeyWritesWrite) {
    struct Write {
        std::string section, key, value;
    };
    struct Case {
        const char* name;
        std::string before;  // nothing written when empty
        std::vector<Write> writes;
    };
    // The first row needs init and a to find the Init and A written just before. A value like
    // "a\r\nL=b" brings a line L=b of its own and the next write goes to L, so the document must
    // treat unsaved text as a reread file would. Texts with a NUL get an explicit length, since a
    // plain literal would be cut there.
    const std::vector<Case> cases = {
        {"a new file", "", {{"Init", "A", "1"}, {"T", "Field0", "x"}, {"init", "a", "2"}}},
        {"replace, append, blank lines and comments kept",
         "; note\n[A]\nk1=1\n;k2=c\nk2=2\n \n\t\n[B]\nx=1\n[a]\nk9=dup\n",
         {{"a", "K1", "one"}, {"A", "k3", "3"}, {"A", "k9", "9"}, {"C", "y", "9"}, {"b", "x", ""}}},
        {"Cyrillic names fold, the preamble is no section",
         "k=0\r\n[\xD2\xC0\xC1.DB]\r\nField0=1",
         {{"\xF2\xE0\xE1.db", "FIELD0", "2"}, {"", "k", "1"}, {"\xF2\xE0\xE1.DB", "F1", "3"}}},
        {"line breaks and odd names read back as the file reads them",
         "[S]\r\nK=1\r\n",
         {{"S", "K", "a\r\nL=b"},
          {"S", "L", "c"},
          {"S", "M", "d\r"},
          {"S", "M", "e"},
          {"S", "=K", "f"},
          {"S", " K ", "g"},
          {"X]Y", "k", "1"},
          {"X]Y", "k", "2"},
          {" S", "K", "3"},
          {"S", "[N]", "4"},
          {"N", "k", "5"},
          {"S", "P", "\n[N]\nk=6"},
          {"N", "k", "7"}}},
        {"a NUL byte ends a name or value, as the platform's texts end",
         "[S]\r\n",
         {{"S", std::string("K\0x", 3), std::string("v\0[N]", 5)},
          {std::string("T\0U", 3), "k", "1"}}},
    };
    for (const Case& c : cases) {
        TempDir dir;
        if (!c.before.empty()) {
            WriteFile(dir / "keys.ini", c.before);
            WriteFile(dir / "once.ini", c.before);
        }
        IniFile keys(dir / "keys.ini");
        IniDocument once(dir / "once.ini");
        for (const Write& w : c.writes) {
            keys.WriteString(w.section, w.key, w.value);
            once.WriteString(w.section, w.key, w.value);
        }
        if (c.before.empty()) {
            EXPECT_FALSE(std::filesystem::exists(dir / "once.ini")) << "written before the save";
        }
        once.Save();
        EXPECT_EQ(ReadFile(dir / "once.ini"), ReadFile(dir / "keys.ini")) << c.name;
        // Reading refuses NUL bytes and overlong lines, so this catches output that a later load
        // would reject.
        EXPECT_NO_THROW(IniDocument{dir / "once.ini"}) << c.name << ": what is written is read";
    }
}

TEST(IniDocument, AFailedSaveNamesTheFileAndLeavesItAsItWas) {
    TempDir dir;
    IniDocument missing_dir(dir / "no" / "dir.ini");
    missing_dir.WriteString("S", "K", "V");
    EXPECT_THROW(missing_dir.Save(), IniWriteError);

    WriteFile(dir / "a.ini", "[S]\r\nK0=first\r\n");
    IniDocument ini(dir / "a.ini");
    for (int k = 1; k < 20; ++k)
        ini.WriteString("S", "K" + std::to_string(k), "0123456789");
    bool failed = false;
    WithFileSizeLimit(64, [&] {
        try {
            ini.Save();
        } catch (const IniWriteError& e) {
            failed = std::string(e.what()) == "Unable to write to " + (dir / "a.ini").string();
        }
    });
    EXPECT_TRUE(failed);
    // All or nothing: unlike the key-by-key writes, where keys stored before the failure stay, no
    // new key may appear here and the old text may not be cut short.
    EXPECT_EQ(ReadFile(dir / "a.ini"), "[S]\r\nK0=first\r\n");
}

TEST(IniFile, AFileThatIsNoIniFileIsSaidAtOnce) {
    TempDir dir;
    struct Case {
        const char* what;
        std::function<void(const std::filesystem::path&)> make;
        const char* told;
    };
    const Case cases[] = {
        {"a line of 4 MB",
         [](const std::filesystem::path& p) {
             WriteFile(p, "[Init]\r\nAlias=" + std::string(4u << 20, 'x') + "\r\n");
         },
         "line 2 is longer than 65536 bytes"},
        {"binary bytes",
         [](const std::filesystem::path& p) {
             std::string bytes;
             // i = 0 gives a NUL as the first byte. 7919 is odd, so every 256 steps run through
             // all byte values, line breaks included, and no line nears the length limit.
             for (int i = 0; i < 4096; ++i)
                 bytes += static_cast<char>((i * 7919) & 0xFF);
             WriteFile(p, bytes);
         },
         "holds a NUL byte"},
        {"a FIFO", [](const std::filesystem::path& p) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); },
         "not a regular file (a FIFO)"},
        {"a directory",
         [](const std::filesystem::path& p) { std::filesystem::create_directory(p); },
         "not a regular file (a directory)"},
    };
    for (const Case& c : cases) {
        const std::filesystem::path file = dir / (std::string(c.what) + ".ini");
        c.make(file);
        for (int reader = 0; reader < 3; ++reader) {
            // Stays empty when nothing is thrown, and then both searches below fail.
            std::string told;
            try {
                if (reader == 0) IniFile(file).ReadString("Init", "Alias", "");
                // The braces matter: IniSnapshot(file); would declare a variable named file
                // instead of building an object from the path.
                if (reader == 1) IniSnapshot{file};
                if (reader == 2) IniDocument{file};
            } catch (const IniReadError& e) {
                told = e.what();
            }
            EXPECT_NE(told.find(file.string()), std::string::npos) << c.what << ": " << told;
            EXPECT_NE(told.find(c.told), std::string::npos) << c.what << ": " << told;
        }
        std::filesystem::remove(file);
    }
}

}  // namespace
}  // namespace dorvask
