// ResourceTest.cpp: lookup of compiled-in resource groups, with the test-only group "test-data"
// (tests/Support/TestData.qrc) and the program's own "Shaders" group.
#include <string>
#include <vector>

#include <QDirIterator>
#include <gtest/gtest.h>

#include "Core/Image.h"
#include "Core/Resource.h"

namespace Plastivox {
namespace {

TEST(ResourceTest, PathJoinsGroupAndName) {
    EXPECT_EQ(Resource{"Shaders"}.Path("Shaders/WireShader.vert"), ":/Shaders/Shaders/WireShader.vert");
    EXPECT_EQ(Resource{"test-data"}.Group(), "test-data");
}

TEST(ResourceTest, HasFile) {
    const Resource data{"test-data"};
    struct Case { const char* Name; bool Present; };
    const Case cases[] = {
        {"hello.txt", true},
        {"Nested/bytes.bin", true},
        {"Nested/checker.png", true},
        {"Nested", false},  // a folder is not a file
        {"", false},
        {"missing.txt", false},
        {"Hello.txt", false},  // names are case-sensitive
        {"ResourceTest/hello.txt", false},  // aliases are relative to the group's base folder
    };
    for (const Case& c : cases) EXPECT_EQ(data.HasFile(c.Name), c.Present) << c.Name;
    EXPECT_FALSE(Resource{"no-such-group"}.HasFile("hello.txt"));
}

TEST(ResourceTest, GetStringAndGetRaw) {
    const Resource data{"test-data"};
    EXPECT_EQ(data.GetString("hello.txt"), "Hello, resources!\n");
    // Embedded zero bytes are kept.
    const std::vector<std::uint8_t> expected{0x00, 0x01, 0xff, 0x00, 0x7f};
    EXPECT_EQ(data.GetRaw("Nested/bytes.bin"), expected);
    EXPECT_EQ(data.GetString("Nested/bytes.bin"), std::string("\x00\x01\xff\x00\x7f", 5));
}

TEST(ResourceTest, ImagesDecodeFromResources) {
    const std::vector<std::uint8_t> bytes = Resource{"test-data"}.GetRaw("Nested/checker.png");
    Image2D image;
    std::string error;
    ASSERT_TRUE(DecodeImage(bytes.data(), bytes.size(), image, &error, "Nested/checker.png")) << error;
    EXPECT_EQ(image.Format(), ImagePixelFormat::RGBA8);
    EXPECT_EQ(image.Size(), (Vector2i{2, 2}));
    // The bottom row comes first: blue, then half-transparent white.
    EXPECT_EQ(image.Pixel(0, 0)[2], 255);
    EXPECT_EQ(image.Pixel(1, 0)[3], 128);
    EXPECT_EQ(image.Pixel(0, 1)[0], 255);
}

TEST(ResourceTest, EveryShaderOfTheShadersGroupIsReadable) {
    // The program's shaders sit under the folder name relative to Sources/, e.g. "Shaders/X.vert".
    const Resource shaders{"Shaders"};
    QDirIterator it{":/Shaders", QDir::Files, QDirIterator::Subdirectories};
    int count = 0;
    while (it.hasNext()) {
        ++count;
        const std::string path = it.next().toStdString();
        const std::string name = path.substr(std::string{":/Shaders/"}.size());
        SCOPED_TRACE(name);
        EXPECT_TRUE(shaders.HasFile(name));
        EXPECT_FALSE(shaders.GetString(name).empty());
    }
    EXPECT_GT(count, 0) << "the Shaders group is not compiled into this executable";
}

TEST(ResourceDeathTest, MissingFilesAssertNamingGroupAndFile) {
    const Resource data{"test-data"};
    EXPECT_DEATH(data.GetString("Nested/missing.txt"),
                 "failed at .*ResourceTest\\.cpp:[0-9]+\n"
                 "Resource::GetString\\(\\): no file Nested/missing\\.txt in the resource group test-data");
    EXPECT_DEATH(data.GetRaw("Nested"), "Resource::GetRaw\\(\\): no file Nested in the resource group test-data");
    EXPECT_DEATH(Resource{"Shaders"}.GetString("Shaders/NoSuchShader.vert"),
                 "no file Shaders/NoSuchShader\\.vert in the resource group Shaders");
}

}  // namespace
}  // namespace Plastivox
