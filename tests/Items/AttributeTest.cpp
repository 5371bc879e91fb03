// AttributeTest.cpp: attribute records, their value kinds, metadata, the attribute map and the
// handles that outlive records.
#include <string>
#include <type_traits>
#include <vector>

#include <gtest/gtest.h>

#include "Items/Attribute.h"
#include "Items/AttributeMap.h"
#include "Items/Registry.h"
#include "SceneModelFixture.h"

namespace Plastivox {
namespace {

// A copied view would be a second reference to memory it does not own, while MeshProperty3 holds
// its own array and can be copied. Attribute values that hold views get special copy rules, tested
// further down.
static_assert(!std::is_copy_constructible_v<MeshPropertyView3>);
static_assert(std::is_copy_constructible_v<MeshProperty3>);
static_assert(!std::is_copy_constructible_v<Attribute>);

constexpr AttributeKey kA{"A"};
constexpr AttributeKey kB{"B"};
constexpr AttributeKey kC{"C"};

// Lists the names in the map's iteration order, so that one comparison checks both the content and
// the order.
std::vector<std::string> Names(const AttributeMap& map) {
    std::vector<std::string> names;
    for (const Attribute& record : map) names.push_back(record.Name);
    return names;
}

TEST(AttributeTest, KindIndicesFollowTheFixedOrder) {
    // The indices are spelled out as literals so that a kind inserted in the middle, which would
    // shift the ones after it, fails here.
    EXPECT_EQ(KindIndexOf<Boolean>(), 0u);
    EXPECT_EQ(KindIndexOf<Integer>(), 1u);
    EXPECT_EQ(KindIndexOf<Float>(), 2u);
    EXPECT_EQ(KindIndexOf<ColorRgb>(), 3u);
    EXPECT_EQ(KindIndexOf<ColorRgba>(), 4u);
    EXPECT_EQ(KindIndexOf<MeshPropertyView3>(), 5u);
    EXPECT_EQ(KindIndexOf<MeshProperty3>(), 6u);
    EXPECT_EQ(KindIndexOf<MeshPropertyView2>(), 7u);
    EXPECT_EQ(KindIndexOf<MeshProperty2>(), 8u);
    EXPECT_EQ(KindIndexOf<File>(), 9u);
    EXPECT_EQ(KindIndexOf<ItemId>(), 10u);
    EXPECT_EQ(KindIndexOf<Choice>(), 11u);
    EXPECT_TRUE(Float{}.IsScalar());
    EXPECT_TRUE(Choice{}.IsScalar());
    EXPECT_FALSE(MeshProperty3{}.IsScalar());
    EXPECT_FALSE(MeshPropertyView2{}.IsScalar());
}

TEST(AttributeTest, NewRecordCopiesItsDefaultAndStartsChanged) {
    Attribute record(Float{2.5f});
    EXPECT_EQ(record.Id, 0u);
    EXPECT_EQ(record.Owner, nullptr);
    EXPECT_TRUE(record.Changed);
    EXPECT_FALSE(record.Hidden);
    EXPECT_EQ(record.Default.Get<Float>().Data, 2.5f);

    MeshProperty3 property{3};
    property[1] = Vector3{1, 2, 3};
    // The default has to be a deep copy. If it shared the array, editing the value would alter the
    // default as well, and a reset would have nothing to go back to.
    Attribute deep(std::move(property));
    auto& value = deep.Get<MeshProperty3>();
    auto& byDefault = deep.Default.Get<MeshProperty3>().Data;
    ASSERT_EQ(byDefault.Size(), 3u);
    EXPECT_NE(byDefault.Data(), value.Data());  // an array of its own
    EXPECT_EQ(byDefault[1], Vector3(1, 2, 3));

    std::vector<Vector3> kernel(4, Vector3{7.0f});
    Attribute view(MeshPropertyView3{kernel.data(), kernel.size()});
    EXPECT_EQ(view.Get<MeshPropertyView3>().size(), 4u);
    EXPECT_TRUE(view.Default.Get<MeshPropertyView3>().Data.empty());  // a view's default is empty
}

TEST(AttributeTest, MapKeepsInsertionOrderAndTheFirstRecordOfAnId) {
    // The map hands out the address of this variable as each record's Owner, so it is declared
    // before the map and outlives it.
    const std::uint64_t owner = 42;
    AttributeMap map{&owner};
    map.Add(kA, Attribute(Float{1.0f})).SetMeta("units", 3);
    map.Add(kB, Attribute(Integer{2}));
    map.Add(kC, Attribute(Boolean{true}));
    EXPECT_EQ(Names(map), (std::vector<std::string>{"A", "B", "C"}));

    // The same id again: the stored record stays, only id, name and owner are rewritten.
    Attribute& again = map.Add(kA, "A", Attribute(Float{9.0f}));
    // The new value 9 is discarded and the "units" metadata is still there, so this is the first
    // record and not a replacement.
    EXPECT_EQ(again.Get<Float>(), 1.0f);
    ASSERT_NE(again.GetMeta<int>("units"), nullptr);
    EXPECT_EQ(map.Size(), 3u);
    EXPECT_EQ(again.Owner, &owner);
    EXPECT_EQ(again.Id, kA.Id);

    // An id that was removed counts as new when it is added again, so A moves from the front to
    // the end.
    map.Remove(kA);
    map.Add(kA, Attribute(Float{3.0f}));
    EXPECT_EQ(Names(map), (std::vector<std::string>{"B", "C", "A"}));
    EXPECT_THROW(map.Get(AttributeKey{"Missing"}), std::out_of_range);
    EXPECT_EQ(map.Find(AttributeKey{"Missing"}), nullptr);
}

TEST(AttributeTest, RecordsKeepTheirAddressWhateverTheMapDoes) {
    const std::uint64_t owner = 1;
    AttributeMap map{&owner};
    map.Add(kA, Attribute(Float{1.0f}));
    Attribute* b = &map.Add(kB, Attribute(Float{2.0f}));
    Attribute* c = &map.Add(kC, Attribute(Float{3.0f}));
    map.Remove(kA);  // the ordered map shifts its values here
    map.Add(AttributeKey{"Extra"}, Attribute(Float{0.0f}));
    // Enough further records to make growing storage move its elements, after which the pointers
    // taken above must still be valid. The string behind each key lasts for one turn of the loop,
    // and the name is passed separately.
    for (int i = 0; i != 64; ++i) {
        const std::string name = "N" + std::to_string(i);
        map.Add(AttributeKey{name.c_str()}, name, Attribute(Integer{i}));
    }
    EXPECT_EQ(&map.Get(kB), b);
    EXPECT_EQ(&map.Get(kC), c);
    EXPECT_EQ(b->Get<Float>(), 2.0f);
}

TEST(AttributeTest, MetadataIsReplacedAndTyped) {
    Attribute record(Float{0.0f});
    // The second "min" replaces the first although its type differs, Float after float, which
    // leaves two entries and not three.
    record.SetMeta("min", 0.5f).SetMeta("min", Float{0.25f}).SetMeta("separator", true);
    EXPECT_EQ(record.Meta.size(), 2u);
    ASSERT_NE(record.GetMeta<Float>("min"), nullptr);
    EXPECT_EQ(record.GetMeta<Float>("min")->Data, 0.25f);
    EXPECT_EQ(*record.GetMeta<bool>("separator"), true);
    EXPECT_EQ(record.GetMeta<bool>("disabled"), nullptr);
    // The threadsafe style runs the test binary again for the child process instead of continuing
    // from a bare fork, which is unreliable once other threads exist.
    GTEST_FLAG_SET(death_test_style, "threadsafe");  // worker threads of earlier tests exist
    // A missing name gives null, but asking for a present name with the wrong type ends the
    // program, so the two cases cannot be confused.
    EXPECT_DEATH(record.GetMeta<int>("min"), "holds another type");
}

TEST(AttributeTest, CopiesOfViewsLeaveTheDestinationAsItWas) {
    std::vector<Vector3> first(2), second(5);
    AttributeValue destination{MeshPropertyView3{first.data(), first.size()}};
    const AttributeValue source{MeshPropertyView3{second.data(), second.size()}};
    // Assigning from a view does nothing, and copy construction gives an empty view. A view's
    // default is empty, so an assignment that did copy would cut the record off from its data on a
    // reset.
    destination = source;
    EXPECT_EQ(destination.Get<MeshPropertyView3>().Data.data(), first.data());
    const AttributeValue copy{source};
    EXPECT_TRUE(copy.Get<MeshPropertyView3>().Data.empty());
}

// The change queue is static state of Registry. Tests that check it call ProcessChanges after
// their setup, which clears the flags and queue entries that adding an item leaves behind.
class AttributeWriteTest : public SceneTest::SceneModelTest {};

TEST_F(AttributeWriteTest, SetValueOfTheRightKindFlagsAndQueuesTheOwnerOnce) {
    SceneTest::TestItem* item = AddItem("Item");
    Registry::ProcessChanges();
    Attribute& x = item->Get(SceneItem::PositionXKey);
    ASSERT_FALSE(x.Changed);
    x.SetValue(Float{5.0f});
    EXPECT_EQ(x.Get<Float>(), 5.0f);
    EXPECT_TRUE(x.Changed);
    EXPECT_EQ(Registry::ChangeQueue.size(), 1u);
    EXPECT_TRUE(Registry::ChangeQueue.contains(item->Id));
    // Set flags the record again, but the queue holds item ids without duplicates, so its size
    // stays 1.
    x.Set<Float>(6.0f);
    EXPECT_EQ(Registry::ChangeQueue.size(), 1u);
}

TEST_F(AttributeWriteTest, SetValueTakesAnInterpolatedMeshProperty) {
    SceneTest::TestItem* item = AddItem("Item");
    Attribute& uv = item->Attributes().Add(AttributeKey{"UV"}, Attribute(MeshProperty2{3}));
    Registry::ProcessChanges();
    MeshProperty2 a{3}, b{3};
    b[2] = Vector2{4.0f};
    // Blends halfway between the two arrays: element 2 goes from 0 to 4, so the stored result is
    // 2.
    uv.SetValue(a + (b - a) * 0.5f);
    EXPECT_EQ(uv.Get<MeshProperty2>()[2], Vector2{2.0f});
    EXPECT_TRUE(uv.Changed);
    EXPECT_TRUE(Registry::ChangeQueue.contains(item->Id));
}

TEST_F(AttributeWriteTest, SetValueOfAnotherKindChangesNothing) {
    SceneTest::TestItem* item = AddItem("Item");
    Registry::ProcessChanges();
    Attribute& x = item->Get(SceneItem::PositionXKey);
    // There is no conversion between kinds: Integer 5 does not become Float 5. A mismatch is
    // ignored without an error, and the record is neither flagged nor queued.
    x.SetValue(Integer{5});
    x.SetValue(MeshProperty3{10});
    EXPECT_EQ(x.Get<Float>(), 0.0f);
    EXPECT_FALSE(x.Changed);
    EXPECT_TRUE(Registry::ChangeQueue.empty());
}

TEST_F(AttributeWriteTest, ResetOfAViewKeepsTheViewAndStillFlags) {
    SceneTest::TestItem* item = AddItem("Item");
    std::vector<Vector3> kernel(3);
    Attribute& view = item->Attributes().Add(AttributeKey{"Points"}, Attribute(MeshPropertyView3{kernel.data(), 3}));
    Registry::ProcessChanges();
    // The editor's "Reset": copy the default, then flag and queue.
    view.Value = view.Default;
    // The assignment above leaves the view as it was, so the flag and the queue entry come from
    // this call alone. Marking does not look at whether the value differs.
    view.MarkChanged();
    EXPECT_EQ(view.Get<MeshPropertyView3>().data(), kernel.data());
    EXPECT_TRUE(view.Changed);
    EXPECT_TRUE(Registry::ChangeQueue.contains(item->Id));
}

TEST_F(AttributeWriteTest, HandlesDieWithTheirRecordEvenWhenTheAddressIsReused) {
    SceneTest::TestItem* item = AddItem("Item");
    const AttributeKey key{"Morph"};
    Attribute* first = &item->Attributes().Add(key, Attribute(Float{1.0f}));
    const AttributeHandle handle{first};
    EXPECT_EQ(handle.Get(), first);
    item->Attributes().Remove(key);
    EXPECT_EQ(handle.Get(), nullptr);
    // With the same key, and possibly the same address, neither is enough to tell the new record
    // from the old one. The handle has to follow the life of the record it was made from.
    item->Attributes().Add(key, Attribute(Float{2.0f}));  // may well land at the same address
    EXPECT_EQ(handle.Get(), nullptr);
    const AttributeHandle unstored{nullptr};
    EXPECT_FALSE(unstored.IsAlive());
}

TEST_F(AttributeWriteTest, SameNameSameIdAcrossItems) {
    SceneTest::TestItem* a = AddItem("A");
    SceneTest::TestItem* b = AddItem("B");
    const AttributeKey influence{"Influence"};
    a->Attributes().Add(influence, Attribute(Float{1.0f}));
    b->Attributes().Add(influence, Attribute(Float{0.5f}));
    // The id depends on the name alone and not on the item, which allows one key to look up the
    // matching attribute on different items.
    EXPECT_EQ(a->Attributes().Get(influence).Id, b->Attributes().Get(influence).Id);
    EXPECT_EQ(a->Attributes().Get(influence).Id, 0x5c5423ad95389a2full);
}

}  // namespace
}  // namespace Plastivox
