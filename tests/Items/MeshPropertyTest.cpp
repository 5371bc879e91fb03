// MeshPropertyTest.cpp: the per-vertex array kinds for Vector3 and Vector2: copies,
// assignments, arithmetic, in-place passes and mismatched lengths.
#include <algorithm>
#include <atomic>
#include <vector>

#include <gtest/gtest.h>

#include "Items/MeshProperty.h"
#include "Items/ValueKinds.h"

namespace Plastivox {
namespace {

// Sets all components of element i to i * scale, so an expected value can be read off the index:
// with scale 2, element 9 is 18.
template <typename T>
MeshProperty<T> Ramp(std::size_t count, float scale = 1.0f) {
    MeshProperty<T> property{count};
    for (std::size_t i = 0; i != count; ++i) property[i] = T{static_cast<float>(i) * scale};
    return property;
}

// Runs each test below once for Vector3 and once for Vector2, with TypeParam as the element type.
// The class holds no state.
template <typename T>
class MeshPropertyTest : public ::testing::Test {};
using ElementTypes = ::testing::Types<Vector3, Vector2>;
TYPED_TEST_SUITE(MeshPropertyTest, ElementTypes);

TYPED_TEST(MeshPropertyTest, CopyOfEmptyAllocatesNothing) {
    const MeshProperty<TypeParam> empty;
    const MeshProperty<TypeParam> copy{empty};
    EXPECT_EQ(copy.Size(), 0u);
    // The null pointer shows that copying zero elements does not reserve an array.
    EXPECT_EQ(copy.Data.Data(), nullptr);
}

TYPED_TEST(MeshPropertyTest, CopiesAreIndependentAndEqual) {
    const auto source = Ramp<TypeParam>(1000);
    MeshProperty<TypeParam> copy{source};
    ASSERT_EQ(copy.Size(), 1000u);
    EXPECT_NE(copy.Data.Data(), source.Data.Data());
    EXPECT_TRUE(std::equal(copy.Data.begin(), copy.Data.end(), source.Data.begin()));
    // Writing to the copy must leave the source's 3 alone, which it would not if the two shared
    // storage.
    copy[3] = TypeParam{-1.0f};
    EXPECT_EQ(source[3], TypeParam{3.0f});
}

TYPED_TEST(MeshPropertyTest, AssignmentTakesTheSourceCountAndIgnoresSelf) {
    MeshProperty<TypeParam> destination = Ramp<TypeParam>(3);
    const auto source = Ramp<TypeParam>(10, 2.0f);
    // The destination has 3 elements and must grow to 10; its last one is then 9 * 2 = 18.
    destination = source;
    ASSERT_EQ(destination.Size(), 10u);
    EXPECT_EQ(destination[9], TypeParam{18.0f});
    const TypeParam* before = destination.Data.Data();
    auto& self = destination;
    // An unchanged address and value show that self-assignment leaves the array in place.
    // Releasing the old array before copying would destroy the source too.
    destination = self;
    EXPECT_EQ(destination.Data.Data(), before);
    EXPECT_EQ(destination[9], TypeParam{18.0f});
}

TYPED_TEST(MeshPropertyTest, ViewsCopyIntoAndOutOfTheirArray) {
    // The vector owns the elements and the view merely refers to them, so the vector must outlive
    // the view and must not be resized meanwhile.
    std::vector<TypeParam> kernel(4, TypeParam{5.0f});
    MeshPropertyView<TypeParam> view{kernel.data(), kernel.size()};
    MeshProperty<TypeParam> fromView{view};
    EXPECT_EQ(fromView[2], TypeParam{5.0f});
    MeshProperty<TypeParam> existing = Ramp<TypeParam>(4);
    const TypeParam* array = existing.Data.Data();
    existing = view;  // no reallocation
    EXPECT_EQ(existing.Data.Data(), array);
    EXPECT_EQ(existing[0], TypeParam{5.0f});
    // Assigning to a view writes through to the memory it refers to and does not point it
    // elsewhere, so the kernel's element 3 becomes 3 * 3 = 9.
    view = Ramp<TypeParam>(4, 3.0f);
    EXPECT_EQ(kernel[3], TypeParam{9.0f});

    MeshPropertyView<TypeParam> moved{std::move(view)};
    EXPECT_EQ(moved.Data.data(), kernel.data());
    EXPECT_EQ(view.Data.data(), kernel.data());  // a view's move leaves the source as it was
}

TYPED_TEST(MeshPropertyTest, Arithmetic) {
    const auto a = Ramp<TypeParam>(100);
    const auto b = Ramp<TypeParam>(100, 2.0f);
    // With a[i] = i and b[i] = 2i, the sum is 3i, the difference i and the scaled value i / 2.
    const MeshProperty<TypeParam> sum = a + b;
    const MeshProperty<TypeParam> difference = b - a;
    const MeshProperty<TypeParam> scaled = a * 0.5f;
    for (std::size_t i = 0; i != 100; ++i) {
        EXPECT_EQ(sum[i], TypeParam{3.0f * static_cast<float>(i)});
        EXPECT_EQ(difference[i], TypeParam{static_cast<float>(i)});
        EXPECT_EQ(scaled[i], TypeParam{0.5f * static_cast<float>(i)});
    }
    EXPECT_EQ(a[7], TypeParam{7.0f});  // operands unchanged
    auto accumulated = a;
    // Element 5 becomes 5 + 10 = 15, in a copy, so that a keeps its values for the expressions
    // further down.
    accumulated += b;
    EXPECT_EQ(accumulated[5], TypeParam{15.0f});
    accumulated *= 0.0f;
    EXPECT_TRUE(std::all_of(accumulated.Data.begin(), accumulated.Data.end(), [](const TypeParam& v) { return v == TypeParam{0.0f}; }));
    // The interpolation the animation tracks run: a + (b - a) * t.
    const MeshProperty<TypeParam> halfway = a + (b - a) * 0.5f;
    // 10 + (20 - 10) * 0.5 = 15.
    EXPECT_EQ(halfway[10], TypeParam{15.0f});
    // Assigned to one of its own operands, element by element in place.
    auto target = a;
    const TypeParam* storage = target.Data.Data();
    // The target is read and written in the same pass. That works because element i depends on
    // element i of each operand and on no other; the unchanged address shows that no new array was
    // made.
    target = target + (b - target) * 0.5f;
    EXPECT_EQ(target.Data.Data(), storage);
    EXPECT_EQ(target[10], TypeParam{15.0f});
    // Into a property of another count: a new array of the expression's count.
    MeshProperty<TypeParam> small{2};
    small = a - b;
    ASSERT_EQ(small.Size(), 100u);
    EXPECT_EQ(small[4], TypeParam{-4.0f});
}

TYPED_TEST(MeshPropertyTest, MismatchedLengthsStayInBoundsAndReport) {
    const auto longer = Ramp<TypeParam>(8);
    const auto shorter = Ramp<TypeParam>(3, 10.0f);
    ::testing::internal::CaptureStderr();
    // The left operand sets the length. Here elements 0 to 2 are added, 2 + 20 = 22 for the last,
    // and 3 to 7 keep the left value. With the operands swapped, the result has 3 elements.
    const MeshProperty<TypeParam> sum = longer + shorter;
    const MeshProperty<TypeParam> shortSum = shorter + longer;
    auto accumulated = shorter;
    accumulated += longer;
    std::vector<TypeParam> kernel(5, TypeParam{1.0f});
    MeshPropertyView<TypeParam> view{kernel.data(), kernel.size()};
    // A view cannot change its length, so the three values are written and elements 3 and 4 keep
    // their 1.
    view = shorter;
    auto fromView = longer;
    // Assigning a view also keeps the destination's length: the first five of eight elements are
    // replaced and element 6 stays 6. Assigning another property would take over the source's
    // count instead.
    fromView = view;
    // Capturing ends before the first assertion, so that later output reaches the real stream
    // again.
    const std::string report = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(report.find("operator+: operands have 8 and 3 elements"), std::string::npos) << report;
    ASSERT_EQ(sum.Size(), 8u);
    EXPECT_EQ(sum[2], TypeParam{22.0f});
    EXPECT_EQ(sum[7], TypeParam{7.0f});  // beyond the shorter operand: the left value
    ASSERT_EQ(shortSum.Size(), 3u);
    EXPECT_EQ(accumulated[2], TypeParam{22.0f});
    EXPECT_EQ(kernel[2], TypeParam{20.0f});
    EXPECT_EQ(kernel[4], TypeParam{1.0f});
    EXPECT_EQ(fromView[4], TypeParam{1.0f});
    EXPECT_EQ(fromView[6], TypeParam{6.0f});
}

TYPED_TEST(MeshPropertyTest, TransformInPlaceVisitsAllOrTheListed) {
    auto property = Ramp<TypeParam>(10);
    IndexList touched;
    // An empty index list means the whole array, not nothing. The visited indices are added to
    // touched, here 0 to 9 in order.
    property.TransformInPlace([](TypeParam& element, std::uint32_t) { element = element + TypeParam{1.0f}; }, &touched, IndexList{});
    EXPECT_EQ(property[9], TypeParam{10.0f});
    IndexList all(10);
    for (std::uint32_t i = 0; i != 10; ++i) all[i] = i;
    EXPECT_EQ(touched, all);

    // Atomic because the pass may call the function from several threads.
    std::atomic<int> calls{0};
    // Starts with one entry to show that the pass adds to the caller's list without clearing it.
    IndexList listed{7};
    property.TransformInPlace([&](TypeParam& element, std::uint32_t index) {
        ++calls;
        element = TypeParam{static_cast<float>(index) * -1.0f};
    }, &listed, IndexList{7, 2});
    EXPECT_EQ(calls.load(), 2);
    EXPECT_EQ(property[7], TypeParam{-7.0f});
    EXPECT_EQ(property[2], TypeParam{-2.0f});
    // Index 3 was not listed, so it still holds 3 + 1 = 4 from the first pass.
    EXPECT_EQ(property[3], TypeParam{4.0f});
    EXPECT_EQ(listed, (IndexList{7, 7, 2}));  // appended, in step order

    // A null list pointer is allowed and means that the visited indices are not collected.
    property.TransformInPlace([](TypeParam& element, std::uint32_t) { element = TypeParam{0.0f}; }, static_cast<IndexList*>(nullptr), IndexList{1});
    EXPECT_EQ(property[1], TypeParam{0.0f});

    // Indices beyond the array are skipped, not written.
    IndexList gathered;
    property.TransformInPlace([](TypeParam& element, std::uint32_t) { element = TypeParam{5.0f}; }, &gathered, IndexList{3, 1000});
    // The skipped index 1000 must not be reported as touched either, or a caller would go on to
    // use it on its own arrays.
    EXPECT_EQ(gathered, (IndexList{3}));
}

TYPED_TEST(MeshPropertyTest, TransformInPlaceOnEmptyDoesNothing) {
    MeshProperty<TypeParam> empty;
    IndexList touched{42};
    bool called = false;
    // With no elements, the empty list that stands for all of them covers nothing: no call is made
    // and the 42 already in the list stays.
    empty.TransformInPlace([&](TypeParam&, std::uint32_t) { called = true; }, &touched, IndexList{});
    EXPECT_FALSE(called);
    EXPECT_EQ(touched, (IndexList{42}));
}

TYPED_TEST(MeshPropertyTest, ConstructionFromAnArrayCopies) {
    // The braced 4 is the element count, not a first value.
    PropertyArray<TypeParam> array{4};
    array[1] = TypeParam{2.0f};
    MeshProperty<TypeParam> property{array};
    EXPECT_NE(property.Data.Data(), array.Data());
    EXPECT_EQ(property[1], TypeParam{2.0f});
    MeshProperty<TypeParam> moved{std::move(property)};
    // Moving a property hands its array over and leaves the source empty, whereas a moved view
    // still refers to its memory.
    EXPECT_EQ(property.Size(), 0u);
    EXPECT_EQ(moved.Size(), 4u);
}

}  // namespace
}  // namespace Plastivox
