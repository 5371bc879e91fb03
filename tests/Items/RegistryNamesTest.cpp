// RegistryNamesTest.cpp: unique names kept through adds, renames, deletions and new scenes, and
// checked against a walk of the whole scene.
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "SceneModelFixture.h"

namespace Plastivox {
namespace {

using SceneTest::TestItem;

class RegistryNamesTest : public SceneTest::SceneModelTest {
protected:
    TestItem* Kept(const std::string& name, SceneItem* parent = nullptr) {
        auto* item = new TestItem(Root(), name, &UpdateLog);
        Registry::AddItem(item, true);
        if (parent) Registry::Reparent(item, parent);
        return item;
    }

    static void Delete(SceneItem* item) {
        Registry::PendingDelete.insert(item->Id);
        Registry::DeleteItems();
    }

    // The first of name, name (1), name (2), ... that no item met by a walk of the scene has.
    static std::string WalkedUniqueName(const std::string& name) {
        std::vector<std::string> names;
        Registry::ForEachItem([&](SceneItem* item, std::size_t&, bool&) {
            names.push_back(item->Name);
            return true;
        });
        const auto taken = [&](const std::string& candidate) {
            for (const std::string& other : names)
                if (other == candidate) return true;
            return false;
        };
        if (!taken(name)) return name;
        for (std::size_t n = 1;; ++n)
            if (const std::string candidate = fmt::format("{} ({})", name, n); !taken(candidate)) return candidate;
    }
};

TEST_F(RegistryNamesTest, DeletionLeavesGapsThatAreFilledSmallestFirst) {
    std::vector<TestItem*> cubes;
    for (int i = 0; i != 5; ++i) cubes.push_back(AddItem("Cube"));
    EXPECT_EQ(cubes[4]->Name, "Cube (5)");
    Delete(cubes[3]);
    Delete(cubes[1]);
    EXPECT_EQ(AddItem("Cube")->Name, "Cube (2)");
    EXPECT_EQ(AddItem("Cube")->Name, "Cube (4)");
    EXPECT_EQ(AddItem("Cube")->Name, "Cube (6)");
}

TEST_F(RegistryNamesTest, NamesThatEndInASuffixHaveTheirOwnSuffixes) {
    AddItem("Cube");                                       // Cube (1)
    EXPECT_EQ(AddItem("Cube (1)")->Name, "Cube (1) (1)");  // asks for Cube (1), which is taken
    EXPECT_EQ(AddItem("Cube (1)")->Name, "Cube (1) (2)");
    // Cube (1) (n) are not suffixes of Cube, and Cube (1) Ref is no suffix at all.
    EXPECT_EQ(AddItem("Cube (1) Ref")->Name, "Cube (1) Ref (1)");
    Kept("Cube (1) Ref");
    EXPECT_EQ(AddItem("Cube")->Name, "Cube (2)");
    EXPECT_EQ(AddItem("Cube (1) Ref")->Name, "Cube (1) Ref (2)");
    EXPECT_EQ(Registry::GetUniqueName("Cube (1) (1)"), "Cube (1) (1) (1)");
    EXPECT_EQ(Registry::GetUniqueName("Cube (1) (3)"), "Cube (1) (3)");
}

TEST_F(RegistryNamesTest, KeptNamesFromAFileCountLikeAnyOther) {
    // A file may hold any names, duplicates and suffixes beyond the next free one included.
    TestItem* parent = Kept("Cube");
    Kept("Cube (3)", parent);
    TestItem* first = Kept("Cube (1)");
    TestItem* second = Kept("Cube (1)");
    EXPECT_EQ(AddItem("Cube")->Name, "Cube (2)");
    EXPECT_EQ(AddItem("Cube")->Name, "Cube (4)");
    Delete(first);
    EXPECT_EQ(Registry::GetUniqueName("Cube"), "Cube (5)");  // the other Cube (1) still holds it
    Delete(second);
    EXPECT_EQ(Registry::GetUniqueName("Cube"), "Cube (1)");
}

TEST_F(RegistryNamesTest, AnItemGoingWithItsParentFreesItsName) {
    TestItem* parent = AddItem("Parent");
    TestItem* child = AddItem("Cube", parent);
    child->AcceptsParent = [](AbstractItem*, AbstractItem*) { return false; };
    EXPECT_EQ(Registry::GetUniqueName("Cube (1)"), "Cube (1) (1)");
    Delete(parent);
    EXPECT_EQ(Registry::GetUniqueName("Cube (1)"), "Cube (1)");
    EXPECT_EQ(Registry::GetUniqueName("Parent (1)"), "Parent (1)");
    // Destroyed without the registry's deletion, too.
    TestItem* loose = AddItem("Loose");
    delete loose;
    EXPECT_EQ(Registry::GetUniqueName("Loose (1)"), "Loose (1)");
}

TEST_F(RegistryNamesTest, RenamesAndRepeatedAddsMoveTheName) {
    TestItem* cube = AddItem("Cube");
    Registry::Rename(cube, "Sphere");
    EXPECT_EQ(cube->Name, "Sphere");
    EXPECT_EQ(Registry::GetUniqueName("Cube (1)"), "Cube (1)");
    EXPECT_EQ(Registry::GetUniqueName("Sphere"), "Sphere (1)");
    // A name written directly is picked up when the item is added again.
    cube->Name = "Cone";
    Registry::AddItem(cube, true);
    EXPECT_EQ(Registry::GetUniqueName("Sphere"), "Sphere");
    EXPECT_EQ(Registry::GetUniqueName("Cone"), "Cone (1)");
    Registry::AddItem(cube, false);
    EXPECT_EQ(cube->Name, "Cone (1)");
    EXPECT_EQ(Registry::GetUniqueName("Cone"), "Cone");
}

TEST_F(RegistryNamesTest, AUniqueNameIsChosenAfterCleaning) {
    // "Box\nLid" is stored as "Box Lid": cleaned only after its suffix was chosen, it would
    // collide with the item already named so.
    Kept("Box Lid");
    TestItem* other = Kept("Other");
    Registry::Rename(other, Registry::GetUniqueName("Box\nLid"));
    EXPECT_EQ(other->Name, "Box Lid (1)");
}

TEST_F(RegistryNamesTest, ANewSceneForgetsEveryName) {
    AddItem("Cube");
    Kept("Cube");
    Registry::NewScene("Next");
    EXPECT_EQ(Registry::GetUniqueName("Cube"), "Cube");
    EXPECT_EQ(Registry::GetUniqueName("Cube (1)"), "Cube (1)");
    EXPECT_EQ(AddItem("Cube")->Name, "Cube (1)");
}

// Items are constructed under the root and registered right away; one that is not registered
// yet is not counted (it gets its own unique name when it is added).
TEST_F(RegistryNamesTest, OnlyRegisteredItemsAndTheItemBeingAddedCount) {
    auto* pending = new TestItem(Root(), "Cube");
    EXPECT_EQ(Registry::GetUniqueName("Cube"), "Cube");
    Registry::AddItem(pending, false);
    EXPECT_EQ(pending->Name, "Cube (1)");
}

// A long run of adds (kept or not), renames and deletions with names that collide in every way
// gives at every step the name a walk of the whole scene gives.
TEST_F(RegistryNamesTest, AgreesWithAWalkOfTheScene) {
    const std::vector<std::string> names{"Cube", "Cube (1)", "Cube (2)", "Cube (1) (1)", "Cube (1) Ref", "Cube (0)", ""};
    std::mt19937 random{7};
    std::vector<TestItem*> items;
    for (int step = 0; step != 600; ++step) {
        const std::string& name = names[random() % names.size()];
        const unsigned action = random() % 10;
        if (action < 5 || items.empty()) {
            const bool keep = action == 0;
            auto* item = new TestItem(Root(), name, &UpdateLog);
            std::string walked;
            if (!keep) walked = WalkedUniqueName(name);  // the new item is already in the scene
            Registry::AddItem(item, keep);
            if (!keep) {
                ASSERT_EQ(item->Name, walked) << step;
            }
            SceneItem* parent = items.empty() ? nullptr : items[random() % items.size()];
            if (parent && random() % 2) Registry::Reparent(item, parent);
            items.push_back(item);
        } else if (action < 7) {
            Registry::Rename(items[random() % items.size()], name);
        } else {
            const std::size_t at = random() % items.size();
            Delete(items[at]);  // children move up to the parent
            items.erase(items.begin() + static_cast<std::ptrdiff_t>(at));
        }
        ASSERT_EQ(Registry::GetUniqueName(name), WalkedUniqueName(name)) << step;
    }
}

}  // namespace
}  // namespace Plastivox
