// The description file of a real source, saved whole in one write, has the bytes that
// writing it key by key through the file gives.

#include <gtest/gtest.h>

#include <filesystem>

#include "descfile/description.h"
#include "descfile/ini_file.h"
#include "testkit/wizard_fixture.h"

namespace dorvask::testing {
namespace {

TEST(DescriptionSave, OneWriteGivesTheBytesOfKeyByKeyWrites) {
    WizardFixture f;
    DORVASK_REQUIRE_FIXTURES();
    Wizard& w = f.w();
    f.UseDirectory(f.ParadoxDb());
    for (int page = 0; page < 4; ++page)
        f.Next();  // to the Creating page: the Domains section is written on the way
    ASSERT_GT(w.Fields.Count(), 40);

    // Both saves start from the file the walk wrote, and a second save over the first keeps
    // the bytes equal too.
    const std::filesystem::path once = f.dir / "once.ini", keys = f.dir / "keys.ini";
    std::filesystem::copy_file(w.DescriptionFileName, once);
    std::filesystem::copy_file(w.DescriptionFileName, keys);
    const InitTexts texts{"", f.ParadoxDb(), (f.dir / "dest.fdb").string(), "WIN1251"};
    for (int save = 0; save < 2; ++save) {
        WriteDescription(once, texts, w.Tables, w.Fields, w.Indexes);
        WriteDomains(once, w.Domains);
        auto key_by_key = [&](std::string_view section, std::string_view key,
                              std::string_view value) {
            IniFile(keys).WriteString(section, key, value);
        };
        WriteDescriptionKeys(key_by_key, texts, w.Tables, w.Fields, w.Indexes);
        WriteDomainKeys(key_by_key, w.Domains);
        const std::string bytes = testkit::ReadFile(once);
        EXPECT_EQ(bytes, testkit::ReadFile(keys)) << "save " << save;
        EXPECT_NE(bytes.find("[CUSTOMER.DB]\r\nUse=true\r\nNewName=CUSTOMER\r\n"
                             "Field0=\"CustNo\",ftAutoInc,0,0,false,\"CUSTNO\","),
                  std::string::npos);
    }
}

}  // namespace
}  // namespace dorvask::testing
