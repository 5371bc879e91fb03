// BufferGLTest.cpp: uploads, mapping and read-back of GL buffers, including empty ones, and
// the fatal assertion of a map GL refuses.
#include <epoxy/gl.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include <gtest/gtest.h>

#include "Core/Buffer.h"
#include "Core/Mesh.h"
#include "Support/GLFixture.h"

namespace Plastivox {
namespace {

// A buffer owns its GL name, and a copy would leave two owners deleting the same one, so both
// types can only be moved. The NoCreate tag must not convert silently into a buffer without a
// name.
static_assert(!std::is_copy_constructible_v<Buffer>);
static_assert(!std::is_copy_assignable_v<Buffer>);
static_assert(std::is_nothrow_move_constructible_v<Buffer>);
static_assert(std::is_nothrow_move_assignable_v<Buffer>);
static_assert(!std::is_convertible_v<NoCreateTag, Buffer>);
static_assert(!std::is_copy_constructible_v<Mesh>);
static_assert(std::is_nothrow_move_constructible_v<Mesh>);

class BufferGLTest : public Test::GLFixture {};

TEST_F(BufferGLTest, MapWriteThenReadRoundTrips) {
    Buffer buffer;
    // Null data allocates the 32 bytes without filling them; the mapped write below supplies the
    // contents.
    buffer.SetData(nullptr, 8 * sizeof(std::uint32_t), BufferUsage::DynamicDraw);
    ASSERT_EQ(buffer.Size(), 8 * sizeof(std::uint32_t));

    const std::span<std::uint32_t> written = buffer.Map<std::uint32_t>(BufferMapAccess::Write);
    ASSERT_EQ(written.size(), 8u);
    for (std::uint32_t i = 0; i != 8; ++i) written[i] = 100 + i;
    EXPECT_TRUE(buffer.IsMapped());
    EXPECT_TRUE(buffer.Unmap());
    EXPECT_FALSE(buffer.IsMapped());

    // Overwrite the middle, then map only the part from element 2 for reading.
    const std::array<std::uint32_t, 2> middle{7, 9};
    // Bytes 12 to 20 are elements 3 and 4. The map below starts at byte 8, element 2, and spans
    // four elements, so it must show 102, 7, 9 and 105.
    buffer.SetSubData(3 * sizeof(std::uint32_t), std::span<const std::uint32_t>{middle});
    const std::span<std::byte> part = buffer.Map(2 * sizeof(std::uint32_t), 4 * sizeof(std::uint32_t), BufferMapAccess::Read);
    ASSERT_EQ(part.size(), 4 * sizeof(std::uint32_t));
    std::array<std::uint32_t, 4> seen{};
    std::memcpy(seen.data(), part.data(), part.size());
    EXPECT_EQ(seen, (std::array<std::uint32_t, 4>{102, 7, 9, 105}));
    EXPECT_TRUE(buffer.Unmap());

    std::array<std::uint32_t, 8> all{};
    buffer.GetSubData(0, all.data(), sizeof(all));
    EXPECT_EQ(all, (std::array<std::uint32_t, 8>{100, 101, 102, 7, 9, 105, 106, 107}));
}

TEST_F(BufferGLTest, MovedBufferKeepsItsNameAndLeavesTheSourceEmpty) {
    Buffer a;
    const std::array<float, 3> data{1.0f, 2.0f, 3.0f};
    a.SetData(std::span<const float>{data});
    const GLuint id = a.Id();
    Buffer b{std::move(a)};
    // The source gives up its name on a move, so its destructor cannot delete the buffer that b
    // now owns.
    EXPECT_EQ(a.Id(), 0u);
    EXPECT_EQ(b.Id(), id);
    EXPECT_EQ(b.Size(), sizeof(data));
    Buffer empty{NoCreate};
    EXPECT_EQ(empty.Id(), 0u);
    empty = std::move(b);
    EXPECT_EQ(empty.Id(), id);
    EXPECT_EQ(glIsBuffer(id), GL_TRUE);
    // Release hands ownership to the caller, so the test has to delete the name itself.
    const GLuint released = empty.Release();
    EXPECT_EQ(empty.Id(), 0u);
    glDeleteBuffers(1, &released);
}

TEST_F(BufferGLTest, ZeroLengthBufferIsSafeEverywhere) {
    Buffer buffer;
    buffer.SetData(nullptr, 0);
    EXPECT_EQ(buffer.Size(), 0u);
    const std::vector<float> none;
    buffer.SetData(std::span<const float>{none}, BufferUsage::DynamicDraw);
    buffer.SetSubData(0, nullptr, 0);
    buffer.GetSubData(0, nullptr, 0);
    // GL raises an error for a map of length zero, so an empty span has to come back without such
    // a call. Nothing is mapped afterwards, yet Unmap still reports success.
    EXPECT_TRUE(buffer.Map(0, 0, BufferMapAccess::Write).empty());
    EXPECT_TRUE(buffer.Map<float>(BufferMapAccess::Read).empty());
    EXPECT_FALSE(buffer.IsMapped());
    EXPECT_TRUE(buffer.Unmap());
    // GL rejects binding zero-sized storage to an indexed point; the buffer unbinds instead.
    buffer.BindBase(BufferTarget::ShaderStorage, 0);
    buffer.BindRange(BufferTarget::Uniform, 0, 0, 0);
    // Starting from -1 tells a query that wrote nothing from a real answer of 0, which means no
    // buffer is bound.
    GLint bound = -1;
    glGetIntegeri_v(GL_SHADER_STORAGE_BUFFER_BINDING, 0, &bound);
    EXPECT_EQ(bound, 0);

    // A mesh over it with nothing to draw draws nothing, indexed or not.
    Mesh mesh;
    mesh.AddVertexBuffer(buffer, 0, 12, {{0, 3}});
    mesh.Draw();
    mesh.SetIndexBuffer(buffer, 0, MeshIndexType::UnsignedInt).Draw();
    // The fixture fails the test if any of this raised a GL error.
}

TEST_F(BufferGLTest, RefusedMapDiesNamingTheCaller) {
    Buffer buffer;
    buffer.SetData(nullptr, 16);
    // The expected message carries the line of the Map call, so that call must stay on the line
    // directly below this one.
    const int mapLine = __LINE__ + 1;
    EXPECT_DEATH(buffer.Map(8, 64, BufferMapAccess::Read),
                 "Assertion Map\\(\\) failed at .*BufferGLTest\\.cpp:" + std::to_string(mapLine) +
                     "\nBuffer::Map\\(\\): could not map \\[8, 72\\) of a buffer of 16 bytes");
    // Mapping twice is refused by GL as well.
    buffer.Map(0, 16, BufferMapAccess::Read);
    // Bytes 0 to 4 lie inside the storage, so only the map already held can be the cause. The
    // death happens in a child process, which leaves the map here intact for the Unmap that
    // follows.
    EXPECT_DEATH(buffer.Map(0, 4, BufferMapAccess::Read), "Assertion Map\\(\\) failed at .*already mapped");
    EXPECT_TRUE(buffer.Unmap());
}

TEST_F(BufferGLTest, SubDataOutsideTheStorageDies) {
    Buffer buffer;
    buffer.SetData(nullptr, 16);
    const std::array<std::byte, 8> bytes{};
    // The start, 12, is inside the storage, but 12 + 8 = 20 passes its end at 16; the range has to
    // be checked as a whole.
    EXPECT_DEATH(buffer.SetSubData(12, bytes.data(), bytes.size()),
                 "BufferGLTest\\.cpp:[0-9]+\nBuffer::SetSubData\\(\\): range \\[12, 20\\) is outside the buffer of 16 bytes");
}

}  // namespace
}  // namespace Plastivox
