/*
 * Checks the description file by writing a small model to a temporary folder, then comparing the
 * bytes on disk or reading them back. Domains are written and read by functions of their own,
 * while the start texts, tables, fields and indexes go through WriteDescription and return through
 * ReadInit, ReadTableList and ReadFieldEdits; all of them can share one file. Numbered lists end
 * at an empty entry, and much of what is tested rests on that: a shorter save hides older entries,
 * and one list can stop without touching the next. Several tests edit or write the file directly
 * to stand for older programs and damaged input.
 */
#include "descfile/description.h"

#include <gtest/gtest.h>

#include <map>

#include "descfile/ini_file.h"
#include "model/types.h"
#include "testkit/fixtures.h"

namespace dorvask {
namespace {

using testkit::ReadFile;
using testkit::TempDir;
using testkit::WriteFile;

// Two tables (the second unused), two fields and two indexes of the first, two domains.
struct ExampleModel {
    TTableDataList tables;
    TFieldDataList fields;
    TIndexDataList indexes;
    TDomainDataList domains;
    InitTexts init{"", "D:\\DATA\\", "D:\\DEST\\NEW.GDB", "WIN1251"};

    // One variable is filled and added again for each list, so whatever the second entry does not
    // set anew keeps the value of the first.
    ExampleModel() {
        tables.Add({"CUSTOMER.DB", "CUSTOMER", true});
        tables.Add({"ORDERS.DB", "ORDERS", false});
        TFieldData f;
        f.SourceName = "CustNo";
        f.NewName = "CUSTNO";
        f.FieldType = ftInteger;
        f.Required = true;
        f.InPrimaryKey = true;
        f.Checked = true;
        // The position in `domains`; the file holds the domain's name in its place, here
        // "D_CUSTNO".
        f.DomainIndex = 0;
        fields.Add(f);
        f.SourceName = "Name";
        f.NewName = "FULL_NAME";  // renamed on the Fields page, its size typed over
        f.FieldType = ftString;
        // The new size and the source's size are separate values of the entry: 30 is written after
        // the type, 20 near the end of the line.
        f.Size = 30;
        f.SourceSize = 20;
        f.Required = false;
        f.InPrimaryKey = false;
        f.DomainIndex = 1;
        fields.Add(f);
        TIndexData x;
        x.Name = "PK_CUSTOMER";
        indexes.Add(x);
        x.Name = "ByName";
        indexes.Add(x);
        TDomainData d;
        d.Name = "D_CUSTNO";
        d.TypeCode = tcInteger;
        d.FieldType = ftInteger;
        d.NotNull = true;
        d.Checked = true;
        domains.Add(d);
        d.Name = "D_NAME";
        d.TypeCode = tcChar;
        d.FieldType = ftString;
        d.Size = 20;
        // Has to be reset, or D_NAME would take over the mark of D_CUSTNO. Checked is meant to
        // carry over, and both domains are written with it.
        d.NotNull = false;
        domains.Add(d);
    }
};

TEST(Description, WritesTheExampleFileByteForByte) {
    TempDir dir;
    ExampleModel m;
    // The domains go first, so their section stands at the top of the file; WriteDescription then
    // adds its sections behind it and leaves this one alone. The comparison below depends on that
    // order.
    WriteDomains(dir / "migrate.ini", m.domains);
    WriteDescription(dir / "migrate.ini", m.init, m.tables, m.fields, m.indexes, m.domains);
    // Each list closes with an empty entry one past its last, such as Domain2= after two domains.
    // An unused table still gets a section, with its lists closed at number 0.
    EXPECT_EQ(ReadFile(dir / "migrate.ini"),
              "[Domains]\r\n"
              "Domain0=\"D_CUSTNO\",\"INTEGER\",0,0,ftInteger,true,true,false\r\n"
              "Domain1=\"D_NAME\",\"CHAR\",20,0,ftString,false,true,false\r\n"
              "Domain2=\r\n"
              "[Init]\r\n"
              "Alias=\r\n"
              "Directory=D:\\DATA\\\r\n"
              "Database=D:\\DEST\\NEW.GDB\r\n"
              "CharSet=WIN1251\r\n"
              "[Tables]\r\n"
              "Name0=CUSTOMER.DB\r\n"
              "Name1=ORDERS.DB\r\n"
              "[CUSTOMER.DB]\r\n"
              "Use=true\r\n"
              "NewName=CUSTOMER\r\n"
              "Field0=\"CustNo\",ftInteger,0,0,true,\"CUSTNO\",true,true,\"D_CUSTNO\",0,0\r\n"
              "Field1=\"Name\",ftString,30,0,false,\"FULL_NAME\",false,true,\"D_NAME\",20,0\r\n"
              "Field2=\r\n"
              "Index0=\"PK_CUSTOMER\"\r\n"
              "Index1=\"ByName\"\r\n"
              "Index2=\r\n"
              "[ORDERS.DB]\r\n"
              "Use=false\r\n"
              "NewName=ORDERS\r\n"
              "Field0=\r\n"
              "Index0=\r\n");

    // What the Fields page made of each field comes back; an entry of an older file, or
    // one that does not read as written, ends its table's list.
    const auto edits = ReadFieldEdits(dir / "migrate.ini");
    // Stops the test if the count is wrong, since the second entry is read by its position just
    // below.
    ASSERT_EQ(edits.at("CUSTOMER.DB").size(), 2u);
    const FieldEdit& name = edits.at("CUSTOMER.DB")[1];
    EXPECT_EQ(name.source_name, "Name");
    EXPECT_EQ(name.field_type, ftString);
    EXPECT_EQ(name.new_name, "FULL_NAME");
    EXPECT_EQ(name.domain, "D_NAME");
    EXPECT_EQ(name.size, 30);
    EXPECT_EQ(name.source_size, 20);
    EXPECT_FALSE(name.required);
    EXPECT_TRUE(name.checked);
    EXPECT_TRUE(edits.at("CUSTOMER.DB")[0].in_primary_key);
    // A table without fields is still in the map, with an empty list; at() would throw if it were
    // absent.
    EXPECT_TRUE(edits.at("ORDERS.DB").empty());
    EXPECT_EQ(ReadTableList(dir / "migrate.ini")[1].new_name, "ORDERS");
    // In turn: an entry of five values, as older files hold; a size of 70000, which is not
    // accepted; a type name that does not exist; and a name whose closing quote is missing.
    for (const char* entry : {"\"CustNo\",ftInteger,0,0,true",
                              "\"CustNo\",ftInteger,0,0,true,\"X\",true,true,\"D\",70000,0",
                              "\"CustNo\",ftNothing,0,0,true,\"X\",true,true,\"D\",0,0",
                              "\"CustNo,ftInteger,0,0,true,\"X\",true,true,\"D\",0,0"}) {
        IniFile ini(dir / "migrate.ini");
        // Field1 is still intact in the file, so the empty result shows that a bad Field0 ends the
        // list and is not just skipped.
        ini.WriteString("CUSTOMER.DB", "Field0", entry);
        EXPECT_TRUE(ReadFieldEdits(dir / "migrate.ini").at("CUSTOMER.DB").empty()) << entry;
    }
}

TEST(Description, DomainsRoundTripThroughTheScanner) {
    TempDir dir;
    TDomainDataList domains;
    TDomainData d;
    // The space and the comma must survive: the name is written in quotes, so the comma does not
    // split the entry.
    d.Name = "D NAME,1";
    d.TypeCode = tcVarchar;
    d.Size = 40;
    domains.Add(d);
    d.Name = "D_MONEY";
    d.TypeCode = tcDecimal;
    d.Size = 9;
    d.Scale = 2;
    d.NotNull = true;
    d.Checked = true;
    d.FieldType = ftCurrency;
    domains.Add(d);
    // `d` still holds the size, scale and NotNull of D_MONEY, and D_BIG in turn takes over the
    // marks and source type of D_OLD. The comparison with `domains` covers these inherited values
    // too.
    d.Name = "D_OLD";
    d.TypeCode = tcDate;
    d.FieldType = ftDate;
    d.Checked = false;
    d.Existing = true;
    domains.Add(d);
    d.Name = "D_BIG";
    d.TypeCode = tcBigint;
    domains.Add(d);
    WriteDomains(dir / "a.ini", domains);

    ValueScanner scanner;
    // Set before the scanner is handed to ReadDomains, as in the other test that reads domains.
    scanner.Options.SymbolTokens = true;
    TDomainDataList back;
    back.Add({});  // replaced, not appended to
    ReadDomains(dir / "a.ini", scanner, back);
    // The list must hold exactly these four, as the checks below go by position.
    ASSERT_EQ(back.Count(), 4);
    EXPECT_EQ(back[3].TypeCode, tcBigint) << "stored as BIGINT, not UNKNOWN";
    EXPECT_EQ(back[0].Name.str(), "D NAME,1");
    EXPECT_EQ(back[0].TypeCode, tcVarchar);
    EXPECT_EQ(back[0].Size, 40);
    EXPECT_EQ(back[1].Name.str(), "D_MONEY");
    EXPECT_EQ(back[1].TypeCode, tcDecimal);
    EXPECT_EQ(back[1].Scale, 2);
    // The marks and the source type come back too; the member fields do not.
    for (std::int32_t i = 0; i < 4; ++i) {
        EXPECT_EQ(back[i].FieldType, domains[i].FieldType) << i;
        EXPECT_EQ(back[i].NotNull, domains[i].NotNull) << i;
        EXPECT_EQ(back[i].Checked, domains[i].Checked) << i;
        EXPECT_EQ(back[i].Existing, domains[i].Existing) << i;
        EXPECT_TRUE(back[i].FieldList.empty());
    }

    TDomainDataList empty;
    // An empty list writes its end mark alone. Reading that file must then empty `back`, which
    // still holds the four domains from above.
    WriteDomains(dir / "b.ini", empty);
    EXPECT_EQ(ReadFile(dir / "b.ini"), "[Domains]\r\nDomain0=\r\n");
    ReadDomains(dir / "b.ini", scanner, back);
    EXPECT_EQ(back.Count(), 0);
}

TEST(Description, DomainReadingStopsAtTheFirstEmptyEntryAndToleratesDamage) {
    TempDir dir;
    // Domain3 is well formed but stands behind the empty Domain2, so it is never reached and the
    // count is 2. The unknown type and the lost quote before it damage their own entries without
    // ending the list.
    WriteFile(dir / "a.ini",
              "[Domains]\r\nDomain0=\"A\",\"FOO\",5,1\r\nDomain1=\"B,\"INTEGER\"\r\n"
              "Domain2=\r\nDomain3=\"C\",\"CHAR\",1,0\r\n");
    ValueScanner scanner;
    scanner.Options.SymbolTokens = true;
    TDomainDataList domains;
    ReadDomains(dir / "a.ini", scanner, domains);
    ASSERT_EQ(domains.Count(), 2);
    EXPECT_EQ(domains[0].TypeCode, tcUnknown);  // FOO names no type
    EXPECT_EQ(domains[0].Size, 5);
    // Four values, as older files hold them: a checked domain of an unknown source type.
    EXPECT_TRUE(domains[0].Checked);
    EXPECT_FALSE(domains[0].NotNull || domains[0].Existing);
    EXPECT_EQ(domains[0].FieldType, ftUnknown);
    // The reader strips the outer quotes of "B,"INTEGER"; the rest is scanned as far as it
    // goes and the missing integers keep the last value scanned (1, from the entry before).
    EXPECT_EQ(domains[1].Name.str(), "B");
    EXPECT_EQ(domains[1].TypeCode, tcInteger);
    EXPECT_EQ(domains[1].Size, 1);
    EXPECT_EQ(domains[1].Scale, 1);
}

TEST(Description, LaterSavesKeepOlderEntriesAndSharedSections) {
    TempDir dir;
    ExampleModel m;
    m.tables.Add({"Init", "TINIT", false});  // a table whose section is the program's own
    WriteDescription(dir / "a.ini", m.init, m.tables, m.fields, m.indexes);
    TTableDataList fewer;
    fewer.Add({"CUSTOMER.DB", "CUSTOMER", true});
    // The second save lists one table where the first listed three, into the same file.
    WriteDescription(dir / "a.ini", m.init, fewer, m.fields, m.indexes);
    IniFile ini(dir / "a.ini");
    // Entries past the end of the shorter list are not deleted; the end mark in front of them is
    // what hides them from a reader.
    EXPECT_EQ(ini.ReadString("Tables", "Name2", ""), "Init");
    // The empty text is the end mark of the table's field list, not the default "x": the table
    // named Init did write into the shared section, and the program's own values there survived
    // it.
    EXPECT_EQ(ini.ReadString("Init", "Field0", "x"), "");
    EXPECT_EQ(ini.ReadString("Init", "Database", ""), "D:\\DEST\\NEW.GDB");
}

TEST(Description, ReadInitTakesDefaultsAndWindowsFiles) {
    TempDir dir;
    // Every text starts out filled, so the checks can tell a value that was cleared from one that
    // was kept.
    InitTexts texts{"old alias", "/data/", "/dest/new.gdb", "old"};
    // Without a file, the directory and the database keep what the caller passed in, while the
    // alias and the character set become empty.
    ReadInit(dir / "missing.ini", texts);
    EXPECT_EQ(texts.Alias, "");
    EXPECT_EQ(texts.Directory, "/data/");
    EXPECT_EQ(texts.Database, "/dest/new.gdb");
    EXPECT_EQ(texts.CharSet, "");

    // Written on Windows: CR LF, cp1251 ("D:\БАЗА\" as the directory).
    WriteFile(
        dir / "win.ini",
        "[Init]\r\nAlias=SALES\r\nDirectory=D:\\\xC1\xC0\xC7\xC0\\\r\nDatabase=E:\\NEW.GDB\r\n"
        "CharSet=WIN1251\r\n");
    ReadInit(dir / "win.ini", texts);
    EXPECT_EQ(texts.Alias, "SALES");
    // Texts come back in UTF-8: the four cp1251 bytes C1 C0 C7 C0 become four letters of two bytes
    // each.
    EXPECT_EQ(texts.Directory, "D:\\\xD0\x91\xD0\x90\xD0\x97\xD0\x90\\");
    EXPECT_EQ(texts.Database, "E:\\NEW.GDB");
    EXPECT_EQ(texts.CharSet, "WIN1251");
}

TEST(Description, InitTextsReadBackExactly) {
    TempDir dir;
    ExampleModel m;
    const std::string jose = "/home/jos\xC3\xA9/data";                      // é: not in cp1251
    const std::string cyrillic = "/home/\xD0\xB1\xD0\xB0\xD0\xB7\xD0\xB0";  // база: in cp1251
    // The second case gathers what a plain value would lose or change: blanks at both ends, quotes
    // around the text, a "%20" that must not turn into a space, and characters of three and four
    // bytes in UTF-8.
    struct Case {
        InitTexts texts;
    } cases[] = {
        {{"", jose, cyrillic, "UTF8"}},
        {{"  padded ", "\"quoted\"", "/a%20b/\xE2\x82\xAC\xF0\x9F\x98\x80", "WIN1251"}},
        {{"", cyrillic, "/x/new.fdb", "WIN1251"}},  // after an exact text: the plain one again
    };
    // All cases save to the same file, so the third one also shows that an exact text left by an
    // earlier case does not come back in place of the new plain one.
    for (const Case& c : cases) {
        WriteDescription(dir / "a.ini", c.texts, m.tables, m.fields, m.indexes);
        InitTexts back;
        ReadInit(dir / "a.ini", back);
        EXPECT_EQ(back.Alias, c.texts.Alias);
        EXPECT_EQ(back.Directory, c.texts.Directory);
        EXPECT_EQ(back.Database, c.texts.Database);
        EXPECT_EQ(back.CharSet, c.texts.CharSet);
    }
    // cp1251 stays the form of every value it can hold; older readers see the rest with "?".
    WriteDescription(dir / "b.ini", {"", jose, cyrillic, ""}, m.tables, m.fields, m.indexes);
    IniFile ini(dir / "b.ini");
    // The four Cyrillic letters take one byte each in cp1251, and as nothing is lost that way, no
    // exact text is stored beside them.
    EXPECT_EQ(ini.ReadString("Init", "Database", ""), "/home/\xE1\xE0\xE7\xE0");
    EXPECT_FALSE(ini.Read("Init", "DatabaseUtf8"));
    // The é, two bytes in UTF-8, becomes a single "?" here. The exact text is kept apart, which is
    // how the directory came back whole in the cases above.
    EXPECT_EQ(ini.ReadString("Init", "Directory", ""), "/home/jos?/data");
    // A plain value changed by an older program wins over the exact text left beside it.
    ini.WriteString("Init", "Directory", "/elsewhere");
    InitTexts back;
    ReadInit(dir / "b.ini", back);
    EXPECT_EQ(back.Directory, "/elsewhere");
}

TEST(Description, OddTableNamesAreKeptOrLeftOutButNeverStopTheSave) {
    TempDir dir;
    ExampleModel m;
    // Names a "[name]" line or a plain value cannot hold are kept, with their fields; a line
    // break cannot be kept anywhere: that table is left out, and said so, and cannot add
    // lines or sections to the file.
    const std::vector<std::string> kept = {"A[1].DB", "A]B.DB", " LEAD.DB", "\"Q\".DB", "\"Q\""};
    // The example has two tables already, so the new names run from X2 to X6 and none occurs
    // twice.
    for (const std::string& name : kept)
        m.tables.Add({name, "X" + std::to_string(m.tables.Count()), false});
    m.tables.Add({"EVIL\r\n[Init]\r\nDirectory=/x.DB", "E", true});
    m.tables.Add({"FIELD.DB", "F", true});
    TFieldData broken;
    // Ties the field to the table added last, FIELD.DB; its name holds a line break, and that
    // alone is enough to leave out the whole table.
    broken.TableIndex = m.tables.Count() - 1;
    broken.SourceName = "A\nB";
    m.fields.Add(broken);
    const std::vector<std::string> left_out =
        WriteDescription(dir / "a.ini", m.init, m.tables, m.fields, m.indexes);
    // One message per table left out, in the order of the tables. The break itself is printed as
    // \x0D\x0A, so the message stays on one line.
    ASSERT_EQ(left_out.size(), 2u);
    EXPECT_NE(left_out[0].find("the table EVIL\\x0D\\x0A[Init]"), std::string::npos) << left_out[0];
    EXPECT_NE(left_out[1].find("field name"), std::string::npos) << left_out[1];
    EXPECT_NE(left_out[1].find("the table FIELD.DB is left out"), std::string::npos);

    std::vector<std::string> listed;
    for (const DescribedTable& t : ReadTableList(dir / "a.ini")) {
        listed.push_back(t.name);
        // CUSTOMER.DB is the one listed table marked for use. The two tables left out were marked
        // too, so either of them would fail here if it were listed.
        EXPECT_EQ(t.use, t.name == "CUSTOMER.DB") << t.name;
    }
    std::vector<std::string> expected = {"CUSTOMER.DB", "ORDERS.DB"};
    expected.insert(expected.end(), kept.begin(), kept.end());
    EXPECT_EQ(listed, expected);
    // Brackets in a section name are written as "/" and their hex code: "[" is 5B and "]" is 5D,
    // so A[1].DB becomes A/5B1/5D.DB. The empty Field0 is its end mark; a missing section would
    // give the "?".
    EXPECT_EQ(IniFile(dir / "a.ini").ReadString("A/5B1/5D.DB", "Field0", "?"), "");
    InitTexts back;
    ReadInit(dir / "a.ini", back);
    // The table name tried to bring in an [Init] section with a directory of its own; the real one
    // must be unchanged.
    EXPECT_EQ(back.Directory, m.init.Directory);

    // A field name with a double quote keeps it between single quotes.
    m.fields[1].SourceName = "Say \"hi\"";
    // No domains are passed here, so the entry has an empty domain name where the first test has
    // "D_NAME".
    WriteDescription(dir / "a.ini", m.init, m.tables, m.fields, m.indexes);
    EXPECT_EQ(IniFile(dir / "a.ini").ReadString("CUSTOMER.DB", "Field1", ""),
              "'Say \"hi\"',ftString,30,0,false,\"FULL_NAME\",false,true,\"\",20,0");
}

TEST(Description, CodePagesRoundTripInASectionOfTheirOwn) {
    TempDir dir;
    ExampleModel m;
    // Without choices the file has no such section (the example file above shows it whole).
    WriteDescription(dir / "plain.ini", m.init, m.tables, m.fields, m.indexes);
    EXPECT_EQ(ReadFile(dir / "plain.ini").find("CodePages"), std::string::npos);

    m.init.CodePage = "1251 Windows Cyrillic";
    // The map sorts by name, so GONE.DB becomes Table0 although it is written last here. Its
    // choice is empty and is saved all the same.
    m.init.TableCodePages = {{"NOTE1251.DB", "1251"}, {"\xD0\x9A.DB", "866"}, {"GONE.DB", ""}};
    m.init.DatabaseCodePage = "866 DOS Cyrillic";
    WriteDescription(dir / "chosen.ini", m.init, m.tables, m.fields, m.indexes);
    std::string file = ReadFile(dir / "chosen.ini");
    EXPECT_NE(file.find("[CodePages]\r\nSource=1251 Windows Cyrillic\r\nTable0=GONE.DB=\r\n"),
              std::string::npos)
        << file;
    InitTexts back;
    ReadInit(dir / "chosen.ini", back);
    EXPECT_EQ(back.CodePage, m.init.CodePage);
    // Comparing the whole map also covers the empty choice and the table name outside ASCII.
    EXPECT_EQ(back.TableCodePages, m.init.TableCodePages);
    EXPECT_EQ(back.CharSet, "WIN1251");
    EXPECT_EQ(back.DatabaseCodePage, m.init.DatabaseCodePage);

    // A later save that clears the choices leaves them empty, not stale.
    m.init.CodePage.clear();
    m.init.DatabaseCodePage.clear();
    // The tables stay in the map with empty choices, so the save writes over their old entries.
    // The loop at the end expects to find them empty.
    for (auto& [table, choice] : m.init.TableCodePages)
        choice.clear();
    WriteDescription(dir / "chosen.ini", m.init, m.tables, m.fields, m.indexes);
    ReadInit(dir / "chosen.ini", back);
    EXPECT_EQ(back.CodePage, "");
    EXPECT_EQ(back.DatabaseCodePage, "");
    for (const auto& [table, choice] : back.TableCodePages)
        EXPECT_EQ(choice, "") << table;
}

TEST(Description, TheGeneratorsChoiceRoundTripsInARulesSection) {
    TempDir dir;
    ExampleModel m;
    WriteDescription(dir / "plain.ini", m.init, m.tables, m.fields, m.indexes);
    EXPECT_EQ(ReadFile(dir / "plain.ini").find("Rules"), std::string::npos);
    InitTexts back;
    // Filled beforehand, so that the check shows ReadInit resetting it to no value when the file
    // has no [Rules] section.
    back.Generators = false;
    ReadInit(dir / "plain.ini", back);
    EXPECT_FALSE(back.Generators.has_value());
    // A choice of false is written as 0 and must come back as false, which is not the same as no
    // choice at all.
    for (bool choice : {false, true}) {
        m.init.Generators = choice;
        WriteDescription(dir / "g.ini", m.init, m.tables, m.fields, m.indexes);
        EXPECT_NE(ReadFile(dir / "g.ini")
                      .find(std::string("[Rules]\r\nGenerators=") + (choice ? "1" : "0") + "\r\n"),
                  std::string::npos);
        ReadInit(dir / "g.ini", back);
        EXPECT_EQ(back.Generators, std::optional<bool>(choice));
    }
}

TEST(Description, DestinationsRoundTripWithTheTablesTheyWereRecordedFor) {
    TempDir dir;
    ExampleModel m;
    WriteDescription(dir / "plain.ini", m.init, m.tables, m.fields, m.indexes);
    EXPECT_EQ(ReadFile(dir / "plain.ini").find("Destinations"), std::string::npos);

    // Names in letter cases of their own, a name holding "=", a record kept from before.
    m.init.Destinations = {{"SALES.DB", "SALES", true},
                           {"sales.db", "SALES2", true},
                           {"A=B.DB", "A_B", true},
                           {"GONE.DB", "GONE", false}};
    WriteDescription(dir / "d.ini", m.init, m.tables, m.fields, m.indexes);
    std::string file = ReadFile(dir / "d.ini");
    // Used records are numbered as Table and the others as Kept, each with its own count and its
    // own end mark: three used ones end at Table3=, one kept ends at Kept1=. In "A=B.DB=A_B" the
    // first "=" belongs to the source name, so the entry divides at the last one.
    EXPECT_NE(file.find("[Destinations]\r\nTable0=SALES.DB=SALES\r\nTable1=sales.db=SALES2\r\n"
                        "Table2=A=B.DB=A_B\r\nKept0=GONE.DB=GONE\r\nTable3=\r\nKept1=\r\n"),
              std::string::npos)
        << file;
    InitTexts back;
    ReadInit(dir / "d.ini", back);
    // The sizes must agree before the loop reads both lists by position. The order comes back as
    // well, with the used records ahead of the kept one.
    ASSERT_EQ(back.Destinations.size(), m.init.Destinations.size());
    for (std::size_t i = 0; i < back.Destinations.size(); ++i) {
        EXPECT_EQ(back.Destinations[i].source, m.init.Destinations[i].source);
        EXPECT_EQ(back.Destinations[i].destination, m.init.Destinations[i].destination);
        EXPECT_EQ(back.Destinations[i].used, m.init.Destinations[i].used);
    }
    EXPECT_EQ(back.DestinationsSource, "") << "a file of an older program names no source";
    // A shorter list later: the end marks hide the older entries. The source they belong to
    // comes back as it was given, whatever its characters.
    m.init.Destinations.resize(1);
    m.init.DestinationsSource = "dir:/data/50% \xD0\xBF\xD1\x80\xD0\xBE\"=x";
    WriteDescription(dir / "d.ini", m.init, m.tables, m.fields, m.indexes);
    ReadInit(dir / "d.ini", back);
    EXPECT_EQ(back.Destinations.size(), 1u);
    EXPECT_EQ(back.DestinationsSource, m.init.DestinationsSource);
}

TEST(Description, EntriesThatDoNotFitAreIgnoredAndSaid) {
    TempDir dir;
    // Good and bad entries are mixed in each list on purpose: names that lead out of the source
    // folder, a destination with more than a name in it, a character set followed by other text,
    // and a switch that is neither 1 nor 0.
    WriteFile(dir / "d.ini",
              "[Init]\r\nCharSet=WIN1251 DIFFERENCE FILE '/tmp/x'\r\n"
              "[CodePages]\r\nTable0=../T.DB=866\r\nTable1=T.DB=866\r\nTable2=\r\n"
              "[Destinations]\r\nTable0=../secret/X.DB=X\r\nTable1=A.DB=A\r\n"
              "Table2=B.DB=B; DROP TABLE A\r\nTable3=sub\\C.DB=C\r\nTable4=..=D\r\n"
              "Table5=\r\nKept0=/etc/E.DB=E\r\nKept1=\r\n"
              "[Rules]\r\nGenerators=yes\r\n");
    InitTexts back;
    // Filled beforehand, so the check shows that a rejected character set is cleared and the
    // caller's old one is not kept.
    back.CharSet = "before";
    ReadInit(dir / "d.ini", back);
    EXPECT_EQ(back.CharSet, "");
    // A rejected entry does not end its list: Table0 is ignored and Table1 is still read. Just an
    // empty entry ends it.
    EXPECT_EQ(back.TableCodePages, (std::map<std::string, std::string>{{"T.DB", "866"}}));
    ASSERT_EQ(back.Destinations.size(), 1u);
    EXPECT_EQ(back.Destinations[0].source, "A.DB");
    // A value that is neither 1 nor 0 leaves no choice, the same as a file without the section.
    EXPECT_FALSE(back.Generators);
    // The start that every message shares: the file's path, then the entry as it stands in the
    // file.
    const std::string said = "The description file " + (dir / "d.ini").string() + ": the entry ";
    const std::vector<std::string> expected = {
        said +
            "[Init] CharSet=WIN1251 DIFFERENCE FILE '/tmp/x' is ignored: a character set is "
            "a name of letters, digits and \"_\"",
        said +
            "[CodePages] Table0=../T.DB=866 is ignored: \"../T.DB\" is not the name of a file "
            "in the source folder",
        said +
            "[Destinations] Table0=../secret/X.DB=X is ignored: \"../secret/X.DB\" is not the "
            "name of a file in the source folder",
        said +
            "[Destinations] Table2=B.DB=B; DROP TABLE A is ignored: \"B; DROP TABLE A\" is "
            "not a table name this program gives",
        said +
            "[Destinations] Table3=sub\\C.DB=C is ignored: \"sub\\C.DB\" is not the name of a "
            "file in the source folder",
        said +
            "[Destinations] Table4=..=D is ignored: \"..\" is not the name of a file in the "
            "source folder",
        said +
            "[Destinations] Kept0=/etc/E.DB=E is ignored: \"/etc/E.DB\" is not the name of a "
            "file in the source folder",
        said + "[Rules] Generators=yes is ignored: it is 1 or 0",
    };
    // Compares the whole list, so the order counts, section by section with the Table entries
    // ahead of the Kept ones, and a message about one of the good entries would fail the test.
    EXPECT_EQ(back.Ignored, expected);
}

}  // namespace
}  // namespace dorvask

namespace dorvask {
namespace {

// Three tables whose names differ only in letter case, with another between them: each gets
// a section of its own and reads back its own fields and indexes.
TEST(Description, TablesNamedAlikeButForLetterCaseKeepTheirOwnSections) {
    TempDir dir;
    ExampleModel m;
    // The example's own tables, fields and indexes would take up the positions that the indexes
    // below refer to.
    m.tables.Clear();
    m.fields.Clear();
    m.indexes.Clear();
    const std::vector<std::string> names = {"Orders.DB", "x.DB", "ORDERS.DB", "orders.db"};
    for (const std::string& name : names)
        m.tables.Add({name, "T", true});
    // Adds a field to the table at the given position. No new name, domain or marks are set, which
    // gives the fixed tail `edits` in the expected entries.
    auto field = [&](std::int32_t table, const char* name) {
        TFieldData f;
        f.TableIndex = table;
        f.SourceName = name;
        f.FieldType = ftInteger;
        m.fields.Add(f);
    };
    field(0, "A");
    field(2, "B");
    field(2, "C");
    // A single cp1251 byte: the model's names go into the file as they are, and the expected entry
    // below holds the same byte.
    field(3, "\xC4");  // "Д"
    TIndexData x;
    x.TableIndex = 2;
    x.Name = "BYB";
    m.indexes.Add(x);
    WriteDescription(dir / "m.ini", m.init, m.tables, m.fields, m.indexes);

    const std::vector<DescribedTable> listed = ReadTableList(dir / "m.ini");
    ASSERT_EQ(listed.size(), names.size());
    // The first of the names that are alike keeps its plain section, and the later ones get "/"
    // and a number from 2 up: ORDERS.DB is the second, orders.db the third, and x.DB between them
    // does not count. In the last check "/2" is already taken by the table before, so the table
    // whose own name ends in "/2" gets one more "/2".
    const std::vector<std::string> sections = {"Orders.DB", "x.DB", "ORDERS.DB/2", "orders.db/3"};
    const std::string edits = ",\"\",false,false,\"\",0,0";  // no new name, no marks yet
    const std::vector<std::vector<std::string>> fields = {
        {"\"A\",ftInteger,0,0,false" + edits},
        {},
        {"\"B\",ftInteger,0,0,false" + edits, "\"C\",ftInteger,0,0,false" + edits},
        {"\"\xC4\",ftInteger,0,0,false" + edits}};
    IniFile ini(dir / "m.ini");
    for (std::size_t i = 0; i < names.size(); ++i) {
        SCOPED_TRACE(names[i]);
        EXPECT_EQ(listed[i].name, names[i]);
        EXPECT_EQ(listed[i].section, sections[i]);
        // Goes one past the last field on purpose: the entry there must be the empty end mark, not
        // the "?" of a missing one. A field that slipped in from a table of a similar name would
        // show here.
        for (std::size_t k = 0; k <= fields[i].size(); ++k) {
            EXPECT_EQ(ini.ReadString(listed[i].section, "Field" + std::to_string(k), "?"),
                      k < fields[i].size() ? fields[i][k] : "");
        }
        // The one index belongs to the table at position 2; the others must hold an end mark at
        // once, so the index has not reached the sections of the names like it.
        EXPECT_EQ(ini.ReadString(listed[i].section, "Index0", "?"), i == 2 ? "BYB" : "");
    }

    // Cyrillic letters differ in case for the file too.
    EXPECT_EQ(TableSections({"\xC4.DB", "\xE4.DB", "\xE4.DB/2"}),
              (std::vector<std::string>{"\xC4.DB", "\xE4.DB/2", "\xE4.DB/2/2"}));
}

}  // namespace
}  // namespace dorvask
