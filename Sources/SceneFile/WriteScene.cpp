/*
 * Saves the scene in two walks over the registry: the first lists types and names, the second
 * writes parents, attributes and animation tracks. References between items are written as names,
 * not ids. An attribute's value passes through a visitor to the mWriteValue overload for its type,
 * and the same overloads write the values of its keys. An array that cannot be stored throws from
 * deep inside the walk, and WriteScene turns that into its returned text.
 */
#include "SceneFile/WriteScene.h"

#include <stdexcept>
#include <utility>
#include <variant>

#include <fmt/format.h>

#include "Animation/AnimationTrack.h"
#include "Animation/AnimationTracks.h"
#include "Items/Registry.h"
#include "Items/SceneItem.h"
#include "Items/SceneText.h"
#include "SceneFile/MeshVectorCodec.h"
#include "SceneFile/SceneWriter.h"

namespace Plastivox {

const char* InterpolationName(int mode) {
    // A mode outside the table falls back to Smooth before it is used as an index. The returned
    // pointer refers to the table's own string, so the caller must not free it.
    if (mode < 0 || static_cast<std::size_t>(mode) >= InterpolationNames.size()) mode = Interpolation::Smooth;
    return InterpolationNames[static_cast<std::size_t>(mode)].c_str();
}

namespace {

// Ends the save: the array cannot be stored, and leaving its line out would make the reader
// take the next block for the missing value.
struct CompressionFailed : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Holds a reference to the stream and a pointer to the warnings, so both must outlive it. After a
// throw the blocks begun so far stay open, so the object is not to be used again.
class SceneTextWriter {
public:
    SceneTextWriter(std::ostream& stream, std::vector<std::string>* warnings) : mWriter{stream}, mWarnings{warnings} {}

    void Write() {
        mWriter.WriteValues("PlastivoxScene", std::int32_t{1});
        mWriter.BeginBlock("SceneItems");
        Registry::ForEachItem([this](SceneItem* item, std::size_t&, bool&) {
            mWriter.BeginBlock("Item");
            mWriteText("Type", item->TypeName, item, nullptr);
            mWriteText("Name", item->Name, item, nullptr);
            mWriter.EndBlock();
            return true;
        });
        mWriter.EndBlock();
        mWriter.BeginBlock("ItemProperties");
        Registry::ForEachItem([this](SceneItem* item, std::size_t&, bool&) {
            mWriteProperties(*item);
            return true;
        });
        mWriter.EndBlock();
    }

private:
    void mWriteProperties(const SceneItem& item) {
        mWriter.BeginBlock("Item");
        mWriteText("Name", item.Name, &item, nullptr);
        // An item without a scene item as its parent gets no Parent line.
        if (const SceneItem* parent = AbstractItem::SceneItemOf(item.Parent())) mWriteText("Parent", parent->Name, &item, nullptr);
        for (const Attribute& record : item.Attributes()) {
            // A hidden attribute's track is left out with it, because tracks are written inside
            // the attribute's block.
            if (record.Hidden) continue;
            mWriteAttribute(item, record);
        }
        mWriter.EndBlock();
    }

    void mWriteAttribute(const SceneItem& item, const Attribute& record) {
        mWriter.BeginBlock("Attribute");
        mWriteText("Name", record.Name, &item, &record);
        // The templated lambda recovers the stored type K, which picks the value overload and also
        // the Keyframe<K> type looked for in the track. A new kind of value needs its own
        // mWriteValue overload.
        std::visit([&]<typename K>(const K& value) { mWriteAttributeValue<K>(item, record, value); }, record.Value.Variant());
        mWriter.EndBlock();
    }

    template <typename K>
    void mWriteAttributeValue(const SceneItem& item, const Attribute& record, const K& value) {
        mWriteValue(item, record, value);
        // mWriteTrack is not even instantiated for the two view kinds, so no Keyframe of them is
        // needed.
        if constexpr (!std::is_same_v<K, MeshPropertyView3> && !std::is_same_v<K, MeshPropertyView2>)
            mWriteTrack<K>(item, record);
    }

    // The keys in frame order (the key map's), so that a file read and saved again is the same
    // file.
    template <typename K>
    void mWriteTrack(const SceneItem& item, const Attribute& record) {
        // Tracks are found by the pair of item and attribute id. A lookup with find adds no entry
        // to the map during a save, and a null track counts as none.
        const auto found = AnimationTracks.find(TrackKey{item.Id, record.Id});
        if (found == AnimationTracks.end() || !found->second) return;
        mWriter.BeginBlock("AnimationTrack");
        for (const auto& [frame, untyped] : found->second->mKeys) {
            const auto* key = dynamic_cast<const Keyframe<K>*>(untyped.get());
            // A key whose value type differs from the attribute's fails the cast and is skipped.
            // The AnimationTrack block is already open, so it can end up empty.
            if (!key) continue;
            mWriter.BeginBlock("Key");
            // The braces refuse a narrowing conversion at compile time and select the integer
            // overload.
            mWriter.WriteValues("Frame", std::int32_t{frame});
            mWriter.WriteString("EaseIn", InterpolationName(key->mEaseIn));
            mWriter.WriteString("EaseOut", InterpolationName(key->mEaseOut));
            // A key without a value still keeps its frame and easing lines.
            if (key->mValue) mWriteValue(item, record, *key->mValue);
            mWriter.EndBlock();
        }
        mWriter.EndBlock();
    }

    // The value line of one value (an attribute's or a key's), none for the kinds that have none.
    void mWriteValue(const SceneItem&, const Attribute&, const Boolean& value) {
        mWriter.WriteString("Boolean", value.Data ? "true" : "false");
    }
    void mWriteValue(const SceneItem&, const Attribute&, const Integer& value) { mWriter.WriteValues("Integer", value.Data); }
    void mWriteValue(const SceneItem&, const Attribute&, const Float& value) { mWriter.WriteValues("Float", value.Data); }
    void mWriteValue(const SceneItem&, const Attribute&, const ColorRgb& value) { mWriter.WriteValues("ColorRgb", value.Data); }
    void mWriteValue(const SceneItem&, const Attribute&, const ColorRgba& value) { mWriter.WriteValues("ColorRgba", value.Data); }
    void mWriteValue(const SceneItem&, const Attribute&, const MeshPropertyView3&) {}
    void mWriteValue(const SceneItem&, const Attribute&, const MeshPropertyView2&) {}
    void mWriteValue(const SceneItem&, const Attribute&, const MeshProperty2&) {}
    void mWriteValue(const SceneItem& item, const Attribute& record, const MeshProperty3& value) {
        // The reader refuses arrays above the cap: saved anyway, the values would be lost at the
        // next open, so the save fails now and the old file stays.
        if (value.Data.AsSpan().size_bytes() > SceneArraySizeCap)
            throw CompressionFailed{fmt::format("The array of item \"{}\", attribute \"{}\" holds {} bytes, more than the "
                                                "{} a scene file may hold",
                                                item.Name, record.Name, value.Data.AsSpan().size_bytes(), SceneArraySizeCap)};
        std::optional<std::string> text = EncodeMeshVectors(value.Data.AsSpan());
        if (!text)
            throw CompressionFailed{fmt::format("Compression failed (item \"{}\", attribute \"{}\")", item.Name, record.Name)};
        // Goes straight to the writer, because mWriteText would first copy the whole encoded
        // array.
        mWriter.WriteString("MeshVectors", *text);
    }
    void mWriteValue(const SceneItem& item, const Attribute& record, const File& value) {
        mWriteText("File", value.Data.Path, &item, &record);
    }
    void mWriteValue(const SceneItem& item, const Attribute& record, const ItemId& value) {
        // Only a registered scene item can be named; a reference to anything else is left out.
        if (const SceneItem* target = Registry::FindSceneItem(value.Data)) mWriteText("ItemId", target->Name, &item, &record);
    }
    void mWriteValue(const SceneItem& item, const Attribute& record, const Choice& value) {
        const TChoice& choice = value.Data;
        // The option's text is saved, not its index. With no valid selection, including an empty
        // option list, the value line is left out.
        if (choice.Selected < 0 || static_cast<std::size_t>(choice.Selected) >= choice.Options.size()) return;
        // A null option is written as an empty text, since a string_view must not be built from a
        // null pointer.
        const char* option = choice.Options[static_cast<std::size_t>(choice.Selected)];
        mWriteText("Choice", option ? option : "", &item, &record);
    }

    // A string line whose text is cleaned first; a text that had to change is reported.
    void mWriteText(std::string_view key, std::string_view text, const SceneItem* item, const Attribute* record) {
        // Cleaned in a copy: the scene keeps its own text, and the warning can show both forms.
        std::string cleaned{text};
        // The cleaning has to stay the first operand. With the null test in front, a save without
        // a warnings list would skip it and write the raw text.
        if (CleanSceneText(cleaned) && mWarnings) {
            // Type, Name and Parent lines pass no attribute, so their warnings name the item
            // alone.
            if (record)
                mWarnings->push_back(fmt::format("Item \"{}\", attribute \"{}\": the {} text \"{}\" was saved as \"{}\"",
                                                 item->Name, record->Name, key, text, cleaned));
            else
                mWarnings->push_back(fmt::format("Item \"{}\": the {} text \"{}\" was saved as \"{}\"", item->Name, key, text, cleaned));
        }
        mWriter.WriteString(key, cleaned);
    }

    SceneWriter mWriter;
    std::vector<std::string>* mWarnings;
};

}  // namespace

// Only CompressionFailed becomes a returned reason; other exceptions pass on to the caller. An
// empty result says nothing about the stream's own state, which the caller has to check
// separately.
std::string WriteScene(std::ostream& stream, std::vector<std::string>* warnings) {
    try {
        SceneTextWriter{stream, warnings}.Write();
    } catch (const CompressionFailed& failure) {
        return failure.what();
    }
    return {};
}

}  // namespace Plastivox
