// DeformColumn.h: DeformColumn, up to 64 vertices of a deform batch held as three coordinate
// arrays, and DeformInColumns / ForEachColumn, the loops the effects' DeformRange overrides share.
//
// An effect's displacement is mostly "into the effect's frame, a closed-form change, back out,
// minus the input". Written per vertex with Vector3 the compiler keeps it one vertex at a time;
// over coordinate arrays each step is a loop it vectorises. The effect writes only the middle
// step; loading, storing, the finite check and the rare vertices the middle step cannot do (an
// angle beyond the batch sine's range, a length that underflows) are here, once.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <type_traits>

#include "Core/Math.h"
#include "Effects/BatchTrig.h"
#include "Effects/DeformContext.h"
#include "Effects/DeformEffect.h"

namespace Plastivox {

struct DeformColumn {
    // 64 vertices: the arrays of a column stay in L1 next to the batch's.
    static constexpr std::size_t Capacity = 64;

    float X[Capacity];
    float Y[Capacity];
    float Z[Capacity];
    // Set by a middle step that returns a non-zero count: 1 for a vertex it could not do, which
    // is then done again one at a time by the effect's per-vertex function.
    std::int32_t Redo[Capacity];
    std::size_t Count = 0;

    // The column as the positions are.
    void Load(const Vector3* positions) {
        for (std::size_t k = 0; k != Count; ++k) {
            X[k] = positions[k].x;
            Y[k] = positions[k].y;
            Z[k] = positions[k].z;
        }
    }

    // The positions transformed by the affine matrix m, summed in the order of
    // DeformEffect::TransformPointInline (the divide by w, 1 here, changes no bit).
    void Load(const Vector3* positions, const Matrix4& m) {
        // The entries in locals: the stores into the column must not make the compiler reload them.
        const float m00 = m[0][0], m01 = m[0][1], m02 = m[0][2], m10 = m[1][0], m11 = m[1][1], m12 = m[1][2];
        const float m20 = m[2][0], m21 = m[2][1], m22 = m[2][2], m30 = m[3][0], m31 = m[3][1], m32 = m[3][2];
        for (std::size_t k = 0; k != Count; ++k) {
            const float px = positions[k].x, py = positions[k].y, pz = positions[k].z;
            X[k] = ((m00 * px + m10 * py) + m20 * pz) + m30;
            Y[k] = ((m01 * px + m11 * py) + m21 * pz) + m31;
            Z[k] = ((m02 * px + m12 * py) + m22 * pz) + m32;
        }
    }

    // Stores the column as the displacements, as it is.
    void Store(Vector3* displacements) const {
        for (std::size_t k = 0; k != Count; ++k) displacements[k] = Vector3{X[k], Y[k], Z[k]};
    }

    // Stores m x column - positions as the displacements, (0,0,0) where that is not finite, as
    // DeformEffect::FiniteOrZero gives it. A middle step leaves a vertex exactly in place by
    // setting its X to NaN (see StayPut).
    void StoreDisplacements(const Matrix4& m, const Vector3* positions, Vector3* displacements) {
        constexpr float kMax = std::numeric_limits<float>::max();
        const float m00 = m[0][0], m01 = m[0][1], m02 = m[0][2], m10 = m[1][0], m11 = m[1][1], m12 = m[1][2];
        const float m20 = m[2][0], m21 = m[2][1], m22 = m[2][2], m30 = m[3][0], m31 = m[3][1], m32 = m[3][2];
        for (std::size_t k = 0; k != Count; ++k) {
            const float x = X[k], y = Y[k], z = Z[k];
            const float dx = (((m00 * x + m10 * y) + m20 * z) + m30) - positions[k].x;
            const float dy = (((m01 * x + m11 * y) + m21 * z) + m31) - positions[k].y;
            const float dz = (((m02 * x + m12 * y) + m22 * z) + m32) - positions[k].z;
            const bool finite = (std::fabs(dx) <= kMax) & (std::fabs(dy) <= kMax) & (std::fabs(dz) <= kMax);
            X[k] = Select(finite, dx, 0.0f);
            Y[k] = Select(finite, dy, 0.0f);
            Z[k] = Select(finite, dz, 0.0f);
        }
        Store(displacements);
    }

    // What a middle step writes into X for a vertex that must not move at all (not even by the
    // rounding of the way into the frame and back): every row of the way back reads X, so the
    // displacement is NaN and StoreDisplacements stores zero.
    static float StayPut(bool stays, float x) { return Select(stays, std::numeric_limits<float>::quiet_NaN(), x); }
};

// body(f1, f2, ...) with each fi std::true_type or std::false_type as flags[i] is: settings that
// hold for the whole batch become constants of the loop body (tested with if constexpr), since a
// branch left in a loop keeps the compiler from vectorising it.
template <typename Body, typename... Flags>
void WithFlags(Body&& body, bool first, Flags... rest) {
    auto bind = [&](auto known) {
        if constexpr (sizeof...(Flags) == 0)
            body(known);
        else
            WithFlags([&](auto... others) { body(known, others...); }, rest...);
    };
    if (first)
        bind(std::true_type{});
    else
        bind(std::false_type{});
}

// single(position) for every vertex of the batch: the way of a batch whose frames do not allow
// the columns.
template <typename Single>
void DeformEachVertex(const DeformBatch& batch, Single&& single) {
    for (std::size_t k = 0; k != batch.Count; ++k) batch.Displacements[k] = single(batch.Positions[k]);
}

// Runs the batch column by column: step(column, positions, displacements) loads, computes and
// stores a column of column.Count vertices and returns how many it marked in column.Redo; each of
// those gets single(position) afterwards.
template <typename Step, typename Single>
void ForEachColumn(const DeformBatch& batch, Step&& step, Single&& single) {
    DeformColumn column;
    for (std::size_t first = 0; first < batch.Count; first += DeformColumn::Capacity) {
        column.Count = std::min(DeformColumn::Capacity, batch.Count - first);
        const Vector3* positions = batch.Positions + first;
        Vector3* displacements = batch.Displacements + first;
        if (step(column, positions, displacements) == 0) continue;
        for (std::size_t k = 0; k != column.Count; ++k)
            if (column.Redo[k] != 0) displacements[k] = single(positions[k]);
    }
}

// The common form: each column into the frame by toFrame, middle(column) changing the frame
// coordinates in place (returning its count of column.Redo marks), back by fromFrame, minus the
// input. single(position) is the effect's per-vertex displacement, used for the marked vertices
// and for the whole batch when a frame is not affine.
template <typename Middle, typename Single>
void DeformInColumns(const DeformBatch& batch, const Matrix4& toFrame, const Matrix4& fromFrame, Middle&& middle,
                     Single&& single) {
    if (!DeformEffect::IsAffine(toFrame) || !DeformEffect::IsAffine(fromFrame)) return DeformEachVertex(batch, single);
    ForEachColumn(
        batch,
        [&](DeformColumn& column, const Vector3* positions, Vector3* displacements) {
            column.Load(positions, toFrame);
            const int redo = middle(column);
            column.StoreDisplacements(fromFrame, positions, displacements);
            return redo;
        },
        single);
}

}  // namespace Plastivox
