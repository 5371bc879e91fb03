/*
 * Turns the text of a scene file into items, values and animation keys, and moves them into the
 * registry in one late step. Load runs mRead, which fills the staging lists, then mInstall, which
 * applies them. mPrepared carries the mode: when set, names resolve among the newly built items;
 * when null, they resolve in the registry and the items there are edited. The kind of a value
 * comes from the attribute that is to receive it, not from the file, so the readers are templates
 * chosen by visiting that attribute. Fatal errors travel as exceptions, tolerated ones as
 * warnings.
 */
#include "SceneFile/SceneLoader.h"

#include <new>
#include <set>
#include <stdexcept>
#include <type_traits>
#include <variant>

#include <fmt/format.h>

#include "Animation/AnimationPlayerController.h"
#include "Animation/AnimationTrack.h"
#include "Animation/AnimationTracks.h"
#include "Animation/FrameDependentItems.h"
#include "Animation/Keyframe.h"
#include "Items/AttributeKey.h"
#include "Items/Registry.h"
#include "Items/Scene.h"
#include "Items/SceneItem.h"
#include "Items/Undo.h"
#include "SceneFile/ItemClassRegistry.h"
#include "SceneFile/LoadScene.h"
#include "SceneFile/MeshVectorCodec.h"

namespace Plastivox {

namespace {

// A failure of phase one, with the line it was found on.
struct LoadError : std::runtime_error {
    // The base class holds the bare reason; Load puts the file name and the line in front of it.
    LoadError(std::uint32_t line, const std::string& text) : std::runtime_error{text}, Line{line} {}
    std::uint32_t Line;
};

template <typename K>
constexpr bool IsView = std::is_same_v<K, MeshPropertyView3> || std::is_same_v<K, MeshPropertyView2>;

template <typename K>
constexpr bool IsMeshProperty = std::is_same_v<K, MeshProperty3> || std::is_same_v<K, MeshProperty2>;

// The kinds whose key takes the previous key's value when its own value line is missing.
template <typename K>
constexpr bool KeepsPreviousValue =
    std::is_same_v<K, Boolean> || std::is_same_v<K, Integer> || std::is_same_v<K, Float> || std::is_same_v<K, ItemId>;

}  // namespace

SceneLoader::SceneLoader(std::string text, std::string fileName) : mFileName{std::move(fileName)}, mReader{std::move(text)} {}

SceneLoader::~SceneLoader() { mDiscardPrepared(); }

void SceneLoader::mFail(std::uint32_t line, std::string_view reason) const { throw LoadError{line, std::string{reason}}; }

void SceneLoader::mWarn(std::uint32_t line, std::string_view text) {
    mWarnings.push_back(fmt::format("{}:{}: {}", mFileName, line, text));
}

// The ids are erased first because they are read from the items, which go with the root. Only the
// root is deleted; deleting the entries of mItems as well would destroy them twice. With mPrepared
// null nothing happens, so the destructor may follow an error path that already called this, or an
// install that took the root.
void SceneLoader::mDiscardPrepared() {
    if (!mPrepared) return;
    // Constructors may have noted their items (a ripple effect is frame-dependent).
    for (SceneItem* item : mItems) FrameDependentItems.erase(item->Id);
    if (mDefaultCamera) FrameDependentItems.erase(mDefaultCamera->Id);
    delete mPrepared;
    mPrepared = nullptr;
    mItems.clear();
    mDefaultCamera = nullptr;
}

// LoadError and bad_alloc both derive from std::exception, so their handlers must stand before the
// general one.
std::string SceneLoader::Load() {
    try {
        mRead();
    } catch (const LoadError& error) {
        mDiscardPrepared();
        return fmt::format("{}:{}: {}", mFileName, error.Line, error.what());
    } catch (const std::bad_alloc&) {
        // These exceptions carry no line, so the message gives the place the reader had reached.
        const std::uint32_t line = mReader.Line();
        mDiscardPrepared();
        return fmt::format("{}:{}: Not enough memory to read the scene", mFileName, line);
    } catch (const std::exception& exception) {
        const std::uint32_t line = mReader.Line();
        mDiscardPrepared();
        return fmt::format("{}:{}: {}", mFileName, line, exception.what());
    }
    // The reader is done by now, so messages from here name only the file. Nothing is discarded
    // either, since mInstall takes the root out of mPrepared before it does anything else with it.
    try {
        mInstall();
    } catch (const std::bad_alloc&) {
        return fmt::format("{}: Not enough memory to set up the loaded scene", mFileName);
    } catch (const std::exception& exception) {
        return fmt::format("{}: {}", mFileName, exception.what());
    }
    return {};
}

// --- Phase one ---------------------------------------------------------------------------------

void SceneLoader::mRead() {
    // Peeking does not consume the token. A file with no token at all fails just like one with a
    // wrong first word.
    const std::optional<std::string_view> first = mReader.PeekToken();
    if (!first || *first != "PlastivoxScene") mFail(1, "Not a scene file: it does not start with PlastivoxScene");
    // The version that follows is not interpreted; the searches below pass over it.
    if (mReader.FindBlock("SceneItems")) mReadSceneItems();
    // Parents and ItemId values are resolved by name, so all items have to be built before this.
    // An item can therefore refer to one that stands later in the file.
    if (mReader.FindBlock("ItemProperties")) mReadItemProperties();
}

void SceneLoader::mReadSceneItems() {
    // Created as soon as the block is found, so even an empty SceneItems block replaces the
    // current scene.
    mPrepared = new Scene(mFileName);
    while (mReader.FindBlock("Item")) {
        const std::uint32_t line = mReader.Line();
        // At the end of the text the peek gives nullopt, which compares unequal and fails here
        // too.
        if (mReader.PeekToken() != std::optional<std::string_view>{"Type"})
            mFail(line, "Item type needs to be first data member when reading an item!");
        const std::optional<std::string> type = mReader.ReadString("Type");
        std::optional<std::string> name;
        // The name is read only when it directly follows the type. An entry without one of the two
        // builds no item and is passed over without a warning.
        if (type && mReader.PeekToken() == std::optional<std::string_view>{"Name"}) name = mReader.ReadString("Name");
        if (type && name) {
            const ItemFactory* factory = ItemClassRegistry::Find(*type);
            if (!factory) mFail(line, "Class name not registered!");
            SceneItem* item = (*factory)(mPrepared, *name);
            if (!item) mFail(line, "Item creation failed!");
            mItems.push_back(item);
            // try_emplace keeps the first entry. A second item of the same name is still built and
            // installed, but no name lookup finds it, so property blocks for that name all go to
            // the first.
            if (!mByName.try_emplace(*name, item).second)
                mWarn(line, fmt::format("two items are named \"{}\"; references to that name go to the first", *name));
        }
        mReader.EndBlock();
    }
    mReader.EndBlock();
    mAddDefaultCamera();
}

void SceneLoader::mAddDefaultCamera() {
    // One camera from the file is enough; the default one is built only when the loop finds none.
    for (const SceneItem* item : mItems)
        if (item->Kind() == ItemKind::Camera) return;
    const ItemFactory* factory = ItemClassRegistry::Find("CameraItem");
    if (!factory) return;
    std::string name = "Camera";
    // With "Camera" and "Camera (1)" taken by other items, the loop stops at "Camera (2)".
    for (std::uint64_t n = 1; mByName.contains(name); ++n) name = fmt::format("Camera ({})", n);
    // Kept out of mItems and mByName, so references in the file cannot resolve to this camera;
    // mInstall registers it separately.
    mDefaultCamera = (*factory)(mPrepared, name);
    if (!mDefaultCamera) return;
    mWarnings.push_back(fmt::format("{}: the scene holds no camera; a camera \"{}\" was added", mFileName, name));
}

SceneItem* SceneLoader::mFindItem(const std::string& name) const {
    // While a new scene is being built there is no fallback to the registry, so a file cannot link
    // its items to those of the scene it replaces.
    if (!mPrepared) return Registry::FindByName(name);
    const auto found = mByName.find(name);
    return found == mByName.end() ? nullptr : found->second;
}

void SceneLoader::mReparentPrepared(SceneItem* item, SceneItem* parent) {
    // As Registry::Reparent, on items that are not registered yet.
    if (parent->Node().IsDescendantOf(item)) return;
    if (!item->AcceptParent(item->GetParent(), parent)) return;
    parent->AddChild(item);
}

void SceneLoader::mReadItemProperties() {
    while (mReader.FindBlock("Item")) {
        const std::uint32_t line = mReader.Line();
        const std::optional<std::string> name = mReader.ReadString("Name");
        // Without a name there is nothing to apply the block to, so it is skipped whole.
        if (!name) {
            mReader.EndBlock();
            continue;
        }
        std::optional<std::string> parentName;
        if (mReader.PeekToken() == std::optional<std::string_view>{"Parent"}) parentName = mReader.ReadString("Parent");
        SceneItem* item = mFindItem(*name);
        SceneItem* parent = parentName ? mFindItem(*parentName) : nullptr;
        if (item && parent) {
            // Built items can be moved at once, as they are not in the current scene yet. Items of
            // the current scene must stay put during reading, so their moves wait in mParents for
            // mInstall.
            if (parent == item) mWarn(line, fmt::format("the item \"{}\" cannot be its own parent", *name));
            else if (mPrepared) mReparentPrepared(item, parent);
            else mParents.push_back({item, parent});
        }
        // An unknown item is skipped without a warning; EndBlock then passes over its attributes.
        if (item) mReadItemAttributes(item);
        mReader.EndBlock();
    }
    mReader.EndBlock();
}

void SceneLoader::mReadItemAttributes(SceneItem* item) {
    while (mReader.FindBlock("Attribute")) {
        const std::optional<std::string> name = mReader.ReadString("Name");
        // Attributes are found by the hash of their name. One that the item does not have gives
        // null and its block is skipped.
        Attribute* record = name ? item->Attributes().Find(AttributeKeyHash(*name)) : nullptr;
        // The visit serves only to find the type K that the attribute holds; the value passed in
        // is ignored.
        if (record)
            std::visit([&]<typename K>(const K&) { mReadAttribute<K>(item, *record); }, record->Value.Variant());
        mReader.EndBlock();
    }
}

template <typename K>
void SceneLoader::mReadAttribute(SceneItem* item, Attribute& record) {
    if constexpr (IsView<K>) {
        return;  // no value line, no track
    } else {
        // Value and track are independent: an attribute may have either, both or neither. A
        // missing value leaves the attribute as it is.
        if (std::optional<K> value = mReadValue<K>(item, record, false)) {
            StagedValue staged{AttributeHandle{&record}, AttributeValue{std::move(*value)}, 0};
            // Copied because Value is moved away in mInstall before the reference is added. For
            // other kinds Target stays 0, which means no reference.
            if constexpr (std::is_same_v<K, ItemId>) staged.Target = staged.Value.template Get<ItemId>().Data;
            mValues.push_back(std::move(staged));
        }
        if (mReader.FindBlock("AnimationTrack")) {
            mReadTrack<K>(item, record);
            mReader.EndBlock();
        }
    }
}

// The value line of the kind, for the attribute or (forKey) for one of its keys; nullopt when the
// line is missing or does not read. The attribute's own value is only read, never written.
template <typename K>
std::optional<K> SceneLoader::mReadValue(SceneItem* item, Attribute& record, bool forKey) {
    // Taken before the read moves the reader on, so that warnings point to where the value starts.
    const std::uint32_t line = mReader.Line();
    if constexpr (std::is_same_v<K, Boolean>) {
        // Only the exact text "true" gives true; anything else that reads, such as "True" or "1",
        // gives false.
        if (std::optional<std::string> text = mReader.ReadString("Boolean")) return Boolean{*text == "true"};
    } else if constexpr (std::is_same_v<K, Integer>) {
        std::int32_t value = 0;
        if (mReader.ReadInts("Integer", value)) return Integer{value};
    } else if constexpr (std::is_same_v<K, Float>) {
        float value = 0.0f;
        if (mReader.ReadFloats("Float", &value, 1)) return Float{value};
    } else if constexpr (std::is_same_v<K, ColorRgb>) {
        float values[3];
        if (mReader.ReadFloats("ColorRgb", values, 3)) return ColorRgb{Color3{values[0], values[1], values[2]}};
    } else if constexpr (std::is_same_v<K, ColorRgba>) {
        float values[4];
        if (mReader.ReadFloats("ColorRgba", values, 4)) return ColorRgba{Color4{values[0], values[1], values[2], values[3]}};
    } else if constexpr (std::is_same_v<K, MeshProperty3>) {
        if (std::optional<std::string> text = mReader.ReadString("MeshVectors")) {
            PropertyArray<Vector3> elements;
            if (std::string error = DecodeMeshVectors(*text, elements); !error.empty()) {
                mWarn(line, fmt::format("Decompression failed (item \"{}\", attribute \"{}\"{}): {}", item->Name, record.Name,
                                        forKey ? ", a key" : "", error));
                // A key that cannot be decoded still yields a value and so keeps its place in the
                // track for now; mApplyTrack checks its element count later. For the attribute
                // itself, nullopt leaves the present array in place.
                if (forKey) return MeshProperty3{};
                return std::nullopt;
            }
            return MeshProperty3{std::move(elements)};
        }
    } else if constexpr (std::is_same_v<K, File>) {
        if (std::optional<std::string> text = mReader.ReadString("File")) {
            if (forKey) return File{TFile{std::move(*text), {}, {}, {}}};
            // Starts from a copy of the attribute's present file record, so only the path changes
            // and its other members survive. A key has no such record to keep and gets the path
            // alone.
            TFile file = record.Get<File>();
            file.Path = std::move(*text);
            return File{std::move(file)};
        }
    } else if constexpr (std::is_same_v<K, ItemId>) {
        if (std::optional<std::string> text = mReader.ReadString("ItemId")) {
            if (SceneItem* target = mFindItem(*text)) return ItemId{target->Id};
            // The caller then sees a missing value: the attribute keeps its present item, and a
            // key takes over the previous key's.
            mWarn(line, fmt::format("item \"{}\", attribute \"{}\": no item is named \"{}\"", item->Name, record.Name, *text));
        }
    } else if constexpr (std::is_same_v<K, Choice>) {
        if (std::optional<std::string> text = mReader.ReadString("Choice")) {
            const TChoice& choice = record.Get<Choice>();
            std::optional<std::int32_t> selected;
            // The loop does not stop at a match, so the last equal option wins: in the list A, B,
            // A the text A selects index 2. Null options are skipped before the comparison.
            for (std::size_t i = 0; i != choice.Options.size(); ++i)
                if (choice.Options[i] && *text == choice.Options[i]) selected = static_cast<std::int32_t>(i);
            if (selected) return Choice{TChoice{*selected, choice.Options}};
            // For a key, an unknown option falls back to the attribute's present choice. That is
            // the choice from before the load, since staged values are not written yet. The
            // attribute itself gets nullopt and stays unchanged.
            if (forKey) return Choice{choice};
        }
    }
    return std::nullopt;
}

template <typename K>
void SceneLoader::mReadTrack(SceneItem* item, Attribute& record) {
    // The keys are stored through their untyped base, so the pointer to mApplyTrack<K> carries the
    // kind over to mInstall.
    StagedTrack staged{AttributeHandle{&record}, item, mReader.Line(), {}, &SceneLoader::mApplyTrack<K>};
    std::set<int> frames;
    std::optional<int> previousFrame;
    std::optional<K> previousValue;
    while (mReader.FindBlock("Key")) {
        const std::uint32_t line = mReader.Line();
        std::int32_t frame = 0;
        const bool hasFrame = mReader.ReadInts("Frame", frame);
        // A key without a frame counts as standing at the frame of the last accepted key.
        if (!hasFrame && previousFrame) frame = *previousFrame;
        const std::optional<std::string> easeIn = mReader.ReadString("EaseIn");
        const std::optional<std::string> easeOut = mReader.ReadString("EaseOut");
        std::optional<K> value;
        if constexpr (std::is_same_v<K, MeshProperty2>) {
            value = MeshProperty2{};  // these keys carry no value line
        } else {
            value = mReadValue<K>(item, record, true);
            // What replaces a missing value depends on the kind: simple values and item references
            // take the previous key's, colors and arrays a default one, files an empty record,
            // choices the attribute's present one. A first key of the simple kinds has no
            // predecessor and stays without a value.
            if (!value) {
                if constexpr (KeepsPreviousValue<K>) {
                    if (previousValue) value = K{*previousValue};
                } else if constexpr (std::is_same_v<K, ColorRgb> || std::is_same_v<K, ColorRgba> || IsMeshProperty<K>) {
                    value = K{};
                } else if constexpr (std::is_same_v<K, File>) {
                    value = File{TFile{}};
                } else if constexpr (std::is_same_v<K, Choice>) {
                    value = Choice{record.Get<Choice>()};
                }
            }
        }
        // A dropped key leaves previousFrame and previousValue alone, so later keys inherit from
        // the last accepted one.
        if ((!hasFrame && !previousFrame) || !value) {
            mWarn(line, fmt::format("item \"{}\", attribute \"{}\": a key without {} was dropped", item->Name, record.Name,
                                    hasFrame || previousFrame ? "a value" : "a frame"));
            mReader.EndBlock();
            continue;
        }
        previousFrame = frame;
        // Updated even when the key below turns out to be a duplicate. With value 1 and then value
        // 2 at frame 10, the key with 1 stays, but a following key without a value inherits 2.
        if constexpr (KeepsPreviousValue<K>) previousValue = K{*value};
        // Two keys at one frame: the first one read stays.
        if (frames.insert(frame).second) {
            staged.Keys.emplace_back(frame, std::make_unique<Keyframe<K>>(std::move(*value),
                                                                          SceneReader::ParseInterpolation(easeIn ? *easeIn : std::string{}),
                                                                          SceneReader::ParseInterpolation(easeOut ? *easeOut : std::string{})));
        }
        mReader.EndBlock();
    }
    // Staged even when no key was read, so an empty track block can still create a track.
    mTracks.push_back(std::move(staged));
}

// --- Phase two ---------------------------------------------------------------------------------

template <typename K>
void SceneLoader::mApplyTrack(SceneLoader& loader, StagedTrack& staged, Attribute& record) {
    // A track is identified by the owning item and the attribute's id.
    const TrackKey key{*record.Owner, record.Id};
    // A track already entered under the key (a second block for the attribute, or the current
    // scene's track when a file edits it) stays, and gets the keys it lacks.
    if (!AnimationTracks.contains(key)) CreateAnimationTrack(record);
    const auto found = AnimationTracks.find(key);
    if (found == AnimationTracks.end() || !found->second) return;
    // A track whose key type differs from K is left as it is, and the staged keys are not used.
    auto* track = dynamic_cast<AnimationTrack<K>*>(found->second.get());
    if (!track) return;
    std::size_t dropped = 0;
    for (auto& [frame, keyframe] : staged.Keys) {
        if constexpr (IsMeshProperty<K>) {
            // Keys blend element by element with the attribute's array: other counts cannot.
            const auto* typed = static_cast<const Keyframe<K>*>(keyframe.get());
            // Compared with the value the attribute holds now, which mInstall has already set from
            // the file. For an attribute of 100 elements, a key of 98 is dropped and counted for a
            // single warning.
            if (typed->mValue && typed->mValue->Size() != record.Get<K>().Size()) {
                ++dropped;
                continue;
            }
        }
        // emplace does not overwrite, so a key already at this frame stays and the staged one is
        // discarded.
        track->mKeys.emplace(frame, std::move(keyframe));
    }
    if constexpr (IsMeshProperty<K>) {
        if (dropped)
            loader.mWarn(staged.Line, fmt::format("item \"{}\", attribute \"{}\": {} key(s) whose element count differs from "
                                              "the attribute's {} were dropped",
                                              staged.Item->Name, record.Name, dropped, record.Get<K>().Size()));
    }
}

// Applies the staged results in a fixed order: scene and items, then values, then tracks. Each
// step uses the one before it, since references need registered items and the array check of the
// keys needs the final values.
void SceneLoader::mInstall() {
    const bool replacing = mPrepared != nullptr;
    if (replacing) {
        // Ownership leaves mPrepared before the call, so the destructor of the loader cannot
        // delete a root that the registry now holds.
        Scene* root = std::exchange(mPrepared, nullptr);
        Registry::NewScene(root);
        if (mDefaultCamera) Registry::AddItem(mDefaultCamera, true);
        for (SceneItem* item : mItems) Registry::AddItem(item, true);
        if (SceneResourceSetUp) SceneResourceSetUp();
    } else {
        for (const StagedParent& move : mParents) Registry::Reparent(move.Item, move.Parent);
    }
    // Values were read without undo entries, so the stacks no longer describe the scene.
    UndoStack.clear();
    RedoStack.clear();
    for (StagedValue& staged : mValues) {
        Attribute* record = staged.Record.Get();
        // Skips a value whose attribute can no longer be reached, or whose attribute now holds
        // another kind.
        if (!record || record->Value.Index() != staged.Value.Index()) continue;
        if (record->Holds<ItemId>()) {
            // The old id must be read before the value is overwritten, or the old item would keep
            // a reference from this attribute. An id of 0 refers to no item.
            const std::uint64_t old = record->Get<ItemId>();
            if (old != 0 && old != staged.Target) Registry::RemoveReference(old, record);
        }
        record->Value = std::move(staged.Value);
        if (staged.Target != 0) Registry::AddReference(staged.Target, record);
        // Items of a new scene are queued with every attribute flagged; edits of the current
        // scene are flagged here.
        if (!replacing) record->MarkChanged();
    }
    for (StagedTrack& staged : mTracks) {
        Attribute* record = staged.Record.Get();
        // mApplyTrack dereferences the owner to form the track key, so attributes without one are
        // left out.
        if (record && record->Owner) staged.Apply(*this, staged, *record);
    }
    // Both flags go up only after all values and keys are in place.
    GetAnimationPlayerController().SetFrameChanged(true);
    SceneChanged = true;
}

}  // namespace Plastivox
