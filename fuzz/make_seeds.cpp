// Writes the seed corpus of every fuzz target: small tables made by the test writers and the
// shared fixture tables (each with the files beside it) packed as the targets read them, and
// a few INI files and scanner lines.
// Usage: dorvask-fuzz-seeds <folder>   (writes <folder>/<target>/<seed>)

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "fuzz/fuzz_files.h"
#include "model/text.h"
#include "source/paradox/px_format.h"
#include "testkit/dbase_writer.h"
#include "testkit/dbc_writer.h"
#include "testkit/fixtures.h"
#include "testkit/paradox_writer.h"

namespace {

namespace fs = std::filesystem;
using namespace dorvask;
using namespace dorvask::source::paradox;
using testkit::PxCell;

// A seed above this size slows every run of its target more than it adds.
constexpr std::size_t kMaxSeed = 160 * 1024;

void Save(const fs::path& dir, const std::string& name, const std::string& bytes) {
    if (bytes.size() > kMaxSeed) return;
    fs::create_directories(dir);
    testkit::WriteFile(dir / name, bytes);
}

// The part of a target's input that a file of the table takes, by its upper-case extension;
// -1 when the target has no place for it.
int PartOf(const std::vector<std::string>& names, const std::string& ext) {
    for (std::size_t i = 0; i < names.size(); ++i) {
        std::string own = names[i].substr(names[i].find('.'));
        bool numbered = own.size() == 4 && (own[1] == 'X' || own[1] == 'Y');
        if (own == ext) return static_cast<int>(i);
        // Any .Xnn/.XGn index takes the place of the one the target names.
        if (numbered && ext.size() == 4 && ext[1] == own[1] && (ext[2] == 'G') == (own[2] == 'G'))
            return static_cast<int>(i);
    }
    return -1;
}

// Packs a table and the files beside it that share its stem.
std::string Pack(const std::vector<std::string>& names, const fs::path& table) {
    std::vector<std::string> parts(names.size());
    parts[0] = testkit::ReadFile(table);
    for (const auto& entry : fs::directory_iterator(table.parent_path())) {
        const fs::path& p = entry.path();
        if (p == table || !text::EqualIgnoringLatinCase(p.stem().string(), table.stem().string()))
            continue;
        int part = PartOf(names, text::UpperLatin(p.extension().string()));
        if (part > 0) parts[static_cast<std::size_t>(part)] = testkit::ReadFile(p);
    }
    return fuzz::JoinParts(parts);
}

// Every table of the fixture folder with one of the extensions, packed.
void FixtureSeeds(const fs::path& out, const std::vector<std::string>& names,
                  const fs::path& folder, const std::string& table_ext) {
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) return;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        const fs::path& p = entry.path();
        if (entry.is_regular_file() && text::UpperLatin(p.extension().string()) == table_ext)
            Save(out, p.parent_path().filename().string() + "-" + p.filename().string(),
                 Pack(names, p));
    }
}

void ParadoxSeeds(const fs::path& out, const fs::path& work) {
    testkit::PxTableSpec spec;
    spec.key_fields = 1;
    spec.fields = {{"Id", kAutoInc},      {"Name", kAlpha, 12}, {"Small", kShort},
                   {"Big", kLong},        {"Price", kMoney},    {"Ratio", kNumber},
                   {"Day", kDate},        {"At", kTime},        {"Stamp", kTimestamp},
                   {"Flag", kLogical},    {"Amount", kBcd, 2},  {"Raw", kBytes, 4},
                   {"Note", kMemo, 12},   {"Data", kBlob, 10},  {"Picture", kGraphic, 10},
                   {"Rich", kFmtMemo, 10}};
    std::vector<std::vector<PxCell>> records = {
        {PxCell::Int(1), PxCell::Text("Ann"), PxCell::Int(-5), PxCell::Int(70000),
         PxCell::Real(12.5), PxCell::Real(-0.25), PxCell::Date(1999, 12, 31),
         PxCell::Time(13, 5, 9, 250), PxCell::Stamp(2024, 3, 1, 13, 5, 9, 250), PxCell::Bool(true),
         PxCell::Decimal("-12.5"), PxCell::Text(std::string("\0\1\2\3", 4)),
         PxCell::Text(std::string(300, 'm')), PxCell::Text(std::string(40, '\x07')),
         PxCell::Text("GIF89a"), PxCell::Text("short")},
        {PxCell::Int(2), PxCell::Null(), PxCell::Null(), PxCell::Null(), PxCell::Null(),
         PxCell::Null(), PxCell::Date(1800, 1, 1), PxCell::Null(), PxCell::Stamp(1, 1, 1, 0, 0, 0),
         PxCell::Bool(false)}};
    struct Variant {
        const char* name;
        int version;
        std::uint32_t encryption;
        bool reverse;
        int free_blocks;
    };
    for (Variant v : {Variant{"v7", 12, 0, false, 0}, Variant{"v4-crypt", 5, 0x12345678, true, 1},
                      Variant{"v5-free", 9, 0, false, 2}}) {
        fs::remove_all(work);
        fs::create_directories(work);
        testkit::PxTableSpec s = spec;
        s.version = v.version;
        s.encryption = v.encryption;
        s.reverse_blocks = v.reverse;
        s.free_blocks = v.free_blocks;
        s.records_per_block = 1;
        s.block_kib = 1;
        testkit::WriteParadoxTable(work / "T.DB", s, records);
        testkit::WriteParadoxIndex(work / "T.X02", s, {{2}, false, "", 0x01});
        testkit::WriteParadoxIndex(work / "T.XG0", s, {{2, 3}, true, "ByName", 0x20});
        testkit::PxCheckSpec range{3,
                                   false,
                                   "",
                                   "",
                                   testkit::PxStoredValue(s.fields[3], PxCell::Int(5)),
                                   testkit::PxStoredValue(s.fields[3], PxCell::Int(900)),
                                   "LOOKUP.DB"};
        testkit::WriteParadoxValidity(
            work / "T.VAL", s, {{1, true, "*!", ""}, {2, false, "", std::string(2, '\0')}, range},
            {{"ByBig", {4}, "MASTER.DB", {1}, true}});
        Save(out, std::string("writer-") + v.name, Pack(fuzz::kParadoxFiles, work / "T.DB"));
    }
}

void DbaseSeeds(const fs::path& out, const fs::path& work) {
    struct Variant {
        const char* name;
        testkit::DbfTableSpec spec;
        std::vector<testkit::DbfValues> rows;
    };
    std::vector<testkit::IndexTagSpec> tags = {{"NAME", "NAME", false, false, ""},
                                               {"UPNAME", "UPPER(NAME)", true, true, "!DELETED()"}};
    std::vector<Variant> variants = {
        {"dbase4",
         {0x8B,
          0x26,
          0x01,
          {{"NAME", 'C', 10},
           {"N", 'N', 6, 2},
           {"D", 'D', 8},
           {"L", 'L', 1},
           {"NOTE", 'M', 10},
           {"F", 'F', 10, 3}}},
         {{"Ann", "12.50", "20240229", "T", "a memo", "1.125"},
          {std::nullopt, "x", "2024", "?", std::nullopt, std::nullopt}}},
        {"foxpro",
         {0xF5, 0x65, 0x01, {{"NAME", 'C', 10}, {"NOTE", 'M', 10}, {"PIC", 'G', 10}}},
         {{"Bob", std::string(600, 'n'), "OLE"}}},
        {"vfp",
         {0x30,
          0x03,
          0x01,
          {{"NAME", 'V', 10, 0, 0x02},
           {"QTY", 'I', 4, 0, 0x02},
           {"PRICE", 'Y', 8, 4},
           {"RATIO", 'B', 8, 2},
           {"AT", 'T', 8},
           {"NOTE", 'M', 4},
           {"RAW", 'Q', 6}}},
         {{"Cy", testkit::Int32LE(-7), testkit::Int64LE(-1234567), testkit::DoubleLE(0.5),
           testkit::FoxDateTime(2460370, 45296000), "memo", std::string("\x01\x02", 2)},
          {std::nullopt, std::nullopt, testkit::Int64LE(5), testkit::DoubleLE(-2),
           testkit::FoxDateTime(0, 0), "", ""}}},
        {"dbase7",
         {0x8C,
          0,
          0x01,
          {{"NAME", 'C', 10},
           {"QTY", 'I', 4},
           {"ID", '+', 4},
           {"RATIO", 'O', 8},
           {"AT", '@', 8},
           {"NOTE", 'M', 10}},
          "DB866RU0"},
         {{"Dan", testkit::Dbase7Long(-5), testkit::Dbase7Long(7), testkit::Dbase7Double(-2.5),
           testkit::Dbase7Timestamp(2024, 2, 29, 45296000), "memo"}}},
        {"harbour",
         {0x03,
          0x26,
          0,
          {{"WIDE", 'C', 300},
           {"AT", '@', 8},
           {"MOD", '=', 8},
           {"VER", '^', 8},
           {"TM", 'T', 4},
           {"QTY", 'I', 2},
           {"AMOUNT", 'I', 4, 2},
           {"PRICE", 'Y', 8, 2},
           {"ID", '+', 4},
           {"DAY", 'V', 3},
           {"ODD", 'Z', 3}}},
         {{"wide", testkit::FoxDateTime(2451773, 62501310), testkit::FoxDateTime(2451773, 0),
           testkit::Int64LE(42), testkit::Int32LE(45296000), std::string("\xFE\xFF", 2),
           testkit::Int32LE(12345), testkit::Int64LE(-12345), testkit::Int32LE(7),
           std::string("\x0F\xD0\x61", 3), "xyz"}}},
    };
    for (const Variant& v : variants) {
        fs::remove_all(work);
        fs::create_directories(work);
        testkit::DbfWriter w(v.spec);
        for (const testkit::DbfValues& row : v.rows)
            w.Add(row);
        w.Add(v.rows.front(), true);
        fs::path table = w.Write(work / "T.DBF");
        bool fox = v.spec.version == 0xF5 || v.spec.version == 0x30;
        if (fox) {
            testkit::WriteCdx(work / "T.CDX", tags, 1);
        } else {
            testkit::WriteMdx(work / "T.MDX", tags);
        }
        Save(out, std::string("writer-") + v.name, Pack(fuzz::kDbaseFiles, table));
    }
    // A Visual FoxPro table of a database container, with long names, rules and a relation.
    fs::remove_all(work);
    fs::create_directories(work);
    testkit::DbfWriter w({0x30, 0x03, 0x01, {{"ID", 'I', 4}, {"PARENT_ID", 'I', 4}}, {}, "t.dbc"});
    w.Add({testkit::Int32LE(1), testkit::Int32LE(1)});
    const fs::path table = w.Write(work / "T.DBF");
    testkit::WriteCdx(work / "T.CDX", {{"ID", "id", true}, {"PARENT", "parent_key"}});
    testkit::WriteDbc(work / "T.DBC",
                      {{"t",
                        "t.dbf",
                        {{"id", "0", "BETWEEN(id, 1, 99)", "Key"}, {"parent_key", "", "x > 1"}},
                        "id",
                        "id > 0"}},
                      {{"t", "parent", "t", "id", "CCI"}});
    Save(out, "writer-container", Pack(fuzz::kDbaseFiles, table));
}

void AsciiSeeds(const fs::path& out) {
    Save(out, "varying-all-types",
         fuzz::JoinParts({"1,\"Ann \"\"A\"\"\",-3,T,2024-02-29,13:05:09,\"2024-02-29 13:05:09\","
                          "12.50,1.25\r\n,,,,,,,,\r\n",
                          "[T]\r\nFILETYPE=VARYING\r\nDELIMITER=\"\r\nSEPARATOR=,\r\nCHARSET=ascii"
                          "\r\nField1=Id,LONG,10,00,00\r\nField2=Name,CHAR,20,00,00\r\n"
                          "Field3=S,SHORT,6,00,00\r\nField4=B,BOOL,1,00,00\r\n"
                          "Field5=D,DATE,10,00,00\r\nField6=T,TIME,8,00,00\r\n"
                          "Field7=At,TIMESTAMP,19,00,00\r\nField8=M,MONEY,10,02,00\r\n"
                          "Field9=Amount,BCD,10,02,00\r\n"}));
    Save(out, "fixed-cp1251",
         fuzz::JoinParts({"  1\xC0\xED\xED  2024022912.5\r\n  2    \r\n",
                          "[T]\r\nFILETYPE=FIXED\r\nCHARSET=ANSI Cyrillic\r\n"
                          "Field1=Id,SHORT,3,00,00\r\nField2=Name,CHAR,4,00,3\r\n"
                          "Field3=Day,DATE,8,00,7\r\nField4=Ratio,FLOAT,4,01,15\r\n"}));
}

void IniSeeds(const fs::path& out) {
    Save(out, "description",
         fuzz::JoinParts({"[Init]\r\nAlias=\r\nDirectory=C:\\DATA\r\nDatabase=\"srv:/db/x.fdb\"\r\n"
                          "CharSet=WIN1251\r\n[Tables]\r\nCUSTOMER.DB=1\r\n[CUSTOMER.DB]\r\n"
                          "Field0=\"Name\",\"NAME\",1,20,0\r\n[Domains]\r\n"
                          "Domain0=\"D_NAME\",\"VARCHAR\",20,0\r\nDomain1='D_N',NUMERIC,15,2\r\n",
                          "Tables", "ORDERS.DB", "1"}));
    Save(out, "aliases",
         fuzz::JoinParts(
             {"; aliases\n[DBDEMOS]\nPATH=/data/demos\n[Work]\npath=\"./w\"\nTYPE=STANDARD\n",
              "dbdemos", "Path", "/elsewhere"}));
}

void ScannerSeeds(const fs::path& out) {
    const std::vector<std::string> lines = {
        "\x0F\"D_NAME\",\"VARCHAR\",20,0",  "\x0F'D_N',NUMERIC,15,2",
        "\x0D  Last Name , -12, 3.25 ,x",   "\x05unterminated \"quote",
        "\x1F- 5,,+,\xC0\xE1\xE2 \xE3\xE4", "\x08-,--,1.2.3,0000000000000000000099",
    };
    for (std::size_t i = 0; i < lines.size(); ++i)
        Save(out, "line" + std::to_string(i), lines[i]);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "Usage: %s <folder>\n", argv[0]);
        return 2;
    }
    fs::path out = argv[1];
    testkit::TempDir work("dorvask-seeds");
    fs::path fixtures = testkit::FixturesDir();

    ParadoxSeeds(out / "paradox", work / "t");
    DbaseSeeds(out / "dbase", work / "t");
    AsciiSeeds(out / "ascii");
    IniSeeds(out / "ini");
    ScannerSeeds(out / "scanner");
    if (!fixtures.empty()) {
        FixtureSeeds(out / "paradox", fuzz::kParadoxFiles, fixtures / "paradox", ".DB");
        FixtureSeeds(out / "dbase", fuzz::kDbaseFiles, fixtures / "dbase", ".DBF");
        FixtureSeeds(out / "ascii", fuzz::kAsciiFiles, fixtures / "ascii", ".TXT");
    }
    return 0;
}
