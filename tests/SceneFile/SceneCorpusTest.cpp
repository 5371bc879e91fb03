// SceneCorpusTest.cpp: the fuzzing corpus (scene files written by the writer: one per class, the
// worked example, every kind of track, odd names) is what the writer writes now and loads
// cleanly; every damaged file gives its expected outcome. Both sets go through the fuzz entry.
//
// To write the corpus again after a change of the format or of an item class:
//   PLASTIVOX_WRITE_CORPUS=1 build/test/tests/SceneFileTests --gtest_filter='SceneCorpus*'
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Effects/VertexMorphEffect.h"
#include "SceneFile/SceneFuzzEntry.h"
#include "SceneFileFixture.h"
#include "Support/TestFiles.h"

namespace Plastivox {
namespace {

namespace fs = std::filesystem;

// A missing file would read as empty text, so the callers check that the file exists first.
std::string ReadFile(const fs::path& path) {
    std::ifstream stream{path, std::ios::binary};
    std::ostringstream text;
    text << stream.rdbuf();
    return text.str();
}

// Each corpus file is described by a builder that makes its scene through the fixture's helpers.
// The same table serves to write the files and to check them.
class SceneCorpusTest : public SceneFileTest::SceneFileTest {
public:
    using Builder = std::function<void()>;

    // File name -> the scene it holds.
    std::vector<std::pair<std::string, Builder>> Scenes() {
        // The builders are only stored here. Each runs later, after SetUp has given it a fresh
        // scene.
        std::vector<std::pair<std::string, Builder>> scenes;
        for (const std::string& className : ItemClassRegistry::ClassNames())
            scenes.emplace_back("class-" + className + ".plasto", [className] {
                // Every class scene contains a camera. For CameraItem the item under test is that
                // camera, so no second one is added.
                if (className != "CameraItem") Add("CameraItem", "Camera");
                Add(className, className);
            });
        scenes.emplace_back("worked-example.plasto", [] {
            Add("CameraItem", "Camera");
            SceneItem* rig = Add("NullItem", "Rig");
            SceneItem* target = Add("NullItem", "Target", rig);
            // The attribute's stored value is separate from its keys, and both end up in the file.
            Record(target, "PositionY").Get<Float>() = 2.5f;
            auto& track = MakeTrack<Float>(target, "PositionY");
            AddKey(track, 0, Float{0.0f}, Interpolation::Smooth, Interpolation::Linear);
            AddKey(track, 24, Float{2.5f}, Interpolation::Linear, Interpolation::Smooth);
        });
        scenes.emplace_back("every-track.plasto", [] {
            Add("CameraItem", "Camera");
            SceneItem* null = Add("NullItem", "Null");
            SceneItem* grid = Add("GridItem", "Grid");
            SceneItem* material = Add("MatCapMaterialItem", "Material");
            SceneItem* mesh = Add("MeshItem", "Mesh");
            Record(mesh, "Object").Get<File>().Path = "/Cube";
            SceneItem* stack = Add("DeformStack", "Stack", mesh);
            auto* morph = dynamic_cast<VertexMorphEffect*>(Add("VertexMorphEffect", "Morph", stack));
            // Pending changes are handled before the morph array is copied below, so the copy has
            // their result.
            Registry::ProcessChanges();
            // A negative frame and a negative zero: the minus sign has to survive in both.
            AddKey(MakeTrack<Float>(null, "PositionX"), -5, Float{-0.0f}, Interpolation::Stepped, Interpolation::Linear);
            AddKey(MakeTrack<Float>(null, "PositionX"), 10, Float{1e16f});
            AddKey(MakeTrack<ColorRgba>(null, "Color"), 3, ColorRgba{Color4{0.25f, 0.5f, 1.0f, 0.1f}});
            // The key takes its options from the item's own record, so index 2 refers to the same
            // list as the stored value.
            AddKey(MakeTrack<Choice>(null, "Shape"), 7, Choice{TChoice{2, Record(null, "Shape").Get<Choice>().Options}});
            // The smallest 32-bit integer. It is written as a subtraction because 2147483648 does
            // not fit an int literal.
            AddKey(MakeTrack<Integer>(grid, "HalfSize"), 1, Integer{-2147483647 - 1});
            AddKey(MakeTrack<Integer>(grid, "HalfSize"), 2, Integer{100});
            AddKey(MakeTrack<Boolean>(mesh, "Wireframe"), 0, Boolean{true});
            AddKey(MakeTrack<File>(mesh, "Object"), 4, File{TFile{"/Cone", {}, {}, {}}});
            // The reference needs an existing id, so the material is created before this point.
            Record(mesh, "Material").Get<ItemId>() = material->Id;
            AddKey(MakeTrack<ItemId>(mesh, "Material"), 6, ItemId{material->Id});
            MeshProperty3 shape{*morph->GetMorph()};
            // Element 2 becomes (2, -0.5, 0.125). Small values like these are exact in a float.
            for (std::size_t i = 0; i != shape.Size(); ++i) shape[i] = Vector3{float(i), -0.5f, 0.125f};
            // Copied into the record first, because the next line moves shape into the key and
            // leaves nothing to rely on.
            Record(morph, "Morph").Value = MeshProperty3{shape};
            AddKey(MakeTrack<MeshProperty3>(morph, "Morph"), 12, std::move(shape));
            MakeTrack<Float>(morph, "Influence");  // a track without keys
        });
        // Names with quotes, tabs, repeated and trailing spaces, UTF-8 bytes and braces, an empty
        // name, and one made of the format's own keywords, which must be read as a name.
        scenes.emplace_back("odd-names.plasto", [] {
            Add("CameraItem", "a\"b");
            SceneItem* parent = Add("NullItem", "tab\tand  spaces ");
            Add("NullItem", "caf\xc3\xa9 \xe2\x9c\x93 {braces} \"\"", parent);
            Add("NullItem", "", parent);
            Add("NullItem", "PlastivoxScene SceneItems Item Type Name");
        });
        return scenes;
    }

    static fs::path Folder(const std::string& set) { return fs::path{Plastivox::Test::DataFile("SceneFiles")} / set; }
};

TEST_F(SceneCorpusTest, CorpusIsWhatTheWriterWritesAndLoads) {
    // Any value of the variable turns writing on, even an empty one, since only its presence is
    // tested.
    const bool write = std::getenv("PLASTIVOX_WRITE_CORPUS") != nullptr;
    if (write) fs::create_directories(Folder("corpus"));
    for (const auto& [name, build] : Scenes()) {
        SCOPED_TRACE(name);
        // All scenes run inside one test, so the fixture is set up again for each. Otherwise a
        // scene would also contain the items of the one before.
        SetUp();
        build();
        Registry::ProcessChanges();
        const std::string text = Save();
        const fs::path path = Folder("corpus") / name;
        if (write) {
            std::ofstream{path, std::ios::binary} << text;
        } else {
            // ASSERT leaves the whole test, so the first missing file hides the state of the later
            // ones; an outdated file only reports and goes on.
            ASSERT_TRUE(fs::exists(path)) << "missing; write the corpus again (see the top of this file)";
            EXPECT_EQ(ReadFile(path), text) << "out of date; write the corpus again (see the top of this file)";
        }
        // Loads the text just written, not the file, so a run that rewrites the corpus still
        // checks that it loads.
        EXPECT_EQ(FuzzSceneLoad(text), "");
    }
}

// Every file of the folder, hand-made or a minimised finding of the fuzzer, with its outcome in
// expected.txt: "<file> ok" or "<file> <start of the error text>".
TEST_F(SceneCorpusTest, DamagedFilesGiveTheirOutcome) {
    std::ifstream list{Folder("damaged") / "expected.txt"};
    ASSERT_TRUE(list) << "no expected.txt";
    std::string line;
    std::size_t count = 0;
    while (std::getline(list, line)) {
        if (line.empty() || line[0] == '#') continue;
        // The first space ends the file name, so names in this folder cannot contain spaces. The
        // rest of the line, spaces included, is the outcome.
        const std::size_t space = line.find(' ');
        ASSERT_NE(space, std::string::npos) << line;
        const std::string name = line.substr(0, space);
        const std::string expected = line.substr(space + 1);
        SCOPED_TRACE(name);
        ASSERT_TRUE(fs::exists(Folder("damaged") / name));
        const std::string error = FuzzSceneLoad(ReadFile(Folder("damaged") / name));
        if (expected == "ok") {
            EXPECT_EQ(error, "");
        } else {
            // The listed text need only be the start of the error, so a line can leave out details
            // at the end.
            EXPECT_EQ(error.substr(0, expected.size()), expected) << error;
        }
        ++count;
    }
    // Every file is listed.
    std::size_t files = 0;
    // A file without a line makes files larger than count, and a line given twice makes count
    // larger. A line without a file has already failed above.
    for (const auto& entry : fs::directory_iterator(Folder("damaged")))
        if (entry.path().filename() != "expected.txt") ++files;
    EXPECT_EQ(files, count);
}

}  // namespace
}  // namespace Plastivox
