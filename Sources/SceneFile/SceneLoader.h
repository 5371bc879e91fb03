// SceneLoader.h: SceneLoader, one load of a scene file: the whole file read and checked and its
// items built first, the current scene replaced only then.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "Animation/AbstractKeyframe.h"
#include "Items/Attribute.h"
#include "Items/AttributeValue.h"
#include "SceneFile/SceneReader.h"

namespace Plastivox {

class Scene;
class SceneItem;

// Phase one reads the whole file: header, entries, every class looked up, every item built
// through its factory under a new root that is not installed, every value and key decoded into
// a staging list. Nothing of the current scene changes in it; an error or exception ends the
// load there and discards what was built. Phase two replaces the scene with the new root,
// registers the items, runs the resource set-up, writes the staged values and keys, and raises
// the frame-changed and scene-changed flags.
//
// A file without a SceneItems block edits the items of the current scene by name: phase one then
// only reads, and phase two writes the values as edits (changed flags, queued items).
class SceneLoader {
public:
    SceneLoader(std::string text, std::string fileName);
    SceneLoader(const SceneLoader&) = delete;
    SceneLoader& operator=(const SceneLoader&) = delete;
    // Destroys the items built for a load that did not complete.
    ~SceneLoader();

    // Empty on success; else "<file>:<line>: <reason>".
    std::string Load();
    const std::vector<std::string>& Warnings() const { return mWarnings; }

private:
    struct StagedValue {
        AttributeHandle Record;
        AttributeValue Value;
        // For an ItemId value: the item it names.
        std::uint64_t Target = 0;
    };
    struct StagedTrack {
        AttributeHandle Record;
        SceneItem* Item = nullptr;
        std::uint32_t Line = 0;
        std::vector<std::pair<int, std::unique_ptr<AbstractKeyframe>>> Keys;
        void (*Apply)(SceneLoader& loader, StagedTrack& staged, Attribute& record) = nullptr;
    };
    struct StagedParent {
        SceneItem* Item = nullptr;
        SceneItem* Parent = nullptr;
    };

    void mRead();
    void mReadSceneItems();
    void mReadItemProperties();
    void mReadItemAttributes(SceneItem* item);
    template <typename K>
    void mReadAttribute(SceneItem* item, Attribute& record);
    template <typename K>
    std::optional<K> mReadValue(SceneItem* item, Attribute& record, bool forKey);
    template <typename K>
    void mReadTrack(SceneItem* item, Attribute& record);
    template <typename K>
    static void mApplyTrack(SceneLoader& loader, StagedTrack& staged, Attribute& record);
    void mAddDefaultCamera();
    void mReparentPrepared(SceneItem* item, SceneItem* parent);
    SceneItem* mFindItem(const std::string& name) const;

    void mInstall();
    void mDiscardPrepared();

    [[noreturn]] void mFail(std::uint32_t line, std::string_view reason) const;
    void mWarn(std::uint32_t line, std::string_view text);

    std::string mFileName;
    SceneReader mReader;
    std::vector<std::string> mWarnings;

    // Phase one's results.
    Scene* mPrepared = nullptr;                        // the new root, owned until installed
    std::vector<SceneItem*> mItems;                    // built items, in file order
    SceneItem* mDefaultCamera = nullptr;
    std::unordered_map<std::string, SceneItem*> mByName;  // first built item of each name
    std::vector<StagedParent> mParents;
    std::vector<StagedValue> mValues;
    std::vector<StagedTrack> mTracks;
};

}  // namespace Plastivox
