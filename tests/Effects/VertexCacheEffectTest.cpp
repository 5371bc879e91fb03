/*
 * Checks that a vertex cache file drives a mesh frame by frame, from choosing the file to the
 * deformed vertices. Setting the path and processing the changes loads the cache as keys of a
 * track in the global AnimationTracks. GoTo then moves the clock, applies the track and processes
 * changes again, and Deformed gives the positions to compare; reading them before that sequence
 * would show the earlier state. A failed load shows as a message in LoadError, no track, and a
 * mesh back at rest.
 */
#include "Effects/VertexCacheEffect.h"

#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "Animation/AnimationTrack.h"
#include "Animation/ApplyAnimationFrame.h"
#include "Animation/VisibleFrames.h"
#include "Effects/TransformEffect.h"
#include "Geometry/MddWriter.h"
#include "Items/Units.h"
#include "MeshEffectFixture.h"

using namespace Plastivox;
using namespace Plastivox::EffectTest;

namespace {

// A unit square in the plane z = 0, its two triangles sharing the diagonal from vertex 0 to vertex
// 2.
const std::vector<Vector3> kQuad{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
const std::vector<Face> kQuadFaces{{0, 1, 2}, {0, 2, 3}};

class VertexCacheEffectTest : public MeshEffectTest {
protected:
    // The frame range belongs to a global controller and one test narrows it to 0 to 4, so it is
    // put back here for the tests that follow.
    void TearDown() override {
        GetAnimationPlayerController().SetFrameRange(0, 120);
        MeshEffectTest::TearDown();
    }

    // Asks for the directory once and remembers it, so the files of one test all land in the same
    // place.
    std::filesystem::path Scratch() {
        if (mDirectory.empty()) mDirectory = Plastivox::Test::ScratchDirectory();
        return mDirectory;
    }

    VertexCacheEffect* AddCache(MeshItem* mesh) { return AddEffect<VertexCacheEffect>(AddStack(mesh), "Vertex Cache"); }

    // Changes a copy of the current value, so the extensions, filter name and caption stay as the
    // effect set them. The changes are processed here because callers read LoadError and the track
    // straight afterwards.
    static void Point(VertexCacheEffect& cache, const std::filesystem::path& file) {
        TFile value = cache.Attributes().Get(VertexCacheEffect::CacheFileKey).Get<File>();
        value.Path = file.string();
        cache.Attributes().Get(VertexCacheEffect::CacheFileKey).Set<File>(value);
        Registry::ProcessChanges();
    }
    static void SetBool(SceneItem& item, const AttributeKey& key, bool value) {
        item.Attributes().Get(key).Set<Boolean>(value);
        Registry::ProcessChanges();
    }

    // As the frame loop does when the clock moves to a frame.
    static void GoTo(int frame) {
        GetAnimationPlayerController().SetCurrentFrame(frame);
        // Raised whatever the frame number was before, so going again to the current frame still
        // counts as a change. The bad cache test relies on this: it goes to frame 1 twice in each
        // case.
        GetAnimationPlayerController().SetFrameChanged(true);
        ApplyAnimationFrame();
        Registry::ProcessChanges();
    }

    // Null means that no track exists or that it holds another value type; the tests take it as
    // "no cache loaded". AnimationTracks owns the track, so look it up again after a reload
    // instead of keeping the pointer.
    static AnimationTrack<MeshProperty3>* Track(const VertexCacheEffect& cache) {
        const auto found = AnimationTracks.find(TrackKey{cache.Id, VertexCacheEffect::ShapeCacheKey.Id});
        if (found == AnimationTracks.end()) return nullptr;
        return dynamic_cast<AnimationTrack<MeshProperty3>*>(found->second.get());
    }

    // A cache of frames of the quad: frame k moves vertex i by (k, -i, 0.5 k), after a rest block
    // of the quad itself when rest is true.
    std::filesystem::path WriteCache(const std::string& name, int frames, bool rest, std::size_t vertices = 4) {
        // The order of writes is the layout of the file: all times first, then the rest block if
        // wanted, then the frames. The header counts frames only, so "three.mdd" with a rest block
        // says 3 but holds four blocks.
        const auto file = Scratch() / name;
        MddWriter writer{file, frames, static_cast<std::uint32_t>(vertices)};
        for (int k = 0; k != frames; ++k) writer.WriteTime(float(k) / 30.0f);
        std::vector<Vector3> block(vertices);
        // Wraps round the quad for larger counts: with six vertices, 4 and 5 repeat corners 0 and
        // 1.
        for (std::size_t i = 0; i != vertices; ++i) block[i] = kQuad[i % 4];
        if (rest) writer.WriteBlock(block, {});
        for (int k = 0; k != frames; ++k) writer.WriteBlock(CacheFrame(k, vertices), {});
        // Commit returns an empty message on success. EXPECT is used because ASSERT can't leave a
        // function that returns a value.
        EXPECT_EQ(writer.Commit(), "");
        return file;
    }
    // Absolute positions, not offsets. For k = 2, vertex 1 is (1, 0, 0) + (2, -1, 1) = (3, -1, 1).
    // The values are all multiples of 0.5, which a float holds exactly, so tests can compare with
    // EXPECT_EQ.
    static std::vector<Vector3> CacheFrame(int k, std::size_t vertices = 4) {
        std::vector<Vector3> block(vertices);
        for (std::size_t i = 0; i != vertices; ++i) block[i] = kQuad[i % 4] + Vector3{float(k), -float(i), 0.5f * float(k)};
        return block;
    }

private:
    std::filesystem::path mDirectory;
};

}  // namespace

TEST_F(VertexCacheEffectTest, Attributes) {
    MeshItem* mesh = AddMesh(kQuad, kQuadFaces);
    // Created under the scene root, not through AddCache, to see the effect before it is bound to
    // a mesh.
    auto* cache = new VertexCacheEffect(Registry::SceneRoot, "Vertex Cache");
    Registry::AddItem(cache, false);
    EXPECT_EQ(cache->TypeName, "VertexCacheEffect");
    EXPECT_EQ(cache->Attributes().Find(VertexCacheEffect::ShapeCacheKey), nullptr) << "added only when bound";
    std::vector<std::string> names;
    for (const Attribute& record : cache->Attributes())
        if (!record.Hidden) names.push_back(record.Name);
    EXPECT_EQ(names, (std::vector<std::string>{"Influence", "ReferenceItem", "CacheFile", "RestFrame", "FlipXAxis",
                                               "FlipYAxis", "FlipZAxis", "Amount"}));
    const TFile& file = cache->Attributes().Get(VertexCacheEffect::CacheFileKey).Get<File>();
    EXPECT_EQ(file.Path, "");
    ASSERT_EQ(file.Extensions.size(), 1u);
    EXPECT_STREQ(file.Extensions[0], "mdd");
    EXPECT_EQ(file.FilterName, "Vertex Cache Files");
    EXPECT_EQ(file.Caption, "Open Vertex Cache");
    const Attribute& amount = cache->Attributes().Get(VertexCacheEffect::AmountKey);
    EXPECT_EQ(amount.GetMeta<Float>("min")->Data, -1.0f);
    EXPECT_EQ(*amount.GetMeta<int>("units"), Units::Percent);

    // Moving under the stack of a mesh is what adds the shape attribute, with one entry per vertex
    // of that mesh.
    ASSERT_TRUE(Registry::Reparent(cache, AddStack(mesh)));
    const Attribute& shape = cache->Attributes().Get(VertexCacheEffect::ShapeCacheKey);
    EXPECT_TRUE(shape.Hidden);
    EXPECT_EQ(shape.Get<MeshProperty3>().Size(), 4u);
}

// A cache the mesh export writes from an animated mesh plays back on another mesh of the same
// shape, frame by frame.
TEST_F(VertexCacheEffectTest, ExportedAnimationPlaysBack) {
    // The export call takes no range; the five frames expected from it below are 0 to 4 inclusive.
    GetAnimationPlayerController().SetFrameRange(0, 4);
    MeshItem* source = AddMesh(kQuad, kQuadFaces, "Source");
    auto* transform = AddEffect<TransformEffect>(AddStack(source), "Transform");
    NullItem* handle = AddReference(transform, {0, 0, 0});
    // The handle moves along X from 0 at frame 0 to 2 at frame 4, linearly.
    Attribute& x = handle->Attributes().Get(SceneItem::PositionXKey);
    CreateAnimationTrack(x);
    auto& track = dynamic_cast<AnimationTrack<Float>&>(*AnimationTracks.at(TrackKey{handle->Id, x.Id}));
    // Linear keys put x at 2 * 2/4 = 1 on frame 2, the value checked before the export.
    for (const auto& [frame, value] : {std::pair{0, 0.0f}, std::pair{4, 2.0f}}) {
        auto key = std::make_unique<Keyframe<Float>>(Float{value}, Interpolation::Linear, Interpolation::Linear);
        track.mKeys[frame] = std::move(key);
    }
    // Recorded from the live deformation before the export, so playback is compared with what the
    // source really did.
    std::vector<std::vector<Vector3>> exported;
    for (int k = 0; k <= 4; ++k) {
        GoTo(k);
        exported.push_back(Deformed(*source));
    }
    // Guards the comparison below: if the handle never moved the source, two still meshes would
    // match and prove nothing.
    ExpectNear(exported[2][1], kQuad[1] + Vector3{1, 0, 0}, 1e-6f, "the source at frame 2");
    const auto file = Scratch() / "exported.mdd";
    ASSERT_EQ(source->WriteMddToDisk(file.string()), "");

    MeshItem* target = AddMesh(kQuad, kQuadFaces, "Target");
    VertexCacheEffect* cache = AddCache(target);
    Point(*cache, file);
    EXPECT_EQ(cache->LoadError(), "");
    EXPECT_EQ(cache->FrameCount(), 5u);
    ASSERT_NE(Track(*cache), nullptr);
    EXPECT_EQ(Track(*cache)->mKeys.size(), 5u);
    EXPECT_EQ(EndVisibleFrame, 4);
    for (int k = 0; k <= 4; ++k) {
        SCOPED_TRACE(k);
        GoTo(k);
        const std::vector<Vector3> played = Deformed(*target);
        for (std::size_t i = 0; i != kQuad.size(); ++i) ExpectNear(played[i], exported[k][i], 1e-6f, std::to_string(i));
    }

    // "Amount" scales the shape without touching the track; -1 plays it inverted.
    GoTo(4);
    SetFloat(*cache, VertexCacheEffect::AmountKey, -1.0f);
    // At frame 4 the offset is 2 along X; times -1 it takes vertex 0 from 0 to -2.
    ExpectNear(Deformed(*target)[0], {-2, 0, 0}, 1e-6f, "inverted");
    SetFloat(*cache, VertexCacheEffect::AmountKey, 0.0f);
    EXPECT_EQ(Deformed(*target), kQuad);
    EXPECT_EQ(Track(*cache)->mKeys.size(), 5u);
}

TEST_F(VertexCacheEffectTest, KeysSitAtFrameZeroOnwardsAndOptionsReload) {
    MeshItem* mesh = AddMesh(kQuad, kQuadFaces);
    VertexCacheEffect* cache = AddCache(mesh);
    Point(*cache, WriteCache("three.mdd", 3, true));
    ASSERT_EQ(cache->LoadError(), "");
    std::vector<int> frames;
    for (const auto& [frame, key] : Track(*cache)->mKeys) frames.push_back(frame);
    // Sorted so that the check doesn't depend on the order in which mKeys is walked.
    std::sort(frames.begin(), frames.end());
    EXPECT_EQ(frames, (std::vector<int>{0, 1, 2}));

    GoTo(2);
    EXPECT_EQ(Deformed(*mesh), CacheFrame(2));
    GoTo(50);
    EXPECT_EQ(Deformed(*mesh), CacheFrame(2)) << "past the last key the last frame holds";

    // Flipping Y reloads: the cached y is negated before the rest position is subtracted.
    SetBool(*cache, VertexCacheEffect::FlipYAxisKey, true);
    GoTo(1);
    // Vertex 2 at frame 1 is cached at y = -1 and flips to 1, which is also its rest height, so it
    // ends at 1. Negating the offset of -2 instead would put it at 3.
    std::vector<Vector3> flipped = CacheFrame(1);
    for (Vector3& p : flipped) p.y = -p.y;
    EXPECT_EQ(Deformed(*mesh), flipped);

    // Without "RestFrame" the rest block is frame 0 and the last block is left unread.
    SetBool(*cache, VertexCacheEffect::FlipYAxisKey, false);
    SetBool(*cache, VertexCacheEffect::RestFrameKey, false);
    ASSERT_EQ(cache->LoadError(), "");
    GoTo(0);
    EXPECT_EQ(Deformed(*mesh), kQuad);
    // The header still counts three frames, now filled by the rest block, CacheFrame(0) and
    // CacheFrame(1), so each cached frame shows one frame late.
    GoTo(2);
    EXPECT_EQ(Deformed(*mesh), CacheFrame(1));
}

TEST_F(VertexCacheEffectTest, BadCachesAreReportedAndLeaveNoCache) {
    MeshItem* mesh = AddMesh(kQuad, kQuadFaces);
    VertexCacheEffect* cache = AddCache(mesh);
    const auto good = WriteCache("good.mdd", 2, true);

    const auto truncated = Scratch() / "truncated.mdd";
    {
        std::ifstream in{good, std::ios::binary};
        std::string bytes{std::istreambuf_iterator<char>{in}, {}};
        // A block here is 4 * 12 = 48 bytes, so losing 5 leaves the last one incomplete. The
        // temporary stream closes at the end of the statement, before the effect opens the file.
        std::ofstream{truncated, std::ios::binary} << bytes.substr(0, bytes.size() - 5);
    }
    const auto huge = Scratch() / "huge.mdd";
    // The length 8 is given because the literal holds zero bytes that would otherwise end it. Read
    // as big-endian numbers, it is 4294967280 frames of 4 vertices, followed by only 64 bytes.
    std::ofstream{huge, std::ios::binary} << std::string("\xff\xff\xff\xf0\0\0\0\4", 8) << std::string(64, '\0');
    struct Case {
        const char* Name;
        std::filesystem::path File;
        const char* Says;
    };
    const Case kCases[] = {
        {"Truncated", truncated, "truncated"},
        {"HugeFrameCount", huge, "4294967280 frames"},
        {"OtherVertexCount", WriteCache("six.mdd", 2, true, 6), "holds 6 vertices, but the mesh \"Mesh (1)\" has 4"},
        {"NoRestBlock", WriteCache("norest.mdd", 2, false), "RestFrame"},
        {"Missing", Scratch() / "missing.mdd", "missing.mdd"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.Name);
        // Each case starts from a cache that loaded and moved the mesh, so the missing track below
        // shows that the failed load removed it.
        Point(*cache, good);
        GoTo(1);
        ASSERT_EQ(Deformed(*mesh), CacheFrame(1));

        Point(*cache, c.File);
        EXPECT_NE(cache->LoadError().find(c.File.filename().string()), std::string::npos) << cache->LoadError();
        EXPECT_NE(cache->LoadError().find(c.Says), std::string::npos) << cache->LoadError();
        EXPECT_EQ(Track(*cache), nullptr);
        EXPECT_EQ(cache->FrameCount(), 0u);
        GoTo(1);
        EXPECT_EQ(Deformed(*mesh), kQuad) << "the mesh is back at rest";
    }
    // Pointing at a matching file afterwards loads it.
    Point(*cache, good);
    EXPECT_EQ(cache->LoadError(), "");
    GoTo(1);
    EXPECT_EQ(Deformed(*mesh), CacheFrame(1));
}

TEST_F(VertexCacheEffectTest, MeshWithAnotherVertexCountAfterLoading) {
    MeshItem* mesh = AddMesh(kQuad, kQuadFaces);
    VertexCacheEffect* cache = AddCache(mesh);
    Point(*cache, WriteCache("quad.mdd", 2, true));
    GoTo(1);
    ASSERT_EQ(Deformed(*mesh), CacheFrame(1));

    // Six vertices now: the shape cache follows and the four-vertex cache no longer fits.
    const std::vector<Vector3> six{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {2, 0, 0}, {2, 1, 0}};
    Load(*mesh, six, {{0, 1, 2}, {0, 2, 3}, {1, 4, 5}, {1, 5, 2}});
    GoTo(1);
    EXPECT_EQ(cache->Attributes().Get(VertexCacheEffect::ShapeCacheKey).Get<MeshProperty3>().Size(), 6u);
    // The path was not touched: loading the new mesh alone is enough to make the effect report
    // that the cache doesn't fit.
    EXPECT_NE(cache->LoadError().find("holds 4 vertices"), std::string::npos) << cache->LoadError();
    EXPECT_EQ(Deformed(*mesh), six);
}
