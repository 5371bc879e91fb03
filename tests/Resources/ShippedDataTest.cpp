// The data the build generates into the run directory and the "plastivox-data" group: matcaps,
// starter objects, thumbnails and icons. These tests run in the run directory, as the program
// does; the generator's own runs go to scratch directories.
#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <unordered_set>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "Core/Image.h"
#include "Core/Resource.h"
#include "Geometry/MeshKernel.h"
#include "Support/TestFiles.h"

namespace Plastivox {
namespace {

// Checks generated assets by decoding them and measuring pixels and geometry, then runs the
// generator itself to test repeatability and failure. Images and meshes are opened by relative
// path, so the working directory matters, while icons come from the resource group. The starter
// object tests run once for each row of kStarterCases. The generator tests start a child process
// that writes to a scratch directory, and compare files through ReadBytes, which gives an empty
// string for a file it cannot open.
std::string ReadBytes(const std::filesystem::path& path) {
    std::ifstream in{path, std::ios::binary};
    return {std::istreambuf_iterator<char>{in}, std::istreambuf_iterator<char>{}};
}

TEST(ShippedData, MatCapsAreDistinctRgbSquaresAndTheDefaultIsNeutral) {
    // Holds whole pixel buffers, so two matcaps collide only when all their bytes agree; insert
    // then reports false in second.
    std::set<std::vector<std::uint8_t>> seen;
    for (int index = 1; index <= 49; ++index) {
        SCOPED_TRACE(index);
        Image2D image;
        ASSERT_TRUE(LoadImage(fmt::format("Textures/{:05}.png", index), image));
        EXPECT_EQ(image.Format(), ImagePixelFormat::RGB8);
        EXPECT_EQ(image.Size(), (Vector2i{512, 512}));
        EXPECT_TRUE(seen.insert(image.Data()).second) << "a second matcap with the same pixels";
    }
    // Together with the loop, this pins the end of the numbering at 49.
    EXPECT_FALSE(std::filesystem::exists("Textures/00050.png"));

    Image2D clay;
    ASSERT_TRUE(LoadImage("Textures/00027.png", clay));
    const std::vector<std::uint8_t>& bytes = clay.Data();
    // Three bytes make one pixel, so i / 3 is the pixel's number. ASSERT stops at the first
    // coloured pixel; EXPECT could report up to 262,144 of them.
    for (std::size_t i = 0; i + 2 < bytes.size(); i += 3) {
        ASSERT_EQ(bytes[i], bytes[i + 1]) << "pixel " << i / 3 << " is not grey";
        ASSERT_EQ(bytes[i], bytes[i + 2]) << "pixel " << i / 3 << " is not grey";
    }
    // Mid grey where the sphere faces the viewer; corners keep the rim, not black.
    const std::uint8_t centre = *clay.Pixel(256, 256);
    // One channel is enough here, since the loop above has shown all three to be equal.
    EXPECT_GT(centre, 80);
    EXPECT_LT(centre, 200);
    EXPECT_GT(*clay.Pixel(0, 0), 0);
    EXPECT_GT(*clay.Pixel(511, 511), 0);
}

// Vertices is a target and not an exact count: the test accepts a ratio strictly between 0.75 and
// 1.25, so 100,000 allows 75,001 to 124,999.
struct StarterCase {
    const char* Name;
    std::size_t Vertices;
};
// Name is both the file stem under ContentObjects and the suffix of the test's name, so it must be
// unique and use only letters, digits and underscores.
constexpr StarterCase kStarterCases[] = {
    {"Box_A", 200'000},     {"Box_B", 800'000},       {"Capsule_A", 200'000}, {"Capsule_B", 300'000}, {"IcoSphere_A", 1'000'000},
    {"IcoSphere_B", 300'000}, {"RoundCube", 300'000}, {"TallBox", 200'000},   {"Torus", 100'000},
};

class StarterObjectTest : public ::testing::TestWithParam<StarterCase> {};

TEST_P(StarterObjectTest, ReadsBackClosedWeldedCentredAndInRange) {
    const StarterCase& c = GetParam();
    MeshKernel kernel;
    // The reader returns its error as text; an empty string means success, and a failure prints
    // the reason.
    ASSERT_EQ(ReadMeshFile(fmt::format("ContentObjects/{}.obj", c.Name), kernel), "");
    const double ratio = static_cast<double>(kernel.n_vertices()) / static_cast<double>(c.Vertices);
    EXPECT_GT(ratio, 0.75);
    EXPECT_LT(ratio, 1.25);

    // Closed and manifold: no boundary anywhere, every face a triangle of non-zero area.
    std::size_t boundary = 0, degenerate = 0, nonTriangles = 0;
    // Counts vertices that lie on a border as well as those where the surface is not manifold, so
    // zero rules out both.
    for (auto vertex : kernel.vertices())
        if (kernel.is_boundary(vertex) || !kernel.is_manifold(vertex)) ++boundary;
    for (auto face : kernel.faces()) {
        std::vector<Vector3> corners;
        for (auto vertex : kernel.fv_range(face)) corners.push_back(kernel.point(vertex));
        // Skips other polygons before corners[2] is read, so the area test sees triangles only.
        if (corners.size() != 3) {
            ++nonTriangles;
            continue;
        }
        // The cross product's length is twice the triangle's area, and is zero when corners
        // coincide or lie on one line.
        if (glm::length(glm::cross(corners[1] - corners[0], corners[2] - corners[0])) <= 0.0f) ++degenerate;
    }
    EXPECT_EQ(boundary, 0u);
    EXPECT_EQ(degenerate, 0u);
    EXPECT_EQ(nonTriangles, 0u);
    // Euler characteristic of a closed surface: 2 for the sphere-like objects, 0 for the torus.
    const long euler = static_cast<long>(kernel.n_vertices()) - static_cast<long>(kernel.n_edges()) +
                       static_cast<long>(kernel.n_faces());
    // Worked example: a closed triangle mesh has 3F = 2E, so a torus with 100,000 vertices has
    // 300,000 edges and 200,000 faces, giving 0. A sphere-like mesh with as many vertices has
    // 299,994 edges and 199,996 faces, giving 2. The signed casts matter because V - E is negative
    // on the way.
    EXPECT_EQ(euler, std::string{c.Name} == "Torus" ? 0 : 2);

    // Welded: no two vertices at one place (a seam duplicate would let a brush tear it open).
    std::unordered_set<std::string> positions;
    // The bounds start inverted, so the first vertex replaces both.
    Vector3 low{1e9f}, high{-1e9f};
    for (auto vertex : kernel.vertices()) {
        const Vector3 p = kernel.point(vertex);
        // The key is the raw bytes of the position, so only exactly equal coordinates merge; there
        // is no tolerance.
        positions.insert(std::string{reinterpret_cast<const char*>(&p), sizeof p});
        low = glm::min(low, p);
        high = glm::max(high, p);
    }
    EXPECT_EQ(positions.size(), kernel.n_vertices());
    const Vector3 extent = high - low, centre = (high + low) * 0.5f;
    // The longest side must measure 1.9 to 2.1, whichever axis it lies on. The centre tested next
    // is that of the bounding box, not the mean of the vertices.
    EXPECT_NEAR(std::max({extent.x, extent.y, extent.z}), 2.0f, 0.1f);
    EXPECT_LT(glm::length(centre), 0.01f);
    // Counter-clockwise seen from outside: the signed volume is positive.
    double volume = 0.0;
    for (auto face : kernel.faces()) {
        std::vector<Vector3> corners;
        for (auto vertex : kernel.fv_range(face)) corners.push_back(kernel.point(vertex));
        // Adds the signed volume of the tetrahedron between the origin and the face. Corners
        // (1,0,0), (0,1,0), (0,0,1) give 1/6, and swapping two of them gives -1/6, so a mesh wound
        // inwards sums to a negative volume.
        volume += glm::dot(corners[0], glm::cross(corners[1], corners[2])) / 6.0;
    }
    EXPECT_GT(volume, 0.1);
}

TEST_P(StarterObjectTest, ThumbnailIsAnRgbaSquareWithATransparentGround) {
    Image2D image;
    ASSERT_TRUE(LoadImage(fmt::format("ContentObjects/{}.png", GetParam().Name), image));
    EXPECT_EQ(image.Format(), ImagePixelFormat::RGBA8);
    ASSERT_EQ(image.Size(), (Vector2i{128, 128}));
    // Offset 3 is alpha in RGBA, so all four corners must be fully transparent.
    for (auto [x, y] : {std::pair{0, 0}, {127, 0}, {0, 127}, {127, 127}}) EXPECT_EQ(image.Pixel(x, y)[3], 0) << x << "," << y;
    std::size_t opaque = 0;
    std::set<std::uint8_t> shades;
    for (int y = 0; y != 128; ++y) {
        for (int x = 0; x != 128; ++x) {
            // Partly transparent pixels, such as soft edges, count neither as cover nor as shades.
            if (image.Pixel(x, y)[3] != 255) continue;
            ++opaque;
            shades.insert(image.Pixel(x, y)[0]);
        }
    }
    // The object covers a good part of the picture and is shaded, not a flat cut-out.
    EXPECT_GT(opaque, 128u * 128u / 20u);
    EXPECT_GT(shades.size(), 20u);
}

// The generator lambda names each instance after its object, so a failure shows Box_A instead of
// an index.
INSTANTIATE_TEST_SUITE_P(All, StarterObjectTest, ::testing::ValuesIn(kStarterCases),
                         [](const auto& info) { return std::string{info.param.Name}; });

TEST(ShippedData, IconsAreInTheDataGroupAtTheirSizes) {
    const Resource data{"plastivox-data"};
    const std::array<const char*, 10> brushes{"Clay", "Flatten", "Grab", "InflateDeflate", "PushPull",
                                              "Restore", "ShrinkExpand", "Smooth", "Smudge", "Twirl"};
    std::set<std::vector<std::uint8_t>> brushPixels;
    // Hands the pixels back by reference because ASSERT needs a void function. A fatal failure
    // leaves only the lambda, with pixels still empty, and the loop goes on to the next icon.
    auto check = [&](const std::string& name, int size, std::vector<std::uint8_t>& pixels) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(data.HasFile(name));
        const std::vector<std::uint8_t> bytes = data.GetRaw(name);
        // Not interlaced: the IHDR's last byte (offset 8 + 8 + 12).
        ASSERT_GT(bytes.size(), 29u);
        EXPECT_EQ(bytes[28], 0);
        Image2D image;
        ASSERT_TRUE(DecodeImage(bytes.data(), bytes.size(), image, nullptr, name));
        EXPECT_EQ(image.Format(), ImagePixelFormat::RGBA8);
        EXPECT_EQ(image.Size(), (Vector2i{size, size}));
        std::size_t visible = 0;
        // Starts at the first alpha byte and adds 1 for each pixel more than half opaque. For size
        // 96 the limit is 9216 / 50 = 184, for size 16 it is 5.
        for (std::size_t i = 3; i < image.Data().size(); i += 4) visible += image.Data()[i] > 128;
        EXPECT_GT(visible, static_cast<std::size_t>(size * size) / 50) << "blank";
        pixels = image.Data();
    };
    for (const char* brush : brushes) {
        std::vector<std::uint8_t> pixels;
        check(fmt::format("Icons/{}.png", brush), 96, pixels);
        EXPECT_TRUE(brushPixels.insert(pixels).second) << brush << " looks like another brush";
    }
    for (int size : {16, 24, 32, 48, 64, 96, 128, 256}) {
        std::vector<std::uint8_t> pixels;
        check(fmt::format("Icons/icon{}.png", size), size, pixels);
    }
}

// Runs the generator with the two folders; returns its exit status.
int RunGenerator(const std::filesystem::path& icons, const std::filesystem::path& data) {
    // The quotes keep paths with spaces whole. The shell opens stderr.txt in the data folder's
    // parent before the generator starts, so that parent must already exist.
    const std::string command = fmt::format("\"{}\" \"{}\" \"{}\" 2>\"{}\"", PLASTIVOX_DATA_GENERATOR, icons.string(),
                                            data.string(), (data.parent_path() / "stderr.txt").string());
    return std::system(command.c_str());
}

TEST(DataGenerator, AnotherRunWritesTheSameBytes) {
    const std::filesystem::path scratch = Plastivox::Test::ScratchDirectory();
    ASSERT_EQ(RunGenerator(scratch / "Icons", scratch / "bin"), 0);
    std::size_t compared = 0;
    // Pairs each scratch folder with its built counterpart: icons with the configured icon
    // directory, the others with folders of the run directory.
    for (const auto& [mine, built] : {std::pair{scratch / "Icons", std::filesystem::path{PLASTIVOX_ICON_DIR}},
                                      {scratch / "bin" / "Textures", std::filesystem::path{"Textures"}},
                                      {scratch / "bin" / "ContentObjects", std::filesystem::path{"ContentObjects"}}}) {
        // Walks the new files, so a file found only in the built folder is not noticed.
        for (const auto& entry : std::filesystem::directory_iterator{mine}) {
            SCOPED_TRACE(entry.path().string());
            const std::filesystem::path other = built / entry.path().filename();
            ASSERT_TRUE(std::filesystem::exists(other));
            // Compares inside EXPECT_TRUE so that a mismatch does not print whole binary files.
            EXPECT_TRUE(ReadBytes(entry.path()) == ReadBytes(other));
            ++compared;
        }
    }
    // 10 brushes and 8 program icons, 49 matcaps, and 9 objects with a mesh and a thumbnail each:
    // 85 files. Without the count, empty folders would pass.
    EXPECT_EQ(compared, 18u + 49u + 18u);
    std::filesystem::remove_all(scratch);
}

TEST(DataGenerator, AnUnwritableRunDirectoryFailsWithAMessageAndLeavesNothingBehind) {
    const std::filesystem::path scratch = Plastivox::Test::ScratchDirectory();
    // The run directory's "Textures" is taken by a file, so the folder cannot be made.
    std::filesystem::create_directories(scratch / "bin");
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // generator runs.
    std::ofstream{scratch / "bin" / "Textures"} << "in the way";
    EXPECT_NE(RunGenerator(scratch / "Icons", scratch / "bin"), 0);
    const std::string message = ReadBytes(scratch / "stderr.txt");
    // The message must name the blocked folder, not merely exist.
    EXPECT_NE(message.find("Textures"), std::string::npos) << message;
    EXPECT_FALSE(std::filesystem::exists(scratch / "bin" / "ContentObjects" / "Box_A.obj"));
    // The blocking file must survive with its content unchanged.
    EXPECT_EQ(ReadBytes(scratch / "bin" / "Textures"), "in the way");
    std::filesystem::remove_all(scratch);
}

}  // namespace
}  // namespace Plastivox
