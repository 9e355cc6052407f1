// The Paradox reader against tables written by the real programs (shared fixtures).

#include <gtest/gtest.h>

#include "model/records.h"
#include "model/types.h"
#include "paradox_test_util.h"

namespace dorvask::source {
namespace {

using namespace paradox_test;
namespace fs = std::filesystem;
using Rows = std::vector<std::vector<std::string>>;

// Sweeps both fixture folders, one level deep, and asks only what must hold for any table: named
// fields of a known type, null answers that agree, and a record count that matches a full pass.
// The tests after it pin exact values of single tables.
TEST(ParadoxFixtures, EveryTableOpensDescribesAndReads) {
    DORVASK_REQUIRE_FIXTURES();
    int tables = 0;
    for (const char* folder : {"db", "fields"}) {
        for (const auto& entry : fs::directory_iterator(Fixture(folder))) {
            // Upper-cased before comparing, because some fixtures end in .DB and others in .db.
            // The memo, index and validity files beside them are passed over.
            if (text::UpperLatin(entry.path().extension().string()) != ".DB") continue;
            SCOPED_TRACE(entry.path().string());
            auto t = Open(entry.path());
            // A table without fields would skip the loops below and pass with nothing checked.
            ASSERT_GT(t->FieldCount(), 0);
            for (const FieldDef& f : t->Fields()) {
                EXPECT_FALSE(f.Name.empty());
                EXPECT_NE(f.Type, ftUnknown);
            }
            std::int64_t records = 0;
            for (t->First(); !t->Eof(); t->Next()) {
                for (int i = 0; i < t->FieldCount(); ++i) {
                    Value v = t->GetValue(i);
                    // Null can be asked for in two ways, and both must give the same answer for
                    // every field type.
                    EXPECT_EQ(v.IsNull(), t->IsNull(i)) << "field " << i;
                    // The result is dropped on purpose: the call only has to return without
                    // throwing, whatever the type of the field.
                    t->Binary(i);
                }
                ++records;
            }
            EXPECT_EQ(records, t->RecordCount());
            ++tables;
        }
    }
    // A sweep that found no table would pass too, so the total is pinned. Adding a table to either
    // folder, or taking one away, means changing this number.
    EXPECT_EQ(tables, 26);
}

TEST(ParadoxFixtures, CustomerHasAutoIncrementKeyMemosAndSecondaryIndex) {
    DORVASK_REQUIRE_FIXTURES();
    auto t = Open(Fixture("db/CUSTOMER.DB"));
    EXPECT_EQ(t->RecordCount(), 20);
    EXPECT_EQ(t->CodePage(), "CP1252");
    EXPECT_EQ(Names(*t),
              "CustNo,FirstName,LastName,EMail,Street,City,State/Prov,Zip/Postal Code,Comments,"
              "DateEntered");
    const auto& f = t->Fields();
    EXPECT_EQ(f[0].Type, ftAutoInc);
    EXPECT_EQ(f[1].Type, ftString);
    EXPECT_EQ(f[1].Size, 51);
    EXPECT_EQ(f[8].Type, ftMemo);
    EXPECT_EQ(f[8].Size, 100);  // the leader kept in the record
    EXPECT_EQ(f[9].Type, ftDate);

    // Stops the test when the count is wrong, since entries 0 and 1 are read next. The primary key
    // comes first and has an empty name.
    ASSERT_EQ(t->Indexes().size(), 2u);
    EXPECT_EQ(t->Indexes()[0].Name, "");
    EXPECT_EQ(t->Indexes()[0].Fields, "CustNo");
    EXPECT_EQ(t->Indexes()[0].Options, kIndexPrimary | kIndexUnique);
    EXPECT_EQ(t->Indexes()[1].Name, "City");
    EXPECT_EQ(t->Indexes()[1].Fields, "City");
    EXPECT_EQ(t->Indexes()[1].Options, 0);

    // Memo lengths: in the leader alone (32), sub-allocated and single blocks of CUSTOMER.MB.
    std::vector<std::size_t> lengths;
    // Puts the cursor on the first record for the check below; the loop after it has no start step
    // and carries on from here.
    t->First();
    EXPECT_EQ(t->AsText(8), "Small comment (less 100 symbols)");
    for (; !t->Eof(); t->Next())
        lengths.push_back(t->Binary(8).size());
    // One length per record, 20 in all; a record without a memo gives an empty string and so 0.
    EXPECT_EQ(lengths, (std::vector<std::size_t>{32, 518, 318, 56864, 426, 0, 0, 0, 0, 0,
                                                 0,  0,   0,   0,     0,   0, 0, 0, 0, 0}));
    // ReadAll goes back to the first record itself, so it does not matter that the loop above left
    // the cursor at the end.
    Rows rows = ReadAll(*t);
    EXPECT_EQ(rows[0][0], "1");
    EXPECT_EQ(rows[0][5], "Santa Cruz");
    EXPECT_EQ(rows[0][9], "1996-02-02");
    // This is the record whose memo takes 56864 bytes; only its first 27 characters are compared.
    EXPECT_EQ(rows[3][8].substr(0, 27), " The PARADOX File Structure");
    EXPECT_EQ(rows[19][0], "20");
}

TEST(ParadoxFixtures, CodePageOverrideReadsCyrillicMemo) {
    DORVASK_REQUIRE_FIXTURES();
    // Without an override the header decides, and it names CP936 although the memos hold Cyrillic
    // text. The second Open shows that a code page given by the caller wins over the header.
    EXPECT_EQ(Open(Fixture("db/NOTE1251.DB"))->CodePage(), "CP936");
    auto t = Open(Fixture("db/NOTE1251.DB"), "CP1251");
    EXPECT_EQ(t->CodePage(), "CP1251");
    Rows rows = ReadAll(*t);
    ASSERT_EQ(rows.size(), 2u);
    // Searching backwards from position 0 can match only at the start, so a result of 0 means
    // "begins with".
    EXPECT_EQ(rows[0][1].rfind("При разработке электронных", 0), 0u) << rows[0][1];
    EXPECT_EQ(rows[1][1].rfind("Удивительное устройство USB-флешки Kingston", 0), 0u) << rows[1][1];
    t->First();
    EXPECT_EQ(t->Binary(1).substr(0, 3), "\xCF\xF0\xE8");  // stored cp1251 bytes
}

TEST(ParadoxFixtures, HeaderCodePages) {
    DORVASK_REQUIRE_FIXTURES();
    EXPECT_EQ(Open(Fixture("db/GENERAL.DB"))->CodePage(), "CP936");
    EXPECT_EQ(Open(Fixture("db/AREACODE.DB"))->CodePage(), "CP437");
    EXPECT_EQ(Open(Fixture("db/ROMAN8.db"))->CodePage(), "HP-ROMAN8");
    EXPECT_EQ(Open(Fixture("fields/date35.db"))->CodePage(), "CP437");  // 3.5: none in the header
}

TEST(ParadoxFixtures, DatesOfEveryVersion) {
    DORVASK_REQUIRE_FIXTURES();
    // The same three dates are stored in each file, so one list serves the first two and recurs as
    // the first column of the others.
    Rows dates = {{"2018-01-01"}, {"2018-02-01"}, {"2018-01-02"}};
    EXPECT_EQ(ReadAll(*Open(Fixture("fields/date35.db"))), dates);
    EXPECT_EQ(ReadAll(*Open(Fixture("fields/date4.db"))), dates);
    EXPECT_EQ(
        ReadAll(*Open(Fixture("fields/date5.db"))),
        (Rows{{"2018-01-01", "10:00:00"}, {"2018-02-01", "10:30:00"}, {"2018-01-02", "09:25:25"}}));
    // The last two records each lack one of the two values; a null reads as empty text and leaves
    // its neighbour alone.
    EXPECT_EQ(ReadAll(*Open(Fixture("fields/date7.db"))), (Rows{{"2018-01-01", "10:00:00"},
                                                                {"2018-02-01", "10:30:00"},
                                                                {"2018-01-02", "09:25:25"},
                                                                {"", "10:00:00"},
                                                                {"2018-01-01", ""}}));
    auto t = Open(Fixture("fields/date4.db"));
    t->First();
    EXPECT_EQ(t->GetValue(0).kind, Value::Kind::Date);
    // A plain date has no time of day, so the number is the whole day count with no fraction.
    EXPECT_DOUBLE_EQ(t->AsDateTime(0), static_cast<double>(DaysFromCivil(2018, 1, 1)));
}

TEST(ParadoxFixtures, TimesTimestampsLogicalsAndNumbers) {
    DORVASK_REQUIRE_FIXTURES();
    EXPECT_EQ(ReadAll(*Open(Fixture("fields/time.db"))), (Rows{{"01:00:01"}, {""}, {"03:00:03"}}));
    auto ts = Open(Fixture("fields/timestamp.db"));
    EXPECT_EQ(ts->Fields()[0].Type, ftDateTime);
    EXPECT_EQ(ReadAll(*ts), (Rows{{""}, {"2020-02-01T01:00:01"}}));
    auto logical = Open(Fixture("fields/logical.db"));
    EXPECT_EQ(ReadAll(*logical), (Rows{{"true"}, {"false"}, {"true"}, {"true"}}));
    EXPECT_TRUE(logical->Fields()[0].Required);  // from logical.val
    EXPECT_EQ(ReadAll(*Open(Fixture("fields/long.db"))), (Rows{{"1", "1"}, {"2", "2"}, {"3", ""}}));
    // The table opened inside the expression lives until the whole statement ends, so it can be
    // read without being given a name.
    EXPECT_EQ(ReadAll(*Open(Fixture("db/DECIMAL.DB")))[0], std::vector<std::string>{"-200"});

    auto general = Open(Fixture("db/GENERAL.DB"));
    general->First();
    Value money = general->GetValue(2);
    EXPECT_EQ(money.kind, Value::Kind::Currency);
    // The text always shows at least the four decimals of money here, while the number beside it
    // holds the plain 100.
    EXPECT_EQ(money.text, "100.0000");
    EXPECT_DOUBLE_EQ(money.real, 100.0);
    EXPECT_EQ(general->Fields()[2].Type, ftCurrency);
}

TEST(ParadoxFixtures, BcdValuesKeepTheirDecimals) {
    DORVASK_REQUIRE_FIXTURES();
    auto t = Open(Fixture("fields/bcd.db"));
    const auto& f = t->Fields();
    EXPECT_EQ(f[0].Type, ftBCD);
    // For this type Size is the number of decimals and Precision the number of digits, so column A
    // prints 1.23 with two decimals and column C, with Size 32, prints 32.
    EXPECT_EQ(f[0].Size, 2);
    EXPECT_EQ(f[0].Precision, 32);
    EXPECT_EQ(f[2].Size, 32);
    // Column C was stored from doubles: the digits past their precision are undefined nibbles.
    EXPECT_EQ(ReadAll(*t), (Rows{{"1.23", "1", "0.12299999999999999800000000000000"},
                                 {"-1.23", "-1", "-0.12299999999999999800000000000000"},
                                 {"0.00", "", "0.99990000000000001180000000000000"}}));
    t->First();
    Value v = t->GetValue(0);
    EXPECT_EQ(v.kind, Value::Kind::Bcd);
    EXPECT_DOUBLE_EQ(v.real, 1.23);
}

TEST(ParadoxFixtures, BytesPicturesAndOle) {
    DORVASK_REQUIRE_FIXTURES();
    auto bytes = Open(Fixture("fields/bytes.db"));
    EXPECT_EQ(bytes->Fields()[0].Type, ftBytes);
    EXPECT_EQ(bytes->Fields()[0].Size, 255);
    bytes->First();
    std::string b = bytes->Binary(0);
    EXPECT_EQ(b.size(), 255u);
    // The literal is cut after each zero because "\02" would be read as one octal escape. The
    // length 7 is given because a string built from the pointer alone would end at the first zero.
    EXPECT_EQ(b.substr(0, 7), std::string("1\0"
                                          "2\0"
                                          "3\0\0",
                                          7));
    EXPECT_EQ(bytes->GetValue(0).kind, Value::Kind::Binary);

    // Pictures keep the 8-byte picture header Paradox stores before the image.
    auto graphic = Open(Fixture("fields/graphic.db"));
    EXPECT_EQ(graphic->Fields()[1].Type, ftGraphic);
    EXPECT_EQ(ReadAll(*graphic),
              (Rows{{"1", "<20086>", "GIF"}, {"2", "<9626>", "BMP"}, {"3", "<2074686>", ""}}));
    graphic->First();
    // "BM" follows the eight header bytes, so a reader that stripped the header would fail here.
    // It stands in a literal of its own because B is a hex digit and would be taken into the
    // escape before it.
    EXPECT_EQ(graphic->Binary(1).substr(0, 10), std::string("\x01\x00\x00\x01\x6e\x4e\x00\x00"
                                                            "BM",
                                                            10));
    // A wider leader changes the declared size but not the value: the picture is again 20086 bytes
    // long.
    auto graphic240 = Open(Fixture("fields/graphic240.db"));
    EXPECT_EQ(graphic240->Fields()[1].Size, 240);
    EXPECT_EQ(ReadAll(*graphic240), (Rows{{"1", "<20086>"}}));

    auto ole = Open(Fixture("fields/ole.db"));
    EXPECT_EQ(ole->Fields()[1].Type, ftParadoxOle);
    EXPECT_EQ(ReadAll(*ole), (Rows{{"1", "<365928>"}}));
}

TEST(ParadoxFixtures, MemosAndFormattedMemos) {
    DORVASK_REQUIRE_FIXTURES();
    auto memo = Open(Fixture("fields/memo.db"));
    EXPECT_EQ(memo->Fields()[1].Size, 240);
    Rows rows = ReadAll(*memo);
    EXPECT_EQ(rows[0][1].size(), 555u);
    EXPECT_EQ(rows[1][1], "01234567890\n");  // short enough for the leader alone

    auto fmemo = Open(Fixture("fields/fmemo.db"));
    EXPECT_EQ(fmemo->Fields()[1].Type, ftFmtMemo);
    rows = ReadAll(*fmemo);
    EXPECT_EQ(rows[0][1], "123");
    // The text of a formatted memo comes without its formatting. The first record shows the
    // difference: three characters of text against a stored blob of 169 bytes.
    EXPECT_EQ(rows[1][1].size(), 560u);
    fmemo->First();
    EXPECT_EQ(fmemo->Binary(1).size(), 169u);  // the stored blob with its formatting
}

TEST(ParadoxFixtures, CompositeIndexAndValidityChecks) {
    DORVASK_REQUIRE_FIXTURES();
    auto t = Open(Fixture("db/AREACODES.DB"));
    ASSERT_EQ(t->Indexes().size(), 2u);
    EXPECT_EQ(t->Indexes()[0].Fields, "AC");
    EXPECT_EQ(t->Indexes()[1].Name, "ste");
    EXPECT_EQ(t->Indexes()[1].Fields, "State");
    EXPECT_EQ(t->Indexes()[1].Options, kIndexCaseInsensitive);
    // Record 370, counted from one, to show that the pass gets far into the table and keeps its
    // place.
    EXPECT_EQ(ReadAll(*t)[369][0], "989");

    auto server = Open(Fixture("db/SERVER.DB"));
    // The fields of a composite key are joined with semicolons, in key order.
    EXPECT_EQ(server->Indexes()[0].Fields, "REQTYPE;URI");

    // Only picture checks: the file is read, no field is required.
    auto areacode = Open(Fixture("db/AREACODE.DB"));
    for (const FieldDef& f : areacode->Fields())
        EXPECT_FALSE(f.Required) << f.Name;
    // Read after the field check, so the validity file is shown to cost no records.
    EXPECT_EQ(ReadAll(*areacode).size(), 135u);
}

}  // namespace
}  // namespace dorvask::source
