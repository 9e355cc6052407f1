#include <gtest/gtest.h>

#include <string>

#include "model/data_list.h"

namespace dorvask {
namespace {

TEST(DataList, AddCopiesAndAccessChangesInPlace) {
    TFieldDataList fields;
    TFieldData f;
    f.NewName = "A";
    EXPECT_EQ(fields.Add(f), 0);
    f.NewName = "B";  // the caller reuses its record
    EXPECT_EQ(fields.Add(f), 1);
    EXPECT_EQ(fields[0].NewName.str(), "A");
    fields[1].DomainIndex = 7;
    EXPECT_EQ(fields[1].DomainIndex, 7);
    EXPECT_EQ(fields.Count(), 2);
}

TEST(DataList, BadPositionRaisesListIndexError) {
    TTableDataList tables;
    tables.Add({});
    for (std::int64_t bad : {-1, 1, 5}) {
        try {
            (void)tables[bad];
            FAIL() << bad;
        } catch (const ListIndexError& e) {
            EXPECT_EQ(std::string(e.what()),
                      "List index out of bounds (" + std::to_string(bad) + ")");
        }
    }
    EXPECT_THROW(tables.Delete(3), ListIndexError);
    EXPECT_EQ(tables.Count(), 1);
}

TEST(DataList, ClearAndDelete) {
    TDomainDataList domains;
    domains.Clear();
    EXPECT_EQ(domains.Count(), 0);
    for (const char* n : {"A", "B", "C"}) {
        TDomainData d;
        d.Name = n;
        domains.Add(d);
    }
    domains.Delete(2);
    ASSERT_EQ(domains.Count(), 2);
    EXPECT_EQ(domains[0].Name.str(), "A");
    EXPECT_EQ(domains[1].Name.str(), "B");
    domains.Clear();
    EXPECT_EQ(domains.Count(), 0);
}

TEST(DataList, NamesAreCutToTheirCapacity) {
    TFieldData f;
    f.SourceName = std::string(40, 'x');
    EXPECT_EQ(f.SourceName.size(), 31u);
    TTableData t;
    t.SourceName = std::string(200, 't');
    EXPECT_EQ(t.SourceName.size(), 127u);
}

TEST(PositionList, KeepsEveryPositionOfAWidelySharedDomain) {
    // Sixty three-digit positions would overflow a 255-character text; none may be lost
    // or read back as another position.
    TDomainData d;
    for (int p = 100; p < 160; ++p)
        d.FieldList.Add(p);
    std::string text = d.FieldList.Text();
    EXPECT_GT(text.size(), 255u);
    PositionList back = PositionList::FromText(text);
    ASSERT_EQ(back.size(), 60u);
    for (int i = 0; i < 60; ++i)
        EXPECT_EQ(back.Positions()[static_cast<std::size_t>(i)], 100 + i);
}

TEST(PositionList, TextForm) {
    PositionList list;
    EXPECT_EQ(list.Text(), "");
    list.Add(3);
    list.Add(12);
    EXPECT_EQ(list.Text(), "3\r\n12\r\n");
    EXPECT_EQ(PositionList::FromText("3\n12\r\n"), list);
    // A damaged entry is skipped, never taken as another position.
    EXPECT_EQ(PositionList::FromText("3\r\n1x\r\n12\r\n").size(), 2u);
    EXPECT_TRUE(PositionList::FromText("").empty());
}

}  // namespace
}  // namespace dorvask
