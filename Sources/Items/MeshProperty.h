// MeshProperty.h: MeshProperty and MeshPropertyView, the per-vertex array value kinds, as one
// template over the element type (Vector3 for kinds 6 and 5, Vector2 for kinds 8 and 7).
//
// MeshProperty owns its array; MeshPropertyView looks at an array held elsewhere (a mesh
// kernel's positions, say) and stays valid only as long as that array. Every copy and every
// element-wise operation runs as a parallel loop; the calling thread waits for it.
//
// Operands of different lengths are a caller's mistake, but they must never write outside an
// array: the operations then work on the common prefix only and report the mismatch on the
// error output.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <utility>

#include "Core/Parallel.h"
#include "Items/PropertyArray.h"
#include "Items/Value.h"

namespace Plastivox {

// Writes "<operation>: operands have <a> and <b> elements" to the error output.
void ReportMeshPropertyMismatch(const char* operation, std::size_t a, std::size_t b);

namespace MeshPropertyDetail {
// Parallel element-wise copy of count elements.
template <typename T>
void ParallelCopy(T* destination, const T* source, std::size_t count) {
    ParallelForRange(0, count, [=](std::size_t begin, std::size_t end) {
        std::memcpy(static_cast<void*>(destination + begin), source + begin, (end - begin) * sizeof(T));
    });
}

template <typename T>
PropertyArray<T> ParallelClone(const T* source, std::size_t count) {
    PropertyArray<T> array{typename PropertyArray<T>::NoInitTag{}, count};
    ParallelCopy(array.Data(), source, count);
    return array;
}
}  // namespace MeshPropertyDetail

template <typename T>
struct MeshProperty;

template <typename T>
struct MeshPropertyView : Value<MeshPropertyView<T>, std::span<T>> {
    using Base = Value<MeshPropertyView<T>, std::span<T>>;
    using Base::Data;

    MeshPropertyView() = default;
    MeshPropertyView(T* data, std::size_t count) : Base(std::span<T>{data, count}) {}
    explicit MeshPropertyView(std::span<T> view) : Base(view) {}

    // A view owns nothing: moving copies pointer and count and leaves the source as it was.
    MeshPropertyView(MeshPropertyView&& other) noexcept : Base(other.Data) {}
    MeshPropertyView& operator=(MeshPropertyView&& other) noexcept {
        Data = other.Data;
        return *this;
    }
    MeshPropertyView(const MeshPropertyView&) = delete;
    MeshPropertyView& operator=(const MeshPropertyView&) = delete;

    // Copies the property into the viewed array (the counts should match).
    MeshPropertyView& operator=(const MeshProperty<T>& property);

    std::size_t Size() const { return Data.size(); }
    T& operator[](std::size_t i) const { return Data[i]; }
};

template <typename T>
struct MeshProperty : Value<MeshProperty<T>, PropertyArray<T>> {
    using Base = Value<MeshProperty<T>, PropertyArray<T>>;
    using Base::Data;

    MeshProperty() = default;
    // count zero elements.
    explicit MeshProperty(std::size_t count) : Base(PropertyArray<T>{count}) {}
    MeshProperty(const MeshProperty& other) : Base(MeshPropertyDetail::ParallelClone(other.Data.Data(), other.Data.Size())) {}
    explicit MeshProperty(const MeshPropertyView<T>& view) : Base(MeshPropertyDetail::ParallelClone(view.Data.data(), view.Data.size())) {}
    explicit MeshProperty(const PropertyArray<T>& array) : Base(MeshPropertyDetail::ParallelClone(array.Data(), array.Size())) {}
    explicit MeshProperty(std::span<const T> elements) : Base(MeshPropertyDetail::ParallelClone(elements.data(), elements.size())) {}
    // Takes the array over.
    explicit MeshProperty(PropertyArray<T>&& array) : Base(std::move(array)) {}
    MeshProperty(MeshProperty&& other) noexcept : Base(std::move(other.Data)) {}

    MeshProperty& operator=(MeshProperty&& other) noexcept {
        Data = std::move(other.Data);
        return *this;
    }
    // A fresh array of the source's count, then the parallel copy.
    MeshProperty& operator=(const MeshProperty& other) {
        if (&other == this) return *this;
        Data = MeshPropertyDetail::ParallelClone(other.Data.Data(), other.Data.Size());
        return *this;
    }
    // Copies the viewed array into the existing array; nothing is reallocated.
    MeshProperty& operator=(const MeshPropertyView<T>& view) {
        std::size_t count = Data.Size();
        if (view.Data.size() != count) {
            ReportMeshPropertyMismatch("MeshProperty::operator=(MeshPropertyView)", count, view.Data.size());
            count = std::min(count, view.Data.size());
        }
        MeshPropertyDetail::ParallelCopy(Data.Data(), view.Data.data(), count);
        return *this;
    }

    MeshProperty operator*(const float& s) const {
        MeshProperty result{PropertyArray<T>{typename PropertyArray<T>::NoInitTag{}, Size()}};
        const T* a = Data.Data();
        T* r = result.Data.Data();
        ParallelFor(0, Size(), [=](std::size_t i) { r[i] = a[i] * s; });
        return result;
    }
    MeshProperty operator+(const MeshProperty& other) const { return mCombine(other, "MeshProperty::operator+", +1.0f); }
    MeshProperty operator-(const MeshProperty& other) const { return mCombine(other, "MeshProperty::operator-", -1.0f); }

    MeshProperty& operator+=(const MeshProperty& other) {
        std::size_t count = Size();
        if (other.Size() != count) {
            ReportMeshPropertyMismatch("MeshProperty::operator+=", count, other.Size());
            count = std::min(count, other.Size());
        }
        T* a = Data.Data();
        const T* b = other.Data.Data();
        ParallelFor(0, count, [=](std::size_t i) { a[i] = a[i] + b[i]; });
        return *this;
    }
    MeshProperty& operator*=(const float& s) {
        T* a = Data.Data();
        ParallelFor(0, Size(), [=](std::size_t i) { a[i] = a[i] * s; });
        return *this;
    }

    // Calls function(element, index) on every element (indices empty) or on the listed ones, in
    // parallel. When touched is given, the processed indices are appended to it in step order.
    // Listed indices beyond the array are skipped.
    template <typename IndexListType, typename Function>
    MeshProperty& TransformInPlace(Function&& function, IndexListType* touched, const IndexListType& indices) {
        const std::size_t size = Size();
        const bool all = indices.empty();
        const std::size_t steps = all ? size : indices.size();
        if (steps == 0) return *this;
        T* elements = Data.Data();
        auto indexOf = [&](std::size_t step) -> std::size_t { return all ? step : static_cast<std::size_t>(indices[step]); };
        if (!touched) {
            ParallelFor(0, steps, [&](std::size_t step) {
                const std::size_t i = indexOf(step);
                if (i < size) function(elements[i], static_cast<std::uint32_t>(i));
            });
            return *this;
        }
        IndexListType gathered = ParallelReduce(0, steps, IndexListType{},
            [&](std::size_t begin, std::size_t end, IndexListType& partial) {
                for (std::size_t step = begin; step != end; ++step) {
                    const std::size_t i = indexOf(step);
                    if (i >= size) continue;
                    function(elements[i], static_cast<std::uint32_t>(i));
                    partial.push_back(static_cast<std::uint32_t>(i));
                }
            },
            [](IndexListType& left, const IndexListType& right) { left.insert(left.end(), right.begin(), right.end()); });
        touched->insert(touched->end(), gathered.begin(), gathered.end());
        return *this;
    }

    std::size_t Size() const { return Data.Size(); }
    T& operator[](std::size_t i) { return Data[i]; }
    const T& operator[](std::size_t i) const { return Data[i]; }

private:
    MeshProperty mCombine(const MeshProperty& other, const char* operation, float sign) const {
        const std::size_t size = Size();
        std::size_t common = size;
        if (other.Size() != size) {
            ReportMeshPropertyMismatch(operation, size, other.Size());
            common = std::min(size, other.Size());
        }
        MeshProperty result{PropertyArray<T>{typename PropertyArray<T>::NoInitTag{}, size}};
        const T* a = Data.Data();
        const T* b = other.Data.Data();
        T* r = result.Data.Data();
        // Elements beyond the other operand keep this operand's value, as if it held zeros there.
        if (sign > 0.0f)
            ParallelFor(0, size, [=](std::size_t i) { r[i] = i < common ? a[i] + b[i] : a[i]; });
        else
            ParallelFor(0, size, [=](std::size_t i) { r[i] = i < common ? a[i] - b[i] : a[i]; });
        return result;
    }
};

template <typename T>
MeshPropertyView<T>& MeshPropertyView<T>::operator=(const MeshProperty<T>& property) {
    std::size_t count = Data.size();
    if (property.Size() != count) {
        ReportMeshPropertyMismatch("MeshPropertyView::operator=(MeshProperty)", count, property.Size());
        count = std::min(count, property.Size());
    }
    MeshPropertyDetail::ParallelCopy(Data.data(), property.Data.Data(), count);
    return *this;
}

}  // namespace Plastivox
