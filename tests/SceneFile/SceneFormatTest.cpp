// SceneFormatTest.cpp: the text the writer produces (empty scene, the worked example, number
// forms, factory defaults, hierarchy, tracks) and the array encoding (base64, zstd frames).
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Effects/VertexMorphEffect.h"
#include <zstd.h>

#include "SceneFile/Base64.h"
#include "SceneFile/MeshVectorCodec.h"
#include "SceneFileFixture.h"

namespace Plastivox {
namespace {

using SceneFileTest::SceneFileTest;

// The worked example: keys written in reverse frame order, and every entry not shown left to
// its default.
const char* const kWorkedExample = R"(PlastivoxScene 1

SceneItems
{
    Item
    {
        Type "CameraItem"
        Name "Camera"
    }

    Item
    {
        Type "NullItem"
        Name "Rig"
    }

    Item
    {
        Type "NullItem"
        Name "Target"
    }

}

ItemProperties
{
    Item
    {
        Name "Camera"
        Attribute
        {
            Name "PositionX"
            Float 0
        }

    }

    Item
    {
        Name "Rig"
    }

    Item
    {
        Name "Target"
        Parent "Rig"
        Attribute
        {
            Name "PositionY"
            Float 2.5
            AnimationTrack
            {
                Key
                {
                    Frame 24
                    EaseIn "Linear"
                    EaseOut "Smooth"
                    Float 2.5
                }

                Key
                {
                    Frame 0
                    EaseIn "Smooth"
                    EaseOut "Linear"
                    Float 0
                }

            }

        }

        Attribute
        {
            Name "Color"
            ColorRgba 0.5 1 0.5 0.75
        }

    }

}
)";

// The lines of the text from the first line equal to `from` to the next line equal to `to`.
std::string Excerpt(const std::string& text, const std::string& from, const std::string& to) {
    // The search text ends in a line break, so a longer line that merely starts with from does not
    // match. No match gives an empty string, which then fails the caller's comparison.
    const std::size_t begin = text.find(from + "\n");
    if (begin == std::string::npos) return {};
    // The search starts at the line break that ends from, so to may be the very next line.
    const std::size_t end = text.find("\n" + to + "\n", begin + from.size());
    if (end == std::string::npos) return {};
    // The two added characters are the line breaks before and after to. In "a\nb\n" with from "a"
    // and to "b", begin is 0 and end is 1, so the length is 1 + 1 + 2 = 4, the whole text.
    return text.substr(begin, end + to.size() + 2 - begin);
}

TEST_F(SceneFileTest, EmptySceneIsNineLines) {
    // The root exists in this scene but gets no Item block, so both sections stay empty.
    EXPECT_EQ(Save(), "PlastivoxScene 1\n\nSceneItems\n{\n}\n\nItemProperties\n{\n}\n");
}

TEST_F(SceneFileTest, WorkedExampleLoadsAndSavesWithKeysInFrameOrder) {
    ASSERT_EQ(Load(kWorkedExample), "");
    // Target comes after Rig and names it as parent, while the items directly under the root show
    // an empty parent name.
    EXPECT_EQ(Hierarchy(), (std::vector<std::pair<std::string, std::string>>{{"Camera", ""}, {"Rig", ""}, {"Target", "Rig"}}));
    SceneItem* target = Registry::FindByName("Target");
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(Record(target, "PositionY").Get<Float>(), 2.5f);
    AnimationTrack<Float>* track = Track<Float>(target, "PositionY");
    ASSERT_NE(track, nullptr);
    ASSERT_EQ(track->mKeys.size(), 2u);
    // Track<Float> has already confirmed the track's kind with a dynamic_cast, so its keys can be
    // cast statically. They are looked up by frame, so the reversed order in the file does not
    // matter.
    const auto* first = static_cast<const Keyframe<Float>*>(track->mKeys.at(0).get());
    const auto* second = static_cast<const Keyframe<Float>*>(track->mKeys.at(24).get());
    EXPECT_EQ(first->mEaseIn, Interpolation::Smooth);
    EXPECT_EQ(first->mEaseOut, Interpolation::Linear);
    EXPECT_EQ(first->mValue->Data, 0.0f);
    EXPECT_EQ(second->mEaseIn, Interpolation::Linear);
    EXPECT_EQ(second->mEaseOut, Interpolation::Smooth);
    EXPECT_EQ(second->mValue->Data, 2.5f);
    // SetUp cleared this flag, so a true value here comes from the load.
    EXPECT_TRUE(GetAnimationPlayerController().GetFrameChanged());
    EXPECT_TRUE(SceneChanged);
    // The root takes the file name that the Load helper passes along.
    EXPECT_EQ(Registry::SceneRoot->Name, "x.plasto");

    const std::string saved = Save();
    // Target is named in both sections, and only the second mention is followed by a Parent line.
    // Starting there skips the PositionY entries of Camera and Rig. The closing brace searched for
    // has 12 spaces and ends the track; the braces of the keys have 16.
    EXPECT_EQ(Excerpt(saved.substr(saved.find("Name \"Target\"\n        Parent")), "            Name \"PositionY\"", "            }"),
              "            Name \"PositionY\"\n"
              "            Float 2.5\n"
              "            AnimationTrack\n"
              "            {\n"
              "                Key\n"
              "                {\n"
              "                    Frame 0\n"
              "                    EaseIn \"Smooth\"\n"
              "                    EaseOut \"Linear\"\n"
              "                    Float 0\n"
              "                }\n"
              "\n"
              "                Key\n"
              "                {\n"
              "                    Frame 24\n"
              "                    EaseIn \"Linear\"\n"
              "                    EaseOut \"Smooth\"\n"
              "                    Float 2.5\n"
              "                }\n"
              "\n"
              "            }\n");
    // Items below the root have no Parent line; Target has one.
    EXPECT_NE(saved.find("        Name \"Target\"\n        Parent \"Rig\"\n"), std::string::npos);
    // For an item under the root the first attribute follows the name directly.
    EXPECT_NE(saved.find("        Name \"Rig\"\n        Attribute\n"), std::string::npos);
    // Read and written again: the same file.
    ASSERT_EQ(Load(saved), "");
    // The first save filled in the defaults and sorted the keys, so from then on loading and
    // saving must not change a byte.
    EXPECT_EQ(Save(), saved);
}

TEST_F(SceneFileTest, FloatForms) {
    // Not a number and infinity have no digits to print, so they need words that the reader
    // understands as well.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const std::vector<std::pair<float, std::string>> cases{
        {1.0f, "1"},          {0.1f, "0.1"},   {1e-05f, "1e-05"},      {1e16f, "1e+16"},   {-0.0f, "-0"},
        {inf, "inf"},         {-inf, "-inf"},  {nan, "nan"},           {-nan, "-nan"},     {1000.0f, "1000"},
        {123456.79f, "123456.79"}, {0.0001f, "0.0001"}, {1.5e20f, "1.5e+20"}, {47.92f, "47.92"},
    };
    for (const auto& [value, text] : cases) {
        SCOPED_TRACE(text);
        // A fresh scene for each case, so that the search finds this value and FindByName finds
        // this item, not those of the previous case.
        SetUp();
        SceneItem* null = Add("NullItem", "Null");
        Record(null, "PositionX").Get<Float>() = value;
        const std::string saved = Save();
        EXPECT_NE(saved.find("            Name \"PositionX\"\n            Float " + text + "\n"), std::string::npos);
        ASSERT_EQ(Load(saved), "");
        const float loaded = Record(Registry::FindByName("Null"), "PositionX").Get<Float>();
        // A NaN never equals itself, so only its kind and its sign are compared.
        if (std::isnan(value)) {
            EXPECT_TRUE(std::isnan(loaded));
            EXPECT_EQ(std::signbit(loaded), std::signbit(value));
        } else {
            // Compares bits because 0.0f == -0.0f is true and would hide a lost sign.
            EXPECT_EQ(std::bit_cast<std::uint32_t>(loaded), std::bit_cast<std::uint32_t>(value));
        }
    }
}

TEST_F(SceneFileTest, FactoryDefaultsAsWritten) {
    Add("CameraItem", "Camera");
    Add("GridItem", "Grid");
    Add("NullItem", "Null");
    const std::string saved = Save();
    // Each entry pairs the attribute name with its value line, so a right number under the wrong
    // name does not pass. Grid and Null both have a "Color", told apart by their values; 0.1882353
    // is the grid's 48/255.
    for (const char* line : {"Name \"FieldOfView\"\n            Float 47.92\n", "Name \"NearClipping\"\n            Float 0.01\n",
                             "Name \"FarClipping\"\n            Float 1000\n", "Name \"HalfSize\"\n            Integer 10\n",
                             "Name \"Color\"\n            ColorRgba 0 0 0 0.1882353\n",
                             "Name \"Color\"\n            ColorRgba 0.5 1 0.5 0.75\n",
                             "Name \"LinkColor\"\n            ColorRgba 1 1 1 0.75\n"})
        EXPECT_NE(saved.find(line), std::string::npos) << line;
    // "AspectRatio" is hidden, so it is not written.
    EXPECT_EQ(saved.find("AspectRatio"), std::string::npos);
}

TEST_F(SceneFileTest, TrackAndValueLinesByKind) {
    SceneItem* null = Add("NullItem", "Null");
    SceneItem* mesh = Add("MeshItem", "Mesh");
    // A track without keys still gives a block; a stored mode of 7 is written "Smooth".
    MakeTrack<Float>(null, "PositionZ");
    // The stored mode 2 comes out as "Stepped" in the check below.
    AddKey(MakeTrack<Float>(null, "RotationH"), 3, Float{1.0f}, 2, 7);
    AddKey(MakeTrack<Boolean>(mesh, "Wireframe"), 1, Boolean{true});
    // The stored value and the key are written as separate lines. The checks tell them apart by
    // indentation: 12 spaces for the value, 20 for the key.
    Record(mesh, "Wireframe").Get<Boolean>() = true;
    // An ItemId naming no item: only its Name line.
    Record(mesh, "Material").Get<ItemId>() = 123456789;
    const std::string saved = Save();
    // The search text includes the blank line after the block, which is written even when the
    // braces are empty.
    EXPECT_NE(saved.find("            Name \"PositionZ\"\n            Float 0\n            AnimationTrack\n            {\n            }\n\n"),
              std::string::npos);
    EXPECT_NE(saved.find("                    Frame 3\n                    EaseIn \"Stepped\"\n                    EaseOut \"Smooth\"\n"),
              std::string::npos);
    EXPECT_NE(saved.find("            Name \"Wireframe\"\n            Boolean \"true\"\n"), std::string::npos);
    EXPECT_NE(saved.find("                    Boolean \"true\"\n"), std::string::npos);
    // The closing brace right after the name shows that no value line was written.
    EXPECT_NE(saved.find("            Name \"Material\"\n        }\n"), std::string::npos);
    // An empty path, in contrast, still gets its line, with empty quotes.
    EXPECT_NE(saved.find("            Name \"Object\"\n            File \"\"\n"), std::string::npos);
}

TEST_F(SceneFileTest, NamesKeepQuotesAndLoseLineBreaks) {
    SceneItem* quoted = Add("NullItem", "a\"b");
    EXPECT_EQ(quoted->Name, "a\"b");
    // A line break would end the name's line in the file and braces look like block marks, so the
    // break becomes a space and the braces become parentheses.
    SceneItem* broken = Add("NullItem", "two\nlines { and } more");
    EXPECT_EQ(broken->Name, "two lines ( and ) more");
    // Carriage return and line feed are replaced one by one, which gives two spaces.
    Registry::Rename(broken, "x\r\n}");
    EXPECT_EQ(broken->Name, "x  )");
    // A name written directly is cleaned on the way out, with a warning naming the item.
    quoted->Name = "c\nd";
    std::vector<std::string> warnings;
    const std::string saved = Save(&warnings);
    EXPECT_NE(saved.find("Name \"c d\"\n"), std::string::npos);
    ASSERT_FALSE(warnings.empty());
    // The warning quotes the name as it was before cleaning, so the item can be recognised.
    EXPECT_NE(warnings.front().find("c\nd"), std::string::npos);
    // Puts back a name that needs no cleaning, so the reloaded item can be found under it.
    quoted->Name = "a\"b";
    ASSERT_EQ(Load(Save()), "");
    EXPECT_NE(Registry::FindByName("a\"b"), nullptr);
    EXPECT_NE(Registry::FindByName("x  )"), nullptr);
}

TEST(Base64Test, Vectors) {
    // Covers each remainder of the length by 3: one byte left over gives two padding signs, two
    // give one, none gives none. The last entry needs its explicit length because a zero byte
    // would end the literal. Its bits ff 00 fe split into 63, 48, 3 and 62, which are "/", "w",
    // "D" and "+".
    const std::vector<std::pair<std::string, std::string>> cases{
        {"", ""}, {"a", "YQ=="}, {"ab", "YWI="}, {"abc", "YWJj"}, {"foobar", "Zm9vYmFy"}, {"fooba", "Zm9vYmE="},
        {std::string("\xff\x00\xfe", 3), "/wD+"}};
    for (const auto& [bytes, text] : cases) {
        EXPECT_EQ(Base64Encode(bytes), text);
        // Starts non-empty, so the empty input also shows that a successful decode replaces the
        // old contents.
        std::string decoded = "untouched";
        EXPECT_EQ(Base64Decode(text, decoded), "") << text;
        EXPECT_EQ(decoded, bytes);
    }
    // Wrong lengths, a character outside the alphabet, padding anywhere but at the end, and bytes
    // above 127, which are negative where char is signed. A line break is not skipped either. On
    // each error the output must stay as it was.
    for (const char* bad : {"YQ=", "Y@Jj", "Y=Jj", "YQ=a", "=QQQ", "YW\xc3\xa9", "YWJj\n"}) {
        std::string decoded = "untouched";
        EXPECT_NE(Base64Decode(bad, decoded), "") << bad;
        EXPECT_EQ(decoded, "untouched") << bad;
    }
    std::string decoded;
    EXPECT_EQ(Base64Decode("abc", decoded), "Input data size is not a multiple of 4");
}

TEST(MeshVectorCodecTest, ArraysRoundTripBitForBit) {
    // A fixed seed gives the same sequence on every platform, so a failure can be repeated.
    std::mt19937 random{1000};
    // The elements are filled with random bit patterns, so they include NaNs and other values that
    // a conversion on the way could change.
    std::vector<Vector3> elements(1000);
    for (Vector3& v : elements)
        for (int c = 0; c != 3; ++c) v[c] = std::bit_cast<float>(static_cast<std::uint32_t>(random()));
    const std::optional<std::string> text = EncodeMeshVectors(elements);
    ASSERT_TRUE(text);
    PropertyArray<Vector3> decoded;
    ASSERT_EQ(DecodeMeshVectors(*text, decoded), "");
    ASSERT_EQ(decoded.Size(), elements.size());
    // Compares the 12000 bytes directly, since a NaN would fail an ordinary comparison even if it
    // were kept.
    EXPECT_EQ(std::memcmp(decoded.Data(), elements.data(), elements.size() * sizeof(Vector3)), 0);

    // An empty array is a short, non-empty text that decodes to nothing.
    const std::optional<std::string> empty = EncodeMeshVectors({});
    // The array decoded above still has 1000 elements here, so the size of 0 below shows that
    // decoding replaces them.
    ASSERT_TRUE(empty);
    EXPECT_FALSE(empty->empty());
    ASSERT_EQ(DecodeMeshVectors(*empty, decoded), "");
    EXPECT_EQ(decoded.Size(), 0u);
}

TEST(MeshVectorCodecTest, RefusesWhatItCannotTrust) {
    // Begins with three elements, so the size of 1 below can only come from the decoded data.
    PropertyArray<Vector3> decoded{3};
    // Thirteen bytes give one element; the last byte is ignored.
    const std::string thirteen(13, '\x01');
    // The buffer gets the largest size compression can need for 13 bytes, then is cut to the size
    // really used.
    std::string frame(ZSTD_COMPRESSBOUND(13), '\0');
    frame.resize(ZSTD_compress(frame.data(), frame.size(), thirteen.data(), 13, 9));
    ASSERT_EQ(DecodeMeshVectors(Base64Encode(frame), decoded), "");
    EXPECT_EQ(decoded.Size(), 1u);

    // Takes the output of the refused inputs below. The check at the end of the test shows that
    // none of them changed its size.
    PropertyArray<Vector3> kept{3};
    EXPECT_NE(DecodeMeshVectors("", kept), "");  // no frame at all
    EXPECT_NE(DecodeMeshVectors("YWJj", kept), "");  // not a frame
    // A frame whose size is not in its header (streamed).
    ZSTD_CCtx* context = ZSTD_createCCtx();
    // With this flag off, the frame header leaves out the content size, so a reader cannot tell
    // from it how much memory the data needs.
    ZSTD_CCtx_setParameter(context, ZSTD_c_contentSizeFlag, 0);
    std::string unsized(64, '\0');
    unsized.resize(ZSTD_compress2(context, unsized.data(), unsized.size(), thirteen.data(), 13));
    ZSTD_freeCCtx(context);
    EXPECT_NE(DecodeMeshVectors(Base64Encode(unsized), kept), "");
    // A declared size above the cap is refused before anything is allocated.
    const std::uint64_t cap = SceneArraySizeCap;
    // The frame declares 13 bytes, one over this cap. It is refused although the single element it
    // yields takes only 12, because the declared size counts.
    SceneArraySizeCap = 12;
    EXPECT_NE(DecodeMeshVectors(Base64Encode(frame), kept).find("more than the limit"), std::string::npos);
    SceneArraySizeCap = cap;
    // A damaged frame.
    std::string damaged = frame;
    // Flips bits in the last two bytes of a copy, leaving the good frame as it was.
    damaged[damaged.size() - 2] ^= 0x55;
    damaged.back() ^= 0x55;
    PropertyArray<Vector3> other{3};
    const std::string error = DecodeMeshVectors(Base64Encode(damaged), other);
    // A frame without a checksum may still decode after such damage, so an error is not demanded.
    // The rule checked is that a reported error leaves the array alone.
    if (!error.empty()) {
        EXPECT_EQ(other.Size(), 3u);
    }
    EXPECT_EQ(kept.Size(), 3u);
}

TEST_F(SceneFileTest, ThousandElementMorphThroughAFile) {
    Add("CameraItem", "Camera");
    SceneItem* mesh = Add("MeshItem", "Mesh");
    SceneItem* stack = Add("DeformStack", "Stack", mesh);
    auto* morph = dynamic_cast<VertexMorphEffect*>(Add("VertexMorphEffect", "Morph", stack));
    ASSERT_NE(morph, nullptr);
    // The effect must already have an array before its value is replaced below.
    ASSERT_NE(morph->GetMorph(), nullptr);
    std::mt19937 random{7};
    // 1000 elements of three random bit patterns, 12000 bytes in all, set without regard to the
    // mesh's own vertex count.
    MeshProperty3 values{1000};
    for (std::size_t i = 0; i != 1000; ++i)
        for (int c = 0; c != 3; ++c) values[i][c] = std::bit_cast<float>(static_cast<std::uint32_t>(random()));
    // Copied before the next line moves the values away.
    const MeshProperty3 expected{values};
    Record(morph, "Morph").Value = std::move(values);
    const std::string saved = Save();
    ASSERT_EQ(Load(saved), "");
    // Loading replaces the scene, so the pointers taken above must no longer be used and the
    // effect is looked up by name.
    auto* loaded = dynamic_cast<VertexMorphEffect*>(Registry::FindByName("Morph"));
    ASSERT_NE(loaded, nullptr);
    const MeshProperty3* array = loaded->GetMorph();
    ASSERT_NE(array, nullptr);
    ASSERT_EQ(array->Size(), 1000u);
    // Byte comparison again, because the random patterns may be NaNs.
    EXPECT_EQ(std::memcmp(array->Data.Data(), expected.Data.Data(), 1000 * sizeof(Vector3)), 0);
    // Compressing the loaded array must give the same text as before, so saving an unchanged scene
    // does not alter the file.
    EXPECT_EQ(Save(), saved);
}

}  // namespace
}  // namespace Plastivox
