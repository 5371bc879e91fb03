// NameIndexTest.cpp: the suffix parsing, counting and smallest free suffix of the name index.
#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "Items/NameIndex.h"

namespace Plastivox {
namespace {

// Stand-ins for items: the index only keys by address.
const SceneItem* Item(int i) { return reinterpret_cast<const SceneItem*>(static_cast<std::uintptr_t>(16 * (i + 1))); }

TEST(NameIndexTest, SplitSuffixTakesOnlyTheLastSuffixAsFmtWritesIt) {
    const std::vector<std::tuple<std::string, std::uint64_t, std::string>> cases{
        {"Cube (1)", 1, "Cube"},
        {"Cube (12)", 12, "Cube"},
        {"Cube (1) (2)", 2, "Cube (1)"},
        {" (1)", 1, ""},
        {"Cube  (3)", 3, "Cube "},
        {"Cube (18446744073709551615)", 18446744073709551615u, "Cube"},
        {"Cube (18446744073709551616)", 0, ""},  // beyond 64 bits
        {"Cube (0)", 0, ""},
        {"Cube (01)", 0, ""},
        {"Cube ()", 0, ""},
        {"Cube(1)", 0, ""},
        {"Cube (1) Ref", 0, ""},
        {"Cube (-1)", 0, ""},
        {"Cube (1)x", 0, ""},
        {"(1)", 0, ""},
        {"", 0, ""},
    };
    for (const auto& [name, n, base] : cases) {
        std::string found;
        EXPECT_EQ(NameIndex::SplitSuffix(name, found), n) << name;
        if (n != 0) {
            EXPECT_EQ(found, base) << name;
        }
    }
}

TEST(NameIndexTest, SmallestFreeSuffixFollowsAddsRenamesAndErasures) {
    NameIndex index;
    EXPECT_EQ(index.GetUniqueName("Cube"), "Cube");
    index.Set(Item(0), "Cube");
    EXPECT_EQ(index.GetUniqueName("Cube"), "Cube (1)");
    for (int i = 1; i <= 5; ++i) index.Set(Item(i), "Cube (" + std::to_string(i) + ")");
    EXPECT_EQ(index.GetUniqueName("Cube"), "Cube (6)");
    index.Erase(Item(4));
    index.Erase(Item(2));
    EXPECT_EQ(index.GetUniqueName("Cube"), "Cube (2)");
    index.Set(Item(2), "Cube (2)");
    EXPECT_EQ(index.GetUniqueName("Cube"), "Cube (4)");
    // A rename frees the old name and takes the new one.
    index.Set(Item(1), "Sphere");
    EXPECT_EQ(index.GetUniqueName("Cube"), "Cube (1)");
    EXPECT_EQ(index.GetUniqueName("Sphere"), "Sphere (1)");
    // Numbers taken above the cursor are skipped once the cursor gets there.
    index.Set(Item(7), "Cube (7)");
    index.Set(Item(1), "Cube (1)");
    index.Set(Item(4), "Cube (4)");
    EXPECT_EQ(index.GetUniqueName("Cube"), "Cube (6)");
    index.Set(Item(6), "Cube (6)");
    EXPECT_EQ(index.GetUniqueName("Cube"), "Cube (8)");
    index.Erase(Item(99));  // never counted: nothing happens
    EXPECT_EQ(index.Count("Cube (6)"), 1u);
}

TEST(NameIndexTest, ANameHeldTwiceStaysTakenUntilBothLetGo) {
    NameIndex index;
    index.Set(Item(0), "Cube");
    index.Set(Item(1), "Cube (1)");
    index.Set(Item(2), "Cube (1)");
    EXPECT_EQ(index.Count("Cube (1)"), 2u);
    index.Erase(Item(1));
    EXPECT_EQ(index.GetUniqueName("Cube"), "Cube (2)");
    index.Erase(Item(2));
    EXPECT_EQ(index.GetUniqueName("Cube"), "Cube (1)");
    // The suffix alone does not make the base taken.
    index.Erase(Item(0));
    index.Set(Item(3), "Cube (1)");
    EXPECT_EQ(index.GetUniqueName("Cube"), "Cube");
    index.Clear();
    EXPECT_FALSE(index.Contains(Item(3)));
    EXPECT_EQ(index.GetUniqueName("Cube (1)"), "Cube (1)");
}

}  // namespace
}  // namespace Plastivox
