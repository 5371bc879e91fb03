// SceneReaderTest.cpp: the token reads, and one table of small files with the scene or the
// message each must give: the tolerated damage, the refused files and what a failed load leaves.
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Effects/VertexMorphEffect.h"
#include "Items/MeshItem.h"
#include "Items/Undo.h"
#include "SceneFile/Base64.h"
#include "SceneFile/MeshVectorCodec.h"
#include "SceneFile/SceneReader.h"
#include "SceneFileFixture.h"

namespace Plastivox {
namespace {

using SceneFileTest::SceneFileTest;

// One reader walks one text from front to back, so each check starts where the call before it
// stopped. Moving a check or adding a read changes what the later ones see.
TEST(SceneReaderTokensTest, BlocksAndValueLines) {
    SceneReader reader{"A {\n  Key \"a\"b\"\r\n  Short \"\n  Empty \"\"\n  X { Inner { } }\n  N 12 3.5 -nan\n  C 1 2\n}\nB {\n}\n"};
    EXPECT_EQ(reader.PeekToken(), std::optional<std::string_view>{"A"});
    EXPECT_EQ(reader.PeekToken(), std::optional<std::string_view>{"A"});
    // A failed search must also give back what it scanned: the next peek still sees "A", though
    // the search had the whole text to go through.
    EXPECT_FALSE(reader.FindBlock("Inner"));  // only inside a nested block
    EXPECT_EQ(reader.PeekToken(), std::optional<std::string_view>{"A"});
    ASSERT_TRUE(reader.FindBlock("A"));
    EXPECT_EQ(reader.ReadString("Other"), std::nullopt);  // given back
    EXPECT_EQ(reader.ReadString("Key"), std::optional<std::string>{"a\"b"});
    // The space after the key counts too: here the rest of the line is a space and one quote, two
    // characters, while Empty has a space and two quotes, three. The bad line is still consumed,
    // or the read of Empty below would meet the key Short.
    EXPECT_EQ(reader.ReadString("Short"), std::nullopt);  // fewer than three characters
    EXPECT_EQ(reader.ReadString("Empty"), std::optional<std::string>{""});
    // Four line ends have been passed, those of "A {", Key, Short and Empty. The "\r\n" after Key
    // counts as one.
    EXPECT_EQ(reader.Line(), 5u);
    std::int32_t n = 0;
    // A wrong key is not consumed, which is what lets FindBlock find X next.
    EXPECT_FALSE(reader.ReadInts("N", n));  // the key is X
    ASSERT_TRUE(reader.FindBlock("X"));
    // The cursor stands inside X, before Inner. Ending X has to match Inner's braces on the way,
    // otherwise Inner's closing brace would be taken for X's and the read of N would fail.
    reader.EndBlock();  // skips Inner as a whole
    // One number is asked for and one is taken, so 3.5 and -nan stay on the line for the float
    // read below.
    EXPECT_TRUE(reader.ReadInts("N", n));
    EXPECT_EQ(n, 12);
    float values[2] = {};
    EXPECT_TRUE(reader.ReadFloats("3.5", values, 1));  // any token is a key
    // NaN compares unequal even to itself, so the class and the sign are tested apart instead of
    // with EXPECT_EQ.
    EXPECT_TRUE(std::isnan(values[0]) && std::signbit(values[0]));
    float three[3] = {7, 7, 7};
    // Line C holds two numbers and three are asked for. The third token is the brace that closes
    // A: it must stay for EndBlock, and the output array must keep its 7 although 1 and 2 could be
    // read.
    EXPECT_FALSE(reader.ReadFloats("C", three, 3));  // no number consumes a brace
    EXPECT_EQ(three[0], 7.0f);
    EXPECT_EQ(reader.PeekToken(), std::optional<std::string_view>{"}"});
    reader.EndBlock();
    ASSERT_TRUE(reader.FindBlock("B"));
    reader.EndBlock();
    EXPECT_TRUE(reader.AtEnd());
    EXPECT_EQ(reader.PeekToken(), std::nullopt);
    reader.EndBlock();  // nothing left: nothing happens
}

// The parsers tell two kinds of bad integer apart: text without digits is 0, while a number
// outside 32 bits is no value at all. Floats have no such failure and go to infinity or zero
// instead.
TEST(SceneReaderTokensTest, Numbers) {
    EXPECT_EQ(SceneReader::ParseInteger("-12"), std::optional<std::int32_t>{-12});
    EXPECT_EQ(SceneReader::ParseInteger("+7"), std::optional<std::int32_t>{7});
    EXPECT_EQ(SceneReader::ParseInteger("word"), std::optional<std::int32_t>{0});
    EXPECT_EQ(SceneReader::ParseInteger("12abc"), std::optional<std::int32_t>{12});
    // One past the largest value, 2147483647. The negative range reaches one further, so the same
    // digits with a minus sign are valid in the next check.
    EXPECT_EQ(SceneReader::ParseInteger("2147483648"), std::nullopt);
    EXPECT_EQ(SceneReader::ParseInteger("-2147483648"), std::optional<std::int32_t>{-2147483648});
    // Exact equality is intended: the parsed text must round to the same float as the literal.
    EXPECT_EQ(SceneReader::ParseFloat("0.1"), 0.1f);
    EXPECT_EQ(SceneReader::ParseFloat("1e+16"), 1e16f);
    EXPECT_EQ(SceneReader::ParseFloat("word"), 0.0f);
    // Too large for a float, whose largest value is about 3.4e38, but not for a double. The next
    // check, 1e999, is too large for both.
    EXPECT_EQ(SceneReader::ParseFloat("1e39"), INFINITY);
    EXPECT_EQ(SceneReader::ParseFloat("-1e999"), -INFINITY);
    // Smaller than the smallest subnormal float, about 1.4e-45, so it becomes zero and not an
    // error.
    EXPECT_EQ(SceneReader::ParseFloat("1e-50"), 0.0f);
    // -0 equals 0 in a comparison, so the sign bit is what shows that the minus was kept.
    EXPECT_TRUE(std::signbit(SceneReader::ParseFloat("-0")));
    EXPECT_TRUE(std::isnan(SceneReader::ParseFloat("nan")));
    EXPECT_EQ(SceneReader::ParseInterpolation("Linear"), 1);
    EXPECT_EQ(SceneReader::ParseInterpolation("Stepped"), 2);
    // The words are case-sensitive, and one that is not recognised gives 0.
    EXPECT_EQ(SceneReader::ParseInterpolation("stepped"), 0);
}

// A file of the given SceneItems entries (class, name) and ItemProperties body.
std::string SceneFileText(const std::vector<std::pair<std::string, std::string>>& items, const std::string& properties) {
    std::string text = "PlastivoxScene 1\n\nSceneItems\n{\n";
    for (const auto& [type, name] : items) text += "Item\n{\nType \"" + type + "\"\nName \"" + name + "\"\n}\n";
    return text + "}\n\nItemProperties\n{\n" + properties + "}\n";
}

// The body is pasted in as it is, so it must be empty or end with a line end; otherwise the
// closing brace would join its last line.
std::string Attr(const std::string& name, const std::string& body) { return "Attribute\n{\nName \"" + name + "\"\n" + body + "}\n"; }

std::string Props(const std::string& name, const std::string& body) { return "Item\n{\nName \"" + name + "\"\n" + body + "}\n"; }

// An empty value gives a key with a frame and eases but no value line, which several cases use to
// see what the reader puts in its place.
std::string Key(int frame, const std::string& value, const std::string& in = "Smooth", const std::string& out = "Smooth") {
    return "Key\n{\nFrame " + std::to_string(frame) + "\nEaseIn \"" + in + "\"\nEaseOut \"" + out + "\"\n" + value + "}\n";
}

// All elements are the same because the cases look at the count and not at the contents.
std::string Vectors(std::size_t count) {
    std::vector<Vector3> elements(count, Vector3{1.0f, 2.0f, 3.0f});
    return "MeshVectors \"" + *EncodeMeshVectors(elements) + "\"\n";
}

// The camera is listed so that the reader does not add one of its own with a warning, as it does
// in the "no camera" case.
const std::vector<std::pair<std::string, std::string>> kCameraAndNull{{"CameraItem", "Camera"}, {"NullItem", "N"}};

// Adds the lookups and the before and after scene that the table needs. The whole table runs
// inside one test, so the state is rebuilt by hand for each entry.
class SceneReaderCaseTest : public SceneFileTest {
public:
    struct Case {
        const char* Name;
        std::string Text;
        // Compared as a prefix of the message, so an entry may leave out the end of a longer one.
        std::string Error;  // "" for a load that succeeds
        // Runs after the load. The fixture comes in as an argument, so the lambdas in the table
        // need not capture it.
        std::function<void(SceneReaderCaseTest&)> Check;
    };

    // ASSERT_NE cannot be used in a function that returns a value. A missing name is reported here
    // and null still goes back to the caller.
    SceneItem* Item(const std::string& name) {
        SceneItem* item = Registry::FindByName(name);
        EXPECT_NE(item, nullptr) << name;
        return item;
    }
    float FloatOf(const std::string& item, const std::string& attribute) { return Record(Item(item), attribute).Get<Float>(); }
    // Looks for a part of the text, so the checks do not depend on the full wording of a warning
    // or on how many others were given.
    bool Warned(const std::string& text) const {
        for (const std::string& warning : Warnings)
            if (warning.find(text) != std::string::npos) return true;
        return false;
    }

    // The scene a failed load must leave alone: an item, a track with a key, an undo entry and
    // a selection.
    void BuildCurrentScene() {
        Add("CameraItem", "Old Camera");
        // Added last, which also makes it the selected item that ExpectCurrentSceneUntouched looks
        // for.
        SceneItem* keep = Add("NullItem", "Keep");
        AddKey(MakeTrack<Float>(keep, "PositionX"), 5, Float{1.0f});
        RecordUndo(&Record(keep, "PositionX"));
        Registry::ProcessChanges();
        // Both flags are cleared after all the building steps, so that a flag found set in a check
        // was set by the load.
        SceneChanged = false;
        GetAnimationPlayerController().SetFrameChanged(false);
    }
    // Covers the same state that BuildCurrentScene sets up; a change to one needs the matching
    // change in the other.
    void ExpectCurrentSceneUntouched() {
        EXPECT_EQ(Hierarchy(), (std::vector<std::pair<std::string, std::string>>{{"Old Camera", ""}, {"Keep", ""}}));
        SceneItem* keep = Registry::FindByName("Keep");
        // ASSERT leaves this helper alone, not the calling test: the remaining checks here are
        // skipped and the table goes on.
        ASSERT_NE(keep, nullptr);
        ASSERT_NE(Track<Float>(keep, "PositionX"), nullptr);
        EXPECT_EQ(Track<Float>(keep, "PositionX")->mKeys.size(), 1u);
        EXPECT_EQ(UndoStack.size(), 1u);
        // The size and the membership together say that Keep is the whole selection.
        EXPECT_EQ(Registry::Selection.size(), 1u);
        EXPECT_TRUE(Registry::Selection.contains(keep->Id));
        EXPECT_EQ(Registry::SceneRoot->Name, "World");
        EXPECT_FALSE(SceneChanged);
        EXPECT_FALSE(GetAnimationPlayerController().GetFrameChanged());
    }
};

TEST_F(SceneReaderCaseTest, Cases) {
    // The two keys are written with frame 24 before frame 0, so the track must take keys in any
    // order of frames.
    const std::string worked = SceneFileText({{"CameraItem", "Camera"}, {"NullItem", "Rig"}, {"NullItem", "Target"}},
                                    Props("Camera", "") + Props("Rig", "") +
                                        Props("Target", "Parent \"Rig\"\n" + Attr("PositionY", "Float 2.5\nAnimationTrack\n{\n" +
                                                                                       Key(24, "Float 2.5\n") + Key(0, "Float 0\n") +
                                                                                       "}\n")));
    std::string crlf;
    for (const char c : worked) crlf += c == '\n' ? std::string{"\r\n"} : std::string{c};
    std::string hugeFrame;
    {
        // A frame header that declares 100 GB (single-segment, 8-byte content size).
        std::string frame{"\x28\xb5\x2f\xfd\xe0", 5};
        // 100 * 2^30 is 0x1900000000, which needs more than 32 bits; hence the ull suffix and the
        // 64-bit type.
        const std::uint64_t size = 100ull << 30;
        // The size field is little-endian, so the lowest byte goes first: four zero bytes, then
        // 0x19, then three more zeros.
        for (int i = 0; i != 8; ++i) frame += static_cast<char>((size >> (8 * i)) & 0xff);
        // A last block that is raw and empty, so the frame has an end although it holds no data.
        // The explicit length is needed because the literal contains zero bytes, at which the
        // plain constructor would stop.
        frame += std::string{"\x01\x00\x00", 3};
        hugeFrame = "MeshVectors \"" + Base64Encode(frame) + "\"\n";
    }
    const std::vector<Case> cases{
        {"empty file", "", "x.plasto:1: Not a scene file", [](SceneReaderCaseTest& t) { t.ExpectCurrentSceneUntouched(); }},
        {"another first word", "PlastivoxScen 1\nSceneItems\n{\n}\n", "x.plasto:1: Not a scene file",
         [](SceneReaderCaseTest& t) { t.ExpectCurrentSceneUntouched(); }},
        {"header only", "PlastivoxScene 1\n", "",
         [](SceneReaderCaseTest&) {
             // Without a SceneItems block the current items stay, yet the load counts as a success
             // and raises both flags.
             EXPECT_NE(Registry::FindByName("Keep"), nullptr);
             EXPECT_TRUE(SceneChanged);
             EXPECT_TRUE(GetAnimationPlayerController().GetFrameChanged());
         }},
        {"unregistered third class", SceneFileText({{"CameraItem", "A"}, {"NullItem", "B"}, {"NoSuchItem", "C"}}, ""),
         "x.plasto:17: Class name not registered!", [](SceneReaderCaseTest& t) { t.ExpectCurrentSceneUntouched(); }},
        {"item starting with its name", "PlastivoxScene 1\nSceneItems\n{\nItem\n{\nName \"A\"\nType \"NullItem\"\n}\n}\n",
         "x.plasto:6: Item type needs to be first data member when reading an item!",
         [](SceneReaderCaseTest& t) { t.ExpectCurrentSceneUntouched(); }},
        {"worked example", worked, "",
         [](SceneReaderCaseTest& t) {
             EXPECT_EQ(Hierarchy(), (std::vector<std::pair<std::string, std::string>>{{"Camera", ""}, {"Rig", ""}, {"Target", "Rig"}}));
             EXPECT_EQ(Track<Float>(t.Item("Target"), "PositionY")->mKeys.size(), 2u);
             // A load that replaces the scene must drop the undo entry recorded for Keep, an item
             // that no longer exists.
             EXPECT_TRUE(UndoStack.empty());
             EXPECT_EQ(Registry::Selection.size(), 1u);
             EXPECT_TRUE(Registry::Selection.contains(t.Item("Target")->Id));  // the last one added
             EXPECT_EQ(Registry::FindByName("Keep"), nullptr);
         }},
        {"CRLF line ends", crlf, "",
         [&worked](SceneReaderCaseTest& t) {
             // Saved before the second load, which replaces the scene. Comparing the two saves
             // shows that the carriage returns did not get into any stored value.
             const std::string fromCrlf = t.Save();
             ASSERT_EQ(t.Load(worked), "");
             EXPECT_EQ(t.Save(), fromCrlf);
         }},
        {"no camera", SceneFileText({{"NullItem", "Camera"}}, ""), "",
         [](SceneReaderCaseTest& t) {
             // The null item has already taken the name Camera, so the camera that the reader adds
             // gets a number after it.
             EXPECT_EQ(Hierarchy(), (std::vector<std::pair<std::string, std::string>>{{"Camera", ""}, {"Camera (1)", ""}}));
             EXPECT_EQ(Registry::GetItemsOfKind(ItemKind::Camera).size(), 1u);
             EXPECT_TRUE(t.Warned("no camera"));
         }},
        {"two items of one name", SceneFileText({{"CameraItem", "Camera"}, {"NullItem", "Twin"}, {"NullItem", "Twin"}},
                                       Props("Twin", Attr("PositionX", "Float 3\n"))),
         "",
         [](SceneReaderCaseTest& t) {
             EXPECT_EQ(t.FloatOf("Twin", "PositionX"), 3.0f);  // the first one registered
             // The camera is the root's first child and the first Twin comes next, so this shows
             // that the lookup by name gives the earlier of the two.
             EXPECT_EQ(Registry::SceneRoot->GetFirstChild()->GetNextSibling(), t.Item("Twin"));
             EXPECT_TRUE(t.Warned("two items are named \"Twin\""));
         }},
        {"SceneItems after ItemProperties",
         "PlastivoxScene 1\nItemProperties\n{\n" + Props("N", Attr("PositionX", "Float 3\n")) + "}\nSceneItems\n{\nItem\n{\nType "
             "\"NullItem\"\nName \"N\"\n}\n}\n",
         "", [](SceneReaderCaseTest& t) { EXPECT_EQ(t.FloatOf("N", "PositionX"), 0.0f); }},
        {"ItemProperties alone edit the current scene", "PlastivoxScene 1\nItemProperties\n{\n" +
                                                            Props("Keep", Attr("PositionY", "Float 4\n")) + "}\n",
         "",
         [](SceneReaderCaseTest& t) {
             EXPECT_EQ(t.FloatOf("Keep", "PositionY"), 4.0f);
             // The edited attribute must be marked and its item queued, or the next ProcessChanges
             // would not know of the new value.
             EXPECT_TRUE(Record(t.Item("Keep"), "PositionY").Changed);
             EXPECT_TRUE(Registry::ChangeQueue.contains(t.Item("Keep")->Id));
             EXPECT_NE(Registry::FindByName("Old Camera"), nullptr);
             // The undo entries go even though the items they belong to are kept.
             EXPECT_TRUE(UndoStack.empty());
         }},
        {"parent naming the item itself", SceneFileText(kCameraAndNull, Props("N", "Parent \"N\"\n")), "",
         [](SceneReaderCaseTest& t) {
             // The bad parent line is passed over with a warning: the item stays under the root
             // and the load succeeds.
             EXPECT_EQ(t.Item("N")->GetParent(), Registry::SceneRoot);
             EXPECT_TRUE(t.Warned("its own parent"));
         }},
        {"ItemId without a target keeps its track",
         SceneFileText({{"CameraItem", "Camera"}, {"MeshItem", "M"}},
              Props("M", Attr("Material", "AnimationTrack\n{\n" + Key(1, "") + "}\n") + Attr("Faceted", "Boolean \"true\"\n"))),
         "",
         [](SceneReaderCaseTest& t) {
             EXPECT_NE(Track<ItemId>(t.Item("M"), "Material"), nullptr);
             // Faceted comes after the track, so reading it shows that the absent ItemId line did
             // not throw the reader off its place.
             EXPECT_TRUE(Record(t.Item("M"), "Faceted").Get<Boolean>());
         }},
        {"ItemId naming items", SceneFileText({{"CameraItem", "Camera"}, {"MeshItem", "M"}, {"MatCapMaterialItem", "Mat"}},
                                     Props("M", Attr("Material", "ItemId \"Mat\"\nAnimationTrack\n{\n" + Key(1, "ItemId \"Mat\"\n") +
                                                                     Key(2, "ItemId \"Nobody\"\n") + "}\n"))),
         "",
         [](SceneReaderCaseTest& t) {
             EXPECT_EQ(Record(t.Item("M"), "Material").Get<ItemId>(), t.Item("Mat")->Id);
             // M names Mat both in its attribute and in its keys and is still one referrer.
             EXPECT_EQ(Registry::GetReferrers(t.Item("Mat")->Id).size(), 1u);
             EXPECT_EQ(Track<ItemId>(t.Item("M"), "Material")->mKeys.size(), 2u);  // the second takes the first's value
         }},
        {"missing number line keeps the next key",
         SceneFileText(kCameraAndNull, Props("N", Attr("PositionX", "AnimationTrack\n{\n" + Key(1, "") + Key(2, "Float 5\n") + Key(3, "") +
                                                                "}\n") +
                                             Attr("PositionY", "Float 6\n"))),
         "",
         [](SceneReaderCaseTest& t) {
             // The first key has no value and is dropped; the third takes the second's.
             const auto& keys = Track<Float>(t.Item("N"), "PositionX")->mKeys;
             ASSERT_EQ(keys.size(), 2u);
             // The key at frame 3 has no number line and takes the 5 of frame 2. The cast is valid
             // because the track was found as a Float track.
             EXPECT_EQ(static_cast<const Keyframe<Float>*>(keys.at(3).get())->mValue->Data, 5.0f);
             EXPECT_EQ(t.FloatOf("N", "PositionY"), 6.0f);
             EXPECT_TRUE(t.Warned("a key without a value was dropped"));
         }},
        {"first key without a frame, two keys at one frame",
         SceneFileText(kCameraAndNull, Props("N", Attr("PositionX", "AnimationTrack\n{\nKey\n{\nFloat 1\n}\n" + Key(4, "Float 2\n", "Stepped", "Linear") +
                                                                Key(4, "Float 3\n") + "}\n"))),
         "",
         [](SceneReaderCaseTest& t) {
             const auto& keys = Track<Float>(t.Item("N"), "PositionX")->mKeys;
             ASSERT_EQ(keys.size(), 1u);
             const auto* key = static_cast<const Keyframe<Float>*>(keys.at(4).get());
             // Of two keys at frame 4 the first stays. Its eases are checked too, since a mix of
             // the first key's value and the second's Smooth eases would also be wrong.
             EXPECT_EQ(key->mValue->Data, 2.0f);
             EXPECT_EQ(key->mEaseIn, Interpolation::Stepped);
             EXPECT_EQ(key->mEaseOut, Interpolation::Linear);
             EXPECT_TRUE(t.Warned("a key without a frame was dropped"));
         }},
        {"unknown attribute with a track, kind mismatch, out-of-range integer",
         SceneFileText({{"CameraItem", "Camera"}, {"GridItem", "G"}},
              Props("G", Attr("Nothing", "Float 1\nAnimationTrack\n{\n" + Key(1, "Float 1\n") + "}\n") +
                             Attr("HalfSize", "Float 3\n") + Attr("HalfSize", "Integer 99999999999\n") +
                             Attr("Color", "ColorRgba 1 2 3 4\n"))),
         "",
         [](SceneReaderCaseTest& t) {
             // Neither bad line may touch the value: a Float line does not fit an Integer
             // attribute, and 99999999999 does not fit 32 bits, so the result is neither 3 nor a
             // clamped maximum.
             EXPECT_EQ(Record(t.Item("G"), "HalfSize").Get<Integer>(), 10);
             // Color is the last attribute in the block. Reading it shows that the unknown
             // attribute was skipped together with its track.
             EXPECT_EQ(Record(t.Item("G"), "Color").Get<ColorRgba>(), (Color4{1, 2, 3, 4}));
         }},
        {"booleans, choices, files",
         SceneFileText({{"CameraItem", "Camera"}, {"NullItem", "N"}, {"MeshItem", "M"}},
              Props("N", Attr("Shape", "Choice \"Cube\"\n") + Attr("Axis", "Choice \"W\"\n")) +
                  Props("M", Attr("Faceted", "Boolean \"True\"\n") + Attr("Wireframe", "Boolean \"true\"\n") +
                                 Attr("Object", "File \"/Cube\"\nAnimationTrack\n{\n" + Key(0, "File \"/Cone\"\n") + "}\n"))),
         "",
         [](SceneReaderCaseTest& t) {
             EXPECT_EQ(Record(t.Item("N"), "Shape").Get<Choice>().Selected, 5);
             // "W" is not among the options, so the selection stays at 0 and the load goes on.
             EXPECT_EQ(Record(t.Item("N"), "Axis").Get<Choice>().Selected, 0);
             // The text must be exactly "true"; "True" with a capital gives false.
             EXPECT_FALSE(Record(t.Item("M"), "Faceted").Get<Boolean>());
             EXPECT_TRUE(Record(t.Item("M"), "Wireframe").Get<Boolean>());
             const TFile& file = Record(t.Item("M"), "Object").Get<File>();
             EXPECT_EQ(file.Path, "/Cube");
             EXPECT_EQ(file.Extensions.size(), 1u);  // the rest of the file value stays
             const auto& keys = Track<File>(t.Item("M"), "Object")->mKeys;
             ASSERT_EQ(keys.size(), 1u);
             EXPECT_EQ(static_cast<const Keyframe<File>*>(keys.at(0).get())->mValue->Data.Path, "/Cone");
         }},
        {"view attribute with a track", SceneFileText({{"CameraItem", "Camera"}, {"MeshItem", "M"}},
                                             Props("M", Attr("VertexPositions", "AnimationTrack\n{\n" + Key(1, "") + "}\n") +
                                                            Attr("Faceted", "Boolean \"true\"\n"))),
         "",
         [](SceneReaderCaseTest& t) {
             // A view attribute gets no track, but its track block still has to be read past as a
             // whole, or Faceted below would be lost.
             EXPECT_EQ(AnimationTracks.size(), 0u);
             EXPECT_TRUE(Record(t.Item("M"), "Faceted").Get<Boolean>());
         }},
        {"bad base64 character, frame claiming 100 GB, key count mismatch",
         SceneFileText({{"CameraItem", "Camera"}, {"MeshItem", "M"}, {"DeformStack", "S"}, {"VertexMorphEffect", "V"}},
              Props("S", "Parent \"M\"\n") +
                  Props("V", "Parent \"S\"\n" + Attr("Morph", "MeshVectors \"KLU@/SAA\"\n") + Attr("Morph", hugeFrame) +
                                 Attr("Morph", Vectors(3) + "AnimationTrack\n{\n" + Key(0, Vectors(3)) + Key(1, Vectors(2)) +
                                                   Key(2, hugeFrame) + "}\n"))),
         "",
         [](SceneReaderCaseTest& t) {
             auto* morph = dynamic_cast<VertexMorphEffect*>(t.Item("V"));
             ASSERT_NE(morph->GetMorph(), nullptr);
             // Morph is written three times. The first text has an @, which is not a base64
             // character, and the second claims 100 GB; both are refused, and the third sets three
             // elements.
             EXPECT_EQ(morph->GetMorph()->Size(), 3u);
             // The key at frame 0 has three elements like the attribute. Those at frames 1 and 2
             // do not give a matching array and are the two counted in the warning below.
             EXPECT_EQ(Track<MeshProperty3>(morph, "Morph")->mKeys.size(), 1u);
             EXPECT_TRUE(t.Warned("Decompression failed"));
             EXPECT_TRUE(t.Warned("more than the limit"));
             EXPECT_TRUE(t.Warned("2 key(s) whose element count differs"));
         }},
        {"10-element morph under a 24-vertex cube",
         SceneFileText({{"CameraItem", "Camera"}, {"MeshItem", "M"}, {"DeformStack", "S"}, {"VertexMorphEffect", "V"}},
              Props("M", Attr("Object", "File \"/Cube\"\n")) + Props("S", "Parent \"M\"\n") +
                  Props("V", "Parent \"S\"\n" + Attr("Morph", Vectors(10)))),
         "",
         [](SceneReaderCaseTest& t) {
             auto* morph = dynamic_cast<VertexMorphEffect*>(t.Item("V"));
             // The load keeps the ten elements as stored. The mesh has its say when the changes
             // are processed, so this check must come before ProcessChanges.
             EXPECT_EQ(morph->GetMorph()->Size(), 10u);
             Registry::ProcessChanges();
             auto* mesh = dynamic_cast<MeshItem*>(t.Item("M"));
             EXPECT_EQ(mesh->VertexCount(), 24u);
             ASSERT_NE(morph->GetMorph(), nullptr);
             // After processing the morph has one element per vertex of the cube, so the count
             // goes from 10 to 24.
             EXPECT_EQ(morph->GetMorph()->Size(), 24u);
         }},
        {"unclosed blocks and stray braces", "PlastivoxScene 1\nSceneItems\n{\nItem\n{\nType \"CameraItem\"\nName \"C\"\n}\n}\n}\n}\n"
                                             "ItemProperties\n{\nItem\n{\nName \"C\"\nAttribute\n{\nName \"PositionX\"\nFloat 2\n",
         "", [](SceneReaderCaseTest& t) { EXPECT_EQ(t.FloatOf("C", "PositionX"), 2.0f); }},
    };
    for (const Case& test : cases) {
        // Puts the name of the entry into the failure messages, as all entries share one test.
        SCOPED_TRACE(test.Name);
        // The framework calls SetUp once for the whole test, so it is called again here to keep
        // one entry's scene and warnings from reaching the next.
        SetUp();
        BuildCurrentScene();
        const std::string error = Load(test.Text);
        if (test.Error.empty()) {
            EXPECT_EQ(error, "");
        } else {
            // substr cuts the message to the length of the expected text; the full message is
            // printed when they differ.
            EXPECT_EQ(error.substr(0, test.Error.size()), test.Error) << error;
        }
        // Runs even if the error text did not match, so one broken entry shows both what was
        // reported and what became of the scene.
        test.Check(*this);
    }
}

}  // namespace
}  // namespace Plastivox
