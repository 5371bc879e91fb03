// SaveSceneTest.cpp: saving to a file, and every way a save can fail leaving the old file as it
// was and no temporary file behind.
#include <algorithm>
#include <filesystem>
#include <functional>
#include <fstream>
#include <sstream>
#include <string>

#include <unistd.h>

#include <gtest/gtest.h>

#include "Effects/VertexMorphEffect.h"
#include "SceneFile/MeshVectorCodec.h"
#include "SceneFile/SaveScene.h"
#include "SceneFileFixture.h"
#include "Support/TestFiles.h"

namespace Plastivox {
namespace {

namespace fs = std::filesystem;

// Failures are provoked through global hooks (SceneSaveAfterLastWrite, SceneCompressionFails,
// SceneArraySizeCap). A test that sets one affects every later save until the hook is reset.
class SaveSceneTest : public SceneFileTest::SceneFileTest {
protected:
    // Runs after a failed test too, so a hook left set by an early exit does not reach the next
    // test. The cap goes back to 2^30 bytes, which is 1073741824.
    void TearDown() override {
        SceneSaveAfterLastWrite = nullptr;
        SceneCompressionFails = false;
        SceneArraySizeCap = std::uint64_t{1} << 30;
        SceneFileTest::TearDown();
    }

    // Binary mode keeps the bytes as they are. A file that cannot be opened gives an empty string,
    // which differs from the old contents the tests expect.
    static std::string Read(const fs::path& path) {
        std::ifstream stream{path, std::ios::binary};
        std::ostringstream text;
        text << stream.rdbuf();
        return text.str();
    }

    // Truncates an existing file. The stream closes on return, so the text is on file before
    // SaveScene runs.
    static void Write(const fs::path& path, const std::string& text) {
        std::ofstream stream{path, std::ios::binary};
        stream << text;
    }

    // Only the listed file names are in the folder.
    static std::vector<std::string> Listing(const fs::path& folder) {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
        // The order of directory_iterator is unspecified, so the names are sorted to make two
        // listings comparable.
        std::sort(names.begin(), names.end());
        return names;
    }

    // The morph effect matters most here: its "Morph" attribute is the array that the compression
    // and size tests make the save fail on.
    void BuildScene() {
        Add("CameraItem", "Camera");
        SceneItem* mesh = Add("MeshItem", "Mesh");
        SceneItem* stack = Add("DeformStack", "Stack", mesh);
        Add("VertexMorphEffect", "Morph", stack);
    }
};

TEST_F(SaveSceneTest, SavesAndReplacesWholeFile) {
    const fs::path folder = Plastivox::Test::ScratchDirectory();
    const fs::path path = folder / "scene.plasto";
    // If the save wrote over the old bytes without cutting the file, a tail of x characters would
    // remain and the comparison with Save() would fail.
    Write(path, std::string(100000, 'x'));  // longer than the scene
    BuildScene();
    EXPECT_EQ(SaveScene(path), "");
    // Save() writes the same scene to memory, so it has to be called before LoadScene replaces the
    // scene.
    EXPECT_EQ(Read(path), Save());
    EXPECT_EQ(Listing(folder), std::vector<std::string>{"scene.plasto"});
    // And it loads from the file.
    EXPECT_EQ(LoadScene(path, &Warnings), "");
    EXPECT_NE(Registry::FindByName("Morph"), nullptr);
}

TEST_F(SaveSceneTest, FailuresKeepTheOldFile) {
    BuildScene();
    const std::string old = "PlastivoxScene 1\n\nSceneItems\n{\n}\n\nItemProperties\n{\n}\n";
    // One way to fail. Prepare sets a hook or changes the folder, then returns the path to save
    // to.
    struct Case {
        const char* Name;
        std::function<fs::path(const fs::path& folder)> Prepare;  // the target path
        std::string Message;  // what the error text holds after the path
    };
    const std::vector<Case> cases{
        {"missing folder", [](const fs::path& folder) { return folder / "missing" / "scene.plasto"; },
         ": Could not open file for writing!\n Error: No such file or directory"},
        {"stream failure at the last write",
         [](const fs::path& folder) {
             // Setting badbit makes the stream report failure although all the text was handed to
             // it, as a late write error would.
             SceneSaveAfterLastWrite = [](std::ostream& stream) { stream.setstate(std::ios::badbit); };
             return folder / "scene.plasto";
         },
         ": Could not write the file (is the disk full?)"},
        {"failed compression",
         [](const fs::path& folder) {
             SceneCompressionFails = true;
             return folder / "scene.plasto";
         },
         ": Compression failed (item \"Morph\", attribute \"Morph\")"},
        {"target is a folder",
         [](const fs::path& folder) {
             // A folder in the place of the target cannot be replaced by a file.
             fs::create_directory(folder / "taken.plasto");
             return folder / "taken.plasto";
         },
         ": Cannot write"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.Name);
        const fs::path folder = Plastivox::Test::ScratchDirectory();
        Write(folder / "scene.plasto", old);
        // Prepare comes after the old file is written and before the listing, so a folder it makes
        // counts as already there, not as something the save left behind.
        const fs::path path = test.Prepare(folder);
        const std::vector<std::string> before = Listing(folder);
        const std::string error = SaveScene(path);
        EXPECT_EQ(error.substr(0, path.string().size()), path.string());
        // Only the start of the message is compared, so more detail may follow it.
        EXPECT_EQ(error.substr(path.string().size(), test.Message.size()), test.Message) << error;
        EXPECT_EQ(Read(folder / "scene.plasto"), old);
        EXPECT_EQ(Listing(folder), before);
        // The next case must start without hooks. A compression failure still switched on would
        // hide the "Cannot write" error of the folder case.
        SceneSaveAfterLastWrite = nullptr;
        SceneCompressionFails = false;
    }
}

TEST_F(SaveSceneTest, AnArrayTheReaderWouldRefuseIsNotSaved) {
    BuildScene();
    // Ten elements of three 4-byte floats make 120 bytes, above the cap of 100 set next.
    Registry::FindByName("Morph")->Attributes().Get(VertexMorphEffect::MorphKey).Value = AttributeValue{MeshProperty3{10}};
    SceneArraySizeCap = 100;  // the array holds 120 bytes
    const fs::path folder = Plastivox::Test::ScratchDirectory();
    Write(folder / "scene.plasto", "old");
    const std::string error = SaveScene(folder / "scene.plasto");
    EXPECT_NE(error.find("item \"Morph\", attribute \"Morph\" holds 120 bytes, more than the 100"), std::string::npos) << error;
    EXPECT_EQ(Read(folder / "scene.plasto"), "old");
    EXPECT_EQ(Listing(folder), std::vector<std::string>{"scene.plasto"});
}

TEST_F(SaveSceneTest, ReadOnlyFolder) {
    // Permission bits do not stop the superuser, so the expected error would never come.
    if (geteuid() == 0) GTEST_SKIP() << "the superuser writes into read-only folders";
    BuildScene();
    const fs::path folder = Plastivox::Test::ScratchDirectory();
    Write(folder / "scene.plasto", "old");
    // Without write permission the folder can be listed and its files read, but no entry can be
    // created or renamed in it.
    fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
    const std::string error = SaveScene(folder / "scene.plasto");
    // Restored before the checks, so the folder does not stay read-only whatever they find.
    fs::permissions(folder, fs::perms::owner_all);
    EXPECT_NE(error.find(": Could not open file for writing!\n Error: Permission denied"), std::string::npos) << error;
    EXPECT_EQ(Read(folder / "scene.plasto"), "old");
    EXPECT_EQ(Listing(folder), std::vector<std::string>{"scene.plasto"});
}

}  // namespace
}  // namespace Plastivox
