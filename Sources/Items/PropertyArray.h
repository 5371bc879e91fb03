// PropertyArray.h: PropertyArray, the owned array of a mesh property: pointer, element count
// and deleter.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <span>
#include <type_traits>
#include <utility>

namespace Plastivox {

// Large blocks of recently released arrays, kept for the next array of the same byte size.
// Undo entries, keyframes and interpolations allocate and release arrays of one mesh's size
// over and over; reusing a block skips the page faults of fresh memory, which cost more than
// the parallel copy that fills it. At most a few blocks are kept. Thread-safe.
namespace PropertyArrayPool {
void* Acquire(std::size_t bytes);
void Release(void* block, std::size_t bytes);
// Frees every kept block.
void Trim();
}  // namespace PropertyArrayPool

// Move-only. A null deleter means the default deallocation. The elements are plain vectors
// (Vector3, Vector2, copied bytewise): arrays of millions of elements are filled by parallel
// loops, so allocation leaves them uninitialised and the caller writes every element.
template <typename T>
class PropertyArray {
    static_assert(std::is_standard_layout_v<T> && std::is_trivially_destructible_v<T>);

public:
    using Deleter = void (*)(T* data, std::size_t size);
    struct NoInitTag {};

    PropertyArray() = default;
    // size elements, not initialised.
    PropertyArray(NoInitTag, std::size_t size) : mSize{size} {
        if (size > SIZE_MAX / sizeof(T)) throw std::bad_alloc{};  // the byte size would wrap
        if (size) mData = static_cast<T*>(PropertyArrayPool::Acquire(size * sizeof(T)));
    }
    // size elements, value-initialised.
    explicit PropertyArray(std::size_t size) : PropertyArray(NoInitTag{}, size) {
        for (std::size_t i = 0; i != size; ++i) new (mData + i) T{};
    }
    // Takes over memory that `deleter` releases.
    PropertyArray(T* data, std::size_t size, Deleter deleter) : mData{data}, mSize{size}, mDeleter{deleter} {}

    PropertyArray(const PropertyArray&) = delete;
    PropertyArray& operator=(const PropertyArray&) = delete;
    PropertyArray(PropertyArray&& other) noexcept
        : mData{std::exchange(other.mData, nullptr)}, mSize{std::exchange(other.mSize, 0)},
          mDeleter{std::exchange(other.mDeleter, nullptr)} {}
    PropertyArray& operator=(PropertyArray&& other) noexcept {
        std::swap(mData, other.mData);
        std::swap(mSize, other.mSize);
        std::swap(mDeleter, other.mDeleter);
        return *this;
    }
    ~PropertyArray() { mRelease(); }

    T* Data() { return mData; }
    const T* Data() const { return mData; }
    std::size_t Size() const { return mSize; }
    bool Empty() const { return mSize == 0; }
    Deleter GetDeleter() const { return mDeleter; }
    T& operator[](std::size_t i) { return mData[i]; }
    const T& operator[](std::size_t i) const { return mData[i]; }
    T* begin() { return mData; }
    T* end() { return mData + mSize; }
    const T* begin() const { return mData; }
    const T* end() const { return mData + mSize; }
    std::span<T> AsSpan() { return {mData, mSize}; }
    std::span<const T> AsSpan() const { return {mData, mSize}; }

private:
    void mRelease() {
        if (!mData) return;
        if (mDeleter) mDeleter(mData, mSize);
        else PropertyArrayPool::Release(mData, mSize * sizeof(T));
        mData = nullptr;
        mSize = 0;
    }

    T* mData = nullptr;
    std::size_t mSize = 0;
    Deleter mDeleter = nullptr;
};

}  // namespace Plastivox
