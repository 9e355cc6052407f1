// A header's code page is checked against the text it decodes: a much better reading in a
// common code page is told with the option that applies it, and nothing changes by itself.

#include <gtest/gtest.h>

#include "model/text.h"
#include "source/codepage_check.h"
#include "source/dbase/dbase_table.h"
#include "source/paradox/paradox_table.h"
#include "source/paradox/px_format.h"
#include "testkit/codepage_texts.h"
#include "testkit/dbase_writer.h"
#include "testkit/fixtures.h"
#include "testkit/paradox_writer.h"

namespace dorvask::source {
namespace {

namespace fs = std::filesystem;

// Both lists are UTF-8 here, and each case converts them to the page it stores. Six values give
// the check enough letters to judge by; TooLittleTextTellsNothing shows that two short words do
// not.
const std::vector<std::string> kRussian = {
    "Иванов Иван Петрович",   "Москва, ул. Ленина, д. 5",
    "Счёт оплачен полностью", "Поставка оборудования для склада",
    "примечание к заказу",    "ООО \"Ромашка\""};
const std::vector<std::string> kWestern = {"Müller GmbH",  "Große Straße 12", "Café élégant",
                                           "Crème brûlée", "Bäckerei Schön",  "Señor Núñez"};

// The texts are joined without a separator, which is enough for its two uses: looking for a
// phrase, and comparing with an empty string to show that nothing was said.
std::string WarningsOf(const SourceTable& t) {
    std::string out;
    for (const SourceWarning& w : t.Warnings())
        out += w.text;
    return out;
}

// A one-field table holding `stored`: Paradox with `claimed` as its code page, or dBase with
// `claimed` as its language driver byte (0: the header names none).
std::unique_ptr<SourceTable> WriteAndOpen(const testkit::TempDir& dir, bool paradox, int claimed,
                                          const std::vector<std::string>& stored,
                                          const OpenOptions& options = {}) {
    // The same number means different things in the two branches: 1252 is a Paradox code page,
    // while dBase names that page with driver byte 0x03. A dBase claim has to fit one byte, as the
    // cast below would cut off the rest.
    if (paradox) {
        testkit::PxTableSpec spec;
        spec.codepage = claimed;
        spec.fields = {{"Text", paradox::kAlpha, 60}};
        std::vector<std::vector<testkit::PxCell>> rows;
        for (const std::string& s : stored)
            rows.push_back({testkit::PxCell::Text(s)});
        testkit::WriteParadoxTable(dir / "T.DB", spec, rows);
        return OpenParadoxTable(dir / "T.DB", options);
    }
    testkit::DbfWriter w({0x03, static_cast<std::uint8_t>(claimed), 0, {{"TEXT", 'C', 60}}});
    for (const std::string& s : stored)
        w.Add({s});
    return OpenDbaseTable(w.Write(dir / "t.dbf"), options);
}

// Each case stores the texts in one page under a header that claims another or the same. False
// claims must name the likely page, true ones must stay silent, and the decoding must not change
// in either case.
TEST(CodePageCheck, HeadersThatLieAreToldAndNothingElse) {
    struct Case {
        const char* what;
        bool paradox;
        int claimed;  // Paradox code page, or dBase language driver byte
        const char* stored_in;
        const std::vector<std::string>* texts;
        // Passed as the user's own choice of page; empty leaves the header in charge. The
        // "overridden" case repeats the first one with this set, and the warning must then be
        // gone, since the user has already answered it.
        std::string override_page;
        const char* warning;  // empty: none
    };
    // The first case spells out the whole message, with both ways of applying the page; most
    // others look only for the part that names it, so the wording around it is pinned once.
    const Case cases[] = {
        {"936 holding 1251", true, 936, "CP1251", &kRussian, "",
         "T.DB: the header says code page 936, the text looks like 1251; use --codepage 1251 "
         "(or T.DB:1251)"},
        {"437 holding 866", true, 437, "CP866", &kRussian, "", "looks like 866;"},
        {"1251 holding 1251", true, 1251, "CP1251", &kRussian, "", ""},
        {"1252 holding 1252", true, 1252, "CP1252", &kWestern, "", ""},
        {"850 holding 850", true, 850, "CP850", &kWestern, "", ""},
        {"overridden", true, 936, "CP1251", &kRussian, "CP1251", ""},
        {"dBase 437 holding 866", false, 0x01, "CP866", &kRussian, "",
         "t.dbf: the header says code page 437, the text looks like 866"},
        {"dBase 1252 holding 1251", false, 0x03, "CP1251", &kRussian, "", "looks like 1251;"},
        {"dBase 866 holding 866", false, 0x65, "CP866", &kRussian, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testkit::TempDir dir;
        std::vector<std::string> stored;
        for (const std::string& t : *c.texts)
            stored.push_back(text::Convert(t, "UTF-8", c.stored_in));
        OpenOptions options;
        options.codepage = c.override_page;
        std::unique_ptr<SourceTable> table =
            WriteAndOpen(dir, c.paradox, c.claimed, stored, options);
        std::string warnings = WarningsOf(*table);
        if (*c.warning == '\0') {
            EXPECT_EQ(warnings, "");
        } else {
            EXPECT_NE(warnings.find(c.warning), std::string::npos) << warnings;
            // The warning is expected last in the list and flagged as data loss, because letters
            // read in the wrong page come out wrong.
            EXPECT_TRUE(table->Warnings().back().data_loss);
        }
        // The header's page stays in force until the user says otherwise.
        table->First();
        // The expected text is decoded with the page the table reports, not taken from the
        // original. Under a false header both sides are equally garbled, which proves that the
        // doubt did not switch the page.
        EXPECT_EQ(table->AsText(0), text::Convert(stored[0], table->CodePage().c_str(), "UTF-8"));
    }
}

// Six languages in the pages they were written in: a false claim is doubted with a page that
// reads the text as written, an honest one passes unremarked, and a header that names no page
// is read in the page the text was written in.
TEST(CodePageCheck, LanguagesInTheirPages) {
    struct Case {
        const char* language;
        const char* stored_in;
        bool capitals;
        bool paradox;
        int claimed;          // as in WriteAndOpen; 0 with dBase: unmarked
        const char* warning;  // empty: none
    };
    // Some pairs are close on purpose. 1125 and 866 share the codes of the Russian letters, so
    // only a few Ukrainian ones tell them apart. Spanish stored in 437 is expected as 850, since
    // the two pages agree on many western letters. Driver bytes 0x01, 0x03 and 0x64 claim 437,
    // 1252 and 852.
    const Case cases[] = {
        {"Czech", "CP1250", false, true, 1252, "the text looks like 1250;"},
        {"Czech", "CP852", false, false, 0x01, "the text looks like 852;"},
        {"Turkish", "CP1254", false, false, 0x03, "the text looks like 1254;"},
        {"Ukrainian", "KOI8-U", false, true, 866, "the text looks like KOI8-U;"},
        {"Russian", "KOI8-R", true, true, 1251, "the text looks like KOI8-R;"},
        // The pages an earlier measurement missed.
        {"Ukrainian", "CP1125", false, true, 866, "the text looks like 1125;"},
        {"Ukrainian", "CP1125", true, true, 866, "the text looks like 1125;"},
        {"Ukrainian", "KOI8-U", true, true, 1251, "the text looks like KOI8-U;"},
        {"Turkish", "CP857", false, true, 437, "the text looks like 857;"},
        {"Turkish", "CP857", false, true, 852, "the text looks like 857;"},
        {"Spanish", "CP437", true, true, 1250, "the text looks like 850;"},
        {"Spanish", "CP850", true, true, 852, "the text looks like 850;"},
        {"Czech", "CP852", false, false, 0x64, ""},
        {"Czech", "CP1250", true, true, 1250, ""},
        {"Turkish", "CP1254", false, true, 1254, ""},
        {"German", "CP437", true, false, 0x01, ""},
        {"Spanish", "CP850", false, true, 850, ""},
        {"Czech", "CP1250", false, false, 0, ""},
        {"Czech", "CP852", true, false, 0, ""},
        {"Russian", "KOI8-R", false, false, 0, ""},
        {"German", "CP850", false, false, 0, ""},
        {"Turkish", "CP1254", false, false, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.language) + " in " + c.stored_in +
                     (c.capitals ? " capitals" : "") + ", claimed " + std::to_string(c.claimed));
        const testkit::LanguageTexts& texts = testkit::SampleTextsOf(c.language);
        // Capitals are a test of their own. KOI8 puts them where 1251 has its small letters and
        // the other way round, so capitals in KOI8-R read under 1251 still come out as Russian
        // letters, only the wrong ones.
        const std::vector<std::string> values =
            c.capitals ? testkit::UpperCased(texts.values) : texts.values;
        std::vector<std::string> stored;
        for (const std::string& v : values)
            stored.push_back(text::Convert(v, "UTF-8", c.stored_in));
        testkit::TempDir dir;
        std::unique_ptr<SourceTable> table = WriteAndOpen(dir, c.paradox, c.claimed, stored);
        std::string warnings = WarningsOf(*table);
        if (*c.warning == '\0') {
            EXPECT_EQ(warnings, "");
        } else {
            EXPECT_NE(warnings.find(c.warning), std::string::npos) << warnings;
        }
        // With no page in the header there is no claim to doubt, so silence proves little and the
        // rows are compared one by one. They are checked by their text and not by the page's name,
        // since another page may read the same bytes equally well.
        if (!c.paradox && c.claimed == 0) {
            std::size_t row = 0;
            for (table->First(); !table->Eof(); table->Next(), ++row)
                EXPECT_EQ(table->AsText(0), values[row]) << table->CodePage();
            // Without this a table that ended early, or was empty, would pass with few comparisons
            // or none.
            EXPECT_EQ(row, values.size());
        }
    }
}

// DOS tables kept their Russian in field names as much as in values: a table of numbers with
// two Russian words in its values still tells 866 from its header's 437 by the names.
TEST(CodePageCheck, RussianIn866Under437InNamesAndValues) {
    // The two sets differ in how many Cyrillic letters they add: the Russian names bring 5 + 3 + 5
    // = 13, the Latin ones none. The values are the same for both, so the names alone decide the
    // outcome.
    const std::vector<std::string> russian_names = {"НОМЕР", "ФИО", "Сумма"};
    const std::vector<std::string> latin_names = {"NUM", "FIO", "SUMMA"};
    struct Case {
        const char* what;
        bool paradox;
        const std::vector<std::string>* names;
        const char* warning;  // empty: none
    };
    const Case cases[] = {
        {"Paradox, Russian names", true, &russian_names,
         "T.DB: the header says code page 437, the text looks like 866"},
        {"dBase, Russian names", false, &russian_names,
         "t.dbf: the header says code page 437, the text looks like 866"},
        {"Paradox, Latin names: too little text", true, &latin_names, ""},
        {"dBase, Latin names: too little text", false, &latin_names, ""},
    };
    // Latin names and digits pass through this unchanged, as 866 keeps ASCII at its own codes, so
    // both sets can take the same path.
    auto in866 = [](const std::string& utf8) { return text::Convert(utf8, "UTF-8", "CP866"); };
    // Only two of the four values hold Russian, with 6 + 3 = 9 letters. That is too little by
    // itself, and 22 with the Russian names is enough.
    const std::vector<std::string> values = {in866("Петров"), "12", "", in866("ООО 7")};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testkit::TempDir dir;
        std::unique_ptr<SourceTable> table;
        if (c.paradox) {
            testkit::PxTableSpec spec;
            spec.codepage = 437;
            // Only the middle field is text; the numbers on either side have nothing for the check
            // to read except their names.
            spec.fields = {{in866((*c.names)[0]), paradox::kLong},
                           {in866((*c.names)[1]), paradox::kAlpha, 30},
                           {in866((*c.names)[2]), paradox::kMoney}};
            std::vector<std::vector<testkit::PxCell>> rows;
            for (std::size_t i = 0; i < values.size(); ++i)
                rows.push_back({testkit::PxCell::Int(static_cast<int>(i) + 1),
                                testkit::PxCell::Text(values[i]), testkit::PxCell::Real(1.5)});
            testkit::WriteParadoxTable(dir / "T.DB", spec, rows);
            table = OpenParadoxTable(dir / "T.DB", {});
        } else {
            testkit::DbfWriter w({0x03,
                                  0x01,
                                  0,
                                  {{in866((*c.names)[0]), 'N', 5},
                                   {in866((*c.names)[1]), 'C', 30},
                                   {in866((*c.names)[2]), 'N', 10, 2}}});
            for (std::size_t i = 0; i < values.size(); ++i)
                w.Add({std::to_string(i + 1), values[i], "1.50"});
            table = OpenDbaseTable(w.Write(dir / "t.dbf"), {});
        }
        // Asked for directly as well as through the warnings, so that the check and the message
        // built on it must agree.
        const std::optional<CodePageDoubt> doubt = CodePageDoubtOf(*table);
        if (*c.warning == '\0') {
            EXPECT_FALSE(doubt.has_value());
            EXPECT_EQ(WarningsOf(*table), "");
            // There is no doubt to look into, and the lines below would read an empty optional.
            continue;
        }
        ASSERT_TRUE(doubt.has_value());
        // The doubt gives full page names, CP437 and CP866, while the warning shows the bare
        // numbers.
        EXPECT_EQ(doubt->claimed, "CP437");
        EXPECT_EQ(doubt->likely, "CP866");
        EXPECT_NE(WarningsOf(*table).find(c.warning), std::string::npos) << WarningsOf(*table);
    }
}

// The claim and the true page are those of the first case in HeadersThatLieAreToldAndNothingElse,
// which does warn. Here one value of eight letters is all there is, and the check must keep silent
// rather than guess.
TEST(CodePageCheck, TooLittleTextTellsNothing) {
    testkit::TempDir dir;
    testkit::PxTableSpec spec;
    spec.codepage = 936;
    spec.fields = {{"Text", paradox::kAlpha, 20}};
    testkit::WriteParadoxTable(
        dir / "T.DB", spec,
        {{testkit::PxCell::Text(text::Convert("Иван Пётр", "UTF-8", "CP1251"))}});
    EXPECT_TRUE(OpenParadoxTable(dir / "T.DB", {})->Warnings().empty());
}

}  // namespace
}  // namespace dorvask::source
