// SceneRoundTripTest.cpp: random scenes of every registered class, every value kind and every
// kind of track, saved, loaded and saved again: the two files are the same bytes, and what was
// loaded equals what was saved (NaN-aware), but for what the format does not store.
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <map>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "SceneFileFixture.h"

namespace Plastivox {
namespace {

using SceneFileTest::SceneFileTest;

class RandomScene {
public:
    explicit RandomScene(std::uint32_t seed) : mRandom{seed} {}

    void Build() {
        const std::vector<std::string>& classes = ItemClassRegistry::ClassNames();
        const int count = Int(1, 10);
        std::vector<SceneItem*> items;
        // A file without a camera gets one when it is read: every scene here has one.
        items.push_back(SceneFileTest::Add("CameraItem", Name(0)));
        // Often a mesh with a stack and a morph, whose arrays then have one element per vertex.
        if (Int(0, 1) == 1) {
            SceneItem* mesh = SceneFileTest::Add("MeshItem", Name(100));
            SceneFileTest::Record(mesh, "Object").Get<File>().Path = "/Cube";
            SceneItem* stack = SceneFileTest::Add("DeformStack", Name(101), mesh);
            items.insert(items.end(), {mesh, stack, SceneFileTest::Add("VertexMorphEffect", Name(102), stack)});
        }
        for (int i = static_cast<int>(items.size()); i < count; ++i) {
            SceneItem* item = SceneFileTest::Add(classes[Index(classes.size())], Name(i));
            // A random earlier item as the parent; refusals leave it under the root.
            if (!items.empty() && Int(0, 2) != 0) Registry::Reparent(item, items[Index(items.size())]);
            items.push_back(item);
        }
        // Some meshes get vertices (a built-in cube), so that their stacks and morphs carry
        // arrays of that many elements.
        for (SceneItem* item : items)
            if (item->TypeName == "MeshItem" && Int(0, 1) == 1) SceneFileTest::Record(item, "Object").Get<File>().Path = "/Cube";
        Registry::ProcessChanges();
        for (SceneItem* item : items)
            for (Attribute& record : item->Attributes()) {
                if (record.Hidden) continue;
                std::visit([&]<typename K>(K& value) { Fill(items, record, value); }, record.Value.Variant());
                // As an edit would: the item's update sees the value, so attributes whose
                // visibility follows other values (the noise generator's) are shown as saved.
                record.MarkChanged();
                if (Int(0, 3) == 0)
                    std::visit([&]<typename K>(const K&) { AddTrack<K>(items, record); }, record.Value.Variant());
            }
    }

private:
    int Int(int low, int high) { return std::uniform_int_distribution<int>{low, high}(mRandom); }
    std::size_t Index(std::size_t size) { return static_cast<std::size_t>(Int(0, static_cast<int>(size) - 1)); }

    // Quotes, tabs, braces inside words, UTF-8 and a number that keeps the names unique.
    std::string Name(int i) {
        static const std::vector<std::string> parts{"Cube", "a\"b", "\"", "tab\there", "{x}", "caf\xc3\xa9", "\xe2\x9c\x93", " ", "(1)", "}{"};
        std::string name;
        const int n = Int(1, 3);
        for (int k = 0; k != n; ++k) name += parts[Index(parts.size())];
        return name + " #" + std::to_string(i);
    }

    float FloatValue() {
        static const std::vector<float> special{0.0f, -0.0f, std::numeric_limits<float>::infinity(),
                                                -std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN(),
                                                -std::numeric_limits<float>::quiet_NaN(), 1e-45f, 3.4028235e38f, 0.1f, 1e16f};
        if (Int(0, 2) == 0) return special[Index(special.size())];
        const float value = std::bit_cast<float>(static_cast<std::uint32_t>(mRandom()));
        return std::isnan(value) ? 1.0f : value;  // NaN payloads are not stored, only the sign
    }

    void Fill(const std::vector<SceneItem*>&, Attribute&, Boolean& value) { value.Data = Int(0, 1) == 1; }
    void Fill(const std::vector<SceneItem*>&, Attribute&, Integer& value) { value.Data = static_cast<std::int32_t>(mRandom()); }
    void Fill(const std::vector<SceneItem*>&, Attribute&, Float& value) { value.Data = FloatValue(); }
    void Fill(const std::vector<SceneItem*>&, Attribute&, ColorRgb& value) {
        value.Data = Color3{FloatValue(), FloatValue(), FloatValue()};
    }
    void Fill(const std::vector<SceneItem*>&, Attribute&, ColorRgba& value) {
        value.Data = Color4{FloatValue(), FloatValue(), FloatValue(), FloatValue()};
    }
    void Fill(const std::vector<SceneItem*>&, Attribute&, MeshProperty3& value) {
        // Arrays keep their count: the mesh decides it, and the first processing would reset
        // another one.
        for (std::size_t i = 0; i != value.Size(); ++i) value[i] = Vector3{FloatValue(), FloatValue(), FloatValue()};
    }
    void Fill(const std::vector<SceneItem*>&, Attribute& record, File& value) {
        // A mesh whose file fails to load has fewer attributes than one never loaded, which
        // would change the file: a mesh's object is left empty or a built-in shape.
        if (record.Name == "Object") return;
        value.Data.Path = "/nonexistent/" + Name(Int(0, 99)) + ".file";
    }
    void Fill(const std::vector<SceneItem*>& items, Attribute&, ItemId& value) {
        const int pick = Int(0, 3);
        value.Data = pick == 0 ? 0 : pick == 1 ? 987654321 : items[Index(items.size())]->Id;
    }
    void Fill(const std::vector<SceneItem*>&, Attribute&, Choice& value) {
        if (!value.Data.Options.empty()) value.Data.Selected = static_cast<std::int32_t>(Index(value.Data.Options.size()));
    }
    template <typename K>
    void Fill(const std::vector<SceneItem*>&, Attribute&, K&) {}

    template <typename K>
    void AddTrack(const std::vector<SceneItem*>& items, Attribute& record) {
        if constexpr (!std::is_same_v<K, MeshPropertyView3> && !std::is_same_v<K, MeshPropertyView2>) {
            CreateAnimationTrack(record);
            const auto found = AnimationTracks.find(TrackKey{*record.Owner, record.Id});
            if (found == AnimationTracks.end()) return;
            const int keys = Int(0, 4);
            for (int k = 0; k != keys; ++k) {
                K value{record.Value.template Get<K>()};
                Fill(items, record, value);
                // A key naming no item is stored without a value and read back with another one
                // (or dropped): keys always name an item here.
                if constexpr (std::is_same_v<K, ItemId>) value.Data = items[Index(items.size())]->Id;
                found->second->mKeys.emplace(Int(-50, 200), std::make_unique<Keyframe<K>>(std::move(value), Int(0, 2), Int(0, 2)));
            }
        }
    }

    std::mt19937 mRandom;
};

// Everything the file stores of an item, by item name: parent, attribute values and keys as
// comparable texts (floats by their bits, NaN by its sign, references by the target's name).
using Snapshot = std::map<std::string, std::vector<std::string>>;

std::string FloatText(float value) {
    if (std::isnan(value)) return std::signbit(value) ? "-nan" : "nan";
    return std::to_string(std::bit_cast<std::uint32_t>(value));
}

struct ValueText {
    std::string operator()(const Boolean& v) const { return v.Data ? "true" : "false"; }
    std::string operator()(const Integer& v) const { return std::to_string(v.Data); }
    std::string operator()(const Float& v) const { return FloatText(v.Data); }
    std::string operator()(const ColorRgb& v) const { return FloatText(v.Data.r) + " " + FloatText(v.Data.g) + " " + FloatText(v.Data.b); }
    std::string operator()(const ColorRgba& v) const {
        return FloatText(v.Data.r) + " " + FloatText(v.Data.g) + " " + FloatText(v.Data.b) + " " + FloatText(v.Data.a);
    }
    std::string operator()(const MeshProperty3& v) const {
        std::string text = std::to_string(v.Size()) + ":";
        for (std::size_t i = 0; i != v.Size(); ++i) text += FloatText(v[i].x) + "," + FloatText(v[i].y) + "," + FloatText(v[i].z) + ";";
        return text;
    }
    std::string operator()(const File& v) const { return v.Data.Path; }
    std::string operator()(const ItemId& v) const {
        const SceneItem* target = Registry::FindSceneItem(v.Data);
        return target ? target->Name : "(none)";
    }
    std::string operator()(const Choice& v) const { return std::to_string(v.Data.Selected); }
    template <typename K>
    std::string operator()(const K&) const { return "(not stored)"; }
};

Snapshot Take() {
    Snapshot snapshot;
    Registry::ForEachItem([&](SceneItem* item, std::size_t&, bool&) {
        std::vector<std::string>& lines = snapshot[item->Name];
        const SceneItem* parent = AbstractItem::SceneItemOf(item->Parent());
        lines.push_back("parent " + (parent ? parent->Name : std::string{}));
        for (const Attribute& record : item->Attributes()) {
            if (record.Hidden) continue;
            lines.push_back(record.Name + " = " + std::visit(ValueText{}, record.Value.Variant()));
            const auto found = AnimationTracks.find(TrackKey{item->Id, record.Id});
            if (found == AnimationTracks.end()) continue;
            lines.push_back(record.Name + " track");
            for (const auto& [frame, key] : found->second->mKeys) {
                std::string value = "(no value)";
                std::visit([&]<typename K>(const K&) {
                    if constexpr (!std::is_same_v<K, MeshPropertyView3> && !std::is_same_v<K, MeshPropertyView2>) {
                        const auto* typed = dynamic_cast<const Keyframe<K>*>(key.get());
                        if (typed && typed->mValue) value = ValueText{}(*typed->mValue);
                    }
                }, record.Value.Variant());
                // A key naming no item is stored without its value; it reads back as the
                // previous key's, so only keys that name an item are compared.
                if (value == "(none)") value = "(dropped reference)";
                lines.push_back(fmt::format("  {} {} {} {}", frame, key->mEaseIn, key->mEaseOut, value));
            }
        }
        return true;
    });
    return snapshot;
}

TEST_F(SceneFileTest, RandomScenesRoundTrip) {
    std::uint32_t first = 1;
    if (const char* seed = std::getenv("PLASTIVOX_SCENE_SEED")) first = static_cast<std::uint32_t>(std::strtoul(seed, nullptr, 10));
    const std::uint32_t count = std::getenv("PLASTIVOX_SCENE_SEED") ? 1 : 40;
    int morphs = 0;  // filled per-vertex arrays seen
    for (std::uint32_t seed = first; seed != first + count; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed) + " (rerun with PLASTIVOX_SCENE_SEED=" + std::to_string(seed) + ")");
        SetUp();
        RandomScene{seed}.Build();
        Registry::ProcessChanges();
        const Snapshot saved = Take();
        for (const auto& [name, lines] : saved)
            for (const std::string& line : lines)
                if (line.starts_with("Morph = 24:")) ++morphs;
        const std::string file = Save();
        ASSERT_EQ(Load(file), "");
        Registry::ProcessChanges();
        const std::string again = Save();
        EXPECT_EQ(again, file);
        Snapshot loaded = Take();
        // The losses of the format: an ItemId without a target reads back as no reference, and a
        // key whose reference is gone is not compared.
        Snapshot expected = saved;
        for (auto& [name, lines] : loaded)
            for (std::string& line : lines)
                if (line.ends_with(" (none)") || line.ends_with("(dropped reference)")) line = "(lost)";
        for (auto& [name, lines] : expected)
            for (std::string& line : lines)
                if (line.ends_with(" (none)") || line.ends_with("(dropped reference)")) line = "(lost)";
        EXPECT_EQ(loaded, expected);
        if (HasFailure()) return;
    }
    if (count > 1) {
        EXPECT_GT(morphs, 0);
    }
}

}  // namespace
}  // namespace Plastivox
