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
//
// The arithmetic operators (+, -, * by a float) return lightweight expressions that are
// evaluated in one parallel pass when they become a MeshProperty (construction or assignment),
// so the key interpolation a + (b - a) * t reads each operand once and allocates at most the
// result. An expression refers to its MeshProperty operands: make a MeshProperty of it before
// those go away (do not keep one in an `auto` variable beyond the statement).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <concepts>
#include <span>
#include <type_traits>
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

// --- Expressions --------------------------------------------------------------------------------
// Every node has Element, Size() (the left operand's count) and operator[] (by value); elements
// beyond a shorter right operand take the left operand's value, as if the right held zeros.
template <typename E>
concept MeshPropertyExpression = requires(const E& e, std::size_t i) {
    typename E::Element;
    requires E::IsMeshPropertyExpression;
    { e.Size() } -> std::convertible_to<std::size_t>;
    { e[i] } -> std::convertible_to<typename E::Element>;
    e.ReportMismatches();
};

template <typename T>
struct MeshPropertyOperand {
    using Element = T;
    static constexpr bool IsMeshPropertyExpression = true;
    const T* Data;
    std::size_t Count;
    std::size_t Size() const { return Count; }
    T operator[](std::size_t i) const { return Data[i]; }
    void ReportMismatches() const {}
};

struct MeshPropertyPlus {
    template <typename T>
    T operator()(const T& a, const T& b) const { return a + b; }
};
struct MeshPropertyMinus {
    template <typename T>
    T operator()(const T& a, const T& b) const { return a - b; }
};

template <typename L, typename R, typename Op>
struct MeshPropertyBinary {
    using Element = typename L::Element;
    static constexpr bool IsMeshPropertyExpression = true;
    L Left;
    R Right;
    const char* Operation;
    std::size_t Size() const { return Left.Size(); }
    Element operator[](std::size_t i) const { return i < Right.Size() ? Op{}(Left[i], Right[i]) : Left[i]; }
    void ReportMismatches() const {
        Left.ReportMismatches();
        Right.ReportMismatches();
        if (Left.Size() != Right.Size()) ReportMeshPropertyMismatch(Operation, Left.Size(), Right.Size());
    }
};

template <typename E>
struct MeshPropertyScaled {
    using Element = typename E::Element;
    static constexpr bool IsMeshPropertyExpression = true;
    E Inner;
    float Scale;
    std::size_t Size() const { return Inner.Size(); }
    Element operator[](std::size_t i) const { return Inner[i] * Scale; }
    void ReportMismatches() const { Inner.ReportMismatches(); }
};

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

    // Evaluates an expression in one parallel pass into a new array.
    template <MeshPropertyExpression E>
        requires std::is_same_v<typename E::Element, T>
    MeshProperty(const E& expression) : Base(mEvaluate(expression)) {}
    // Evaluates in place when the counts match (every element reads only its own index of each
    // operand, so the destination may be an operand); otherwise into a new array.
    template <MeshPropertyExpression E>
        requires std::is_same_v<typename E::Element, T>
    MeshProperty& operator=(const E& expression) {
        if (expression.Size() != Size()) {
            Data = mEvaluate(expression);
            return *this;
        }
        expression.ReportMismatches();
        T* r = Data.Data();
        ParallelForRange(0, Size(), [&](std::size_t begin, std::size_t end) {
            for (std::size_t i = begin; i != end; ++i) r[i] = expression[i];
        });
        return *this;
    }

    MeshPropertyOperand<T> Operand() const { return {Data.Data(), Data.Size()}; }

    // element i = this[i] x s
    MeshPropertyScaled<MeshPropertyOperand<T>> operator*(const float& s) const { return {Operand(), s}; }
    // element i = this[i] + other[i]; the count of this operand.
    MeshPropertyBinary<MeshPropertyOperand<T>, MeshPropertyOperand<T>, MeshPropertyPlus> operator+(const MeshProperty& other) const {
        return {Operand(), other.Operand(), "MeshProperty::operator+"};
    }
    // element i = this[i] - other[i]; the count of this operand.
    MeshPropertyBinary<MeshPropertyOperand<T>, MeshPropertyOperand<T>, MeshPropertyMinus> operator-(const MeshProperty& other) const {
        return {Operand(), other.Operand(), "MeshProperty::operator-"};
    }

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
        if (all) {
            ParallelForRange(0, size, [&](std::size_t begin, std::size_t end) {
                for (std::size_t i = begin; i != end; ++i) function(elements[i], static_cast<std::uint32_t>(i));
            });
            // Every element was processed, in index order: 0 .. size-1, written without gathering.
            if (touched) {
                const std::size_t first = touched->size();
                touched->resize(first + size);
                auto* out = touched->data() + first;
                ParallelForRange(0, size, [=](std::size_t begin, std::size_t end) {
                    for (std::size_t i = begin; i != end; ++i) out[i] = static_cast<std::uint32_t>(i);
                });
            }
            return *this;
        }
        if (!touched) {
            ParallelForRange(0, steps, [&](std::size_t begin, std::size_t end) {
                for (std::size_t step = begin; step != end; ++step)
                    if (const std::size_t i = indices[step]; i < size) function(elements[i], static_cast<std::uint32_t>(i));
            });
            return *this;
        }
        IndexListType gathered = ParallelReduce(0, steps, IndexListType{},
            [&](std::size_t begin, std::size_t end, IndexListType& partial) {
                for (std::size_t step = begin; step != end; ++step) {
                    const std::size_t i = indices[step];
                    if (i >= size) continue;
                    function(elements[i], static_cast<std::uint32_t>(i));
                    partial.push_back(static_cast<std::uint32_t>(i));
                }
            },
            [](IndexListType& left, IndexListType& right) {
                if (left.empty()) left.swap(right);
                else left.insert(left.end(), right.begin(), right.end());
            });
        touched->insert(touched->end(), gathered.begin(), gathered.end());
        return *this;
    }

    std::size_t Size() const { return Data.Size(); }
    T& operator[](std::size_t i) { return Data[i]; }
    const T& operator[](std::size_t i) const { return Data[i]; }

private:
    template <typename E>
    static PropertyArray<T> mEvaluate(const E& expression) {
        expression.ReportMismatches();
        PropertyArray<T> array{typename PropertyArray<T>::NoInitTag{}, expression.Size()};
        T* r = array.Data();
        ParallelForRange(0, expression.Size(), [&](std::size_t begin, std::size_t end) {
            for (std::size_t i = begin; i != end; ++i) r[i] = expression[i];
        });
        return array;
    }
};

// --- Operators on expressions -----------------------------------------------------------------
namespace MeshPropertyDetail {
template <typename X>
struct IsProperty : std::false_type {};
template <typename T>
struct IsProperty<MeshProperty<T>> : std::true_type {};

// An expression, or a MeshProperty taken as one.
template <typename X>
concept Operand = MeshPropertyExpression<X> || IsProperty<X>::value;

template <typename X>
auto AsExpression(const X& x) {
    if constexpr (IsProperty<X>::value) return x.Operand();
    else return x;
}
}  // namespace MeshPropertyDetail

template <MeshPropertyDetail::Operand L, MeshPropertyDetail::Operand R>
    requires(MeshPropertyExpression<L> || MeshPropertyExpression<R>)
auto operator+(const L& left, const R& right) {
    using LE = decltype(MeshPropertyDetail::AsExpression(left));
    using RE = decltype(MeshPropertyDetail::AsExpression(right));
    return MeshPropertyBinary<LE, RE, MeshPropertyPlus>{MeshPropertyDetail::AsExpression(left),
                                                        MeshPropertyDetail::AsExpression(right), "MeshProperty::operator+"};
}

template <MeshPropertyDetail::Operand L, MeshPropertyDetail::Operand R>
    requires(MeshPropertyExpression<L> || MeshPropertyExpression<R>)
auto operator-(const L& left, const R& right) {
    using LE = decltype(MeshPropertyDetail::AsExpression(left));
    using RE = decltype(MeshPropertyDetail::AsExpression(right));
    return MeshPropertyBinary<LE, RE, MeshPropertyMinus>{MeshPropertyDetail::AsExpression(left),
                                                         MeshPropertyDetail::AsExpression(right), "MeshProperty::operator-"};
}

template <MeshPropertyExpression E>
MeshPropertyScaled<E> operator*(const E& expression, const float& s) {
    return {expression, s};
}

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
