// SceneFileFixture.h: a fresh scene with the item classes registered, and helpers that save the
// scene to text, load text and build items by class name.
#pragma once

#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Animation/AnimationPlayerController.h"
#include "Animation/AnimationTrack.h"
#include "Animation/AnimationTracks.h"
#include "Items/AttributeKey.h"
#include "Items/Registry.h"
#include "Items/Scene.h"
#include "Items/SceneItem.h"
#include "Items/SceneModelFixture.h"
#include "SceneFile/ItemClassRegistry.h"
#include "SceneFile/LoadScene.h"
#include "SceneFile/RegisterItemClasses.h"
#include "SceneFile/WriteScene.h"

namespace Plastivox::SceneFileTest {

class SceneFileTest : public SceneTest::SceneModelTest {
public:
    void SetUp() override {
        SceneModelTest::SetUp();
        RegisterItemClasses();
        GetAnimationPlayerController().SetFrameChanged(false);
    }

    // The current scene as a file.
    static std::string Save(std::vector<std::string>* warnings = nullptr) {
        std::ostringstream stream;
        const std::string error = WriteScene(stream, warnings);
        EXPECT_EQ(error, "");
        return stream.str();
    }

    // Loads text named "x.plasto"; the error text, empty on success.
    std::string Load(const std::string& text) {
        Warnings.clear();
        return LoadSceneFromMemory(text, "x.plasto", &Warnings);
    }

    // Built by the class's factory and registered under the root (or parent), keeping the name.
    static SceneItem* Add(const std::string& className, const std::string& name, SceneItem* parent = nullptr) {
        const ItemFactory* factory = ItemClassRegistry::Find(className);
        EXPECT_NE(factory, nullptr) << className;
        if (!factory) return nullptr;
        SceneItem* item = (*factory)(Registry::SceneRoot, name);
        Registry::AddItem(item, true);
        if (parent) Registry::Reparent(item, parent);
        return item;
    }

    static Attribute& Record(SceneItem* item, const std::string& attribute) {
        return item->Attributes().Get(AttributeKeyHash(attribute));
    }

    template <ValueKind K>
    static AnimationTrack<K>* Track(SceneItem* item, const std::string& attribute) {
        const auto found = AnimationTracks.find(TrackKey{item->Id, AttributeKeyHash(attribute)});
        return found == AnimationTracks.end() ? nullptr : dynamic_cast<AnimationTrack<K>*>(found->second.get());
    }

    template <ValueKind K>
    static AnimationTrack<K>& MakeTrack(SceneItem* item, const std::string& attribute) {
        Attribute& record = Record(item, attribute);
        CreateAnimationTrack(record);
        AnimationTrack<K>* track = Track<K>(item, attribute);
        EXPECT_NE(track, nullptr);
        return *track;
    }

    template <ValueKind K>
    static void AddKey(AnimationTrack<K>& track, int frame, K value, int easeIn = 0, int easeOut = 0) {
        track.mKeys.emplace(frame, std::make_unique<Keyframe<K>>(std::move(value), easeIn, easeOut));
    }

    // Names of the root's descendants in pre-order with their parents' names ("" for the root).
    static std::vector<std::pair<std::string, std::string>> Hierarchy() {
        std::vector<std::pair<std::string, std::string>> result;
        Registry::ForEachItem([&](SceneItem* item, std::size_t&, bool&) {
            const SceneItem* parent = AbstractItem::SceneItemOf(item->Parent());
            result.emplace_back(item->Name, parent ? parent->Name : "");
            return true;
        });
        return result;
    }

    std::vector<std::string> Warnings;
};

}  // namespace Plastivox::SceneFileTest
