// The deraro tool's brush kernels: one dab of the current brush at one pose, rewriting the
// layer's "Morph" at the gathered vertices in parallel.
#include <algorithm>
#include <cmath>

#include "Core/Parallel.h"
#include "Effects/VertexMorphEffect.h"
#include "Items/MeshItem.h"
#include "Tools/DeraroTool.h"
#include "Tools/DeraroToolState.h"

namespace Plastivox {

namespace {

bool IsFinite(const Vector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

float Clamp01(float x) { return std::clamp(x, 0.0f, 1.0f); }

}  // namespace

// Weighs each gathered vertex by falloff and strength and writes its new offset. mApplyDab calls
// it for the main pose and again for each active mirror pose. Positions and normals are only read
// here while the offsets are written, so the result does not depend on the order in which the
// workers reach the vertices.
void DeraroTool::mApply(const Vector3& position, const Vector3& normal, const Vector3& stroke, float length,
                        const Matrix4& frame, const MouseInfo& info, HitVertex& grabSet,
                        std::vector<Vector3>& grabOrigins, bool mirrored) {
    if (!mLayer || !mMesh || !mLengthsMatch()) return;
    mBrushType = mCurrentBrushType();
    const std::int32_t type = mBrushType;
    const float radius = BrushWorldRadius;
    const float r2 = radius * radius;
    mTopological = mLayer->Attributes().Get(VertexMorphEffect::TopologicalKey).Get<Boolean>();

    HitVertex gathered;
    const HitVertex* set = &gathered;
    if (type == BrushType::Grab) {
        set = &grabSet;
        // Sets gathered before a reload or an undo of the mesh may name vertices it no longer has.
        const std::size_t count = mMesh->VertexCount();
        // The kernel reads falloffs and origins at the same i as the indices, without bounds
        // checks, so the three lengths have to agree.
        if (grabOrigins.size() != grabSet.Indices.size() || grabSet.Falloffs.size() != grabSet.Indices.size() ||
            std::any_of(grabSet.Indices.begin(), grabSet.Indices.end(), [&](std::uint32_t v) { return v >= count; }))
            return;
    } else if (mTopological && !mirrored) {
        GatherTopological(gathered, position, r2, mHitFace);
    } else {
        // A mirror pose has no hit face to seed the walk, so it is gathered spatially even when
        // the layer is topological.
        GatherSpatial(gathered, position, r2);
    }
    const std::vector<std::uint32_t>& indices = set->Indices;
    const std::vector<float>& falloffs = set->Falloffs;
    if (indices.empty()) return;

    const Vector3* P = mMesh->DeformedPositions().data();
    const Vector3* Nv = mMesh->mDeformedVertexNormals->Data.Data();
    Vector3* M = mLayer->GetMorph()->Data.Data();
    std::int32_t* stamps = mDabStamps.data();
    const float strength = BrushStrength * StrokeState.DabStrength;
    const float sign = mInvert ? -1.0f : 1.0f;
    const float hardness = BrushHardness;
    const std::int32_t dab = mDabCount;

    // The plane of Flatten and Clay, from the whole set.
    Vector3 planePoint{0.0f}, planeNormal{0.0f};
    if (type == BrushType::Flatten || type == BrushType::Clay) {
        Vector3 sumP{0.0f}, sumN{0.0f};
        std::size_t count = 0;
        for (const std::uint32_t v : indices) {
            // Clay builds its plane only from vertices whose normals point along the stroke. A
            // zero stroke qualifies none, and the dab ends at the count test below.
            if (type == BrushType::Clay && !(glm::dot(Nv[v], stroke) > 0.0f)) continue;
            sumP += P[v];
            sumN += Nv[v];
            ++count;
        }
        if (count == 0) return;
        const Vector3 meanN = sumN / static_cast<float>(count);
        // Opposite normals cancel (a thin sheet seen from both sides): there is no plane to take.
        if (!IsFinite(meanN) || glm::dot(meanN, meanN) == 0.0f) return;
        planePoint = sumP / static_cast<float>(count);
        planeNormal = glm::normalize(meanN);
        // Clay's plane is lifted by a tenth of the radius, or sunk when inverted: radius 2 moves
        // it by 0.2.
        if (type == BrushType::Clay) planePoint = planePoint + planeNormal * (0.1f * FastSqrt(r2) * sign);
        if (!IsFinite(planePoint) || !IsFinite(planeNormal)) return;
    }
    const Matrix4 frameInverse = (type == BrushType::Twirl || type == BrushType::ShrinkExpand) ? Math::Inverted(frame) : Matrix4{1.0f};
    // The limit applies to the squared length: a stroke of 0.003 (9e-6) is too short, one of 0.004
    // (1.6e-5) counts.
    const bool strokeUsable = !(glm::dot(stroke, stroke) < 1e-5f);
    const Vector3 strokeUnit = strokeUsable ? stroke / glm::length(stroke) : Vector3{0.0f};
    // mApplyDab passes a negated length for a single flip, which turns the mirror twirl the other
    // way. signbit also sees the minus of -0.0, so this holds for a stroke of zero length, where a
    // test for less than zero would miss it.
    const float twirlTurn = std::signbit(length) ? -1.0f : 1.0f;
    const float grabSide = info.DragDelta.x < 0.0f ? -1.0f : 1.0f;
    const std::vector<std::uint32_t>& vertexFaceRanges = mMesh->VertexFaceRanges();
    const std::vector<std::uint32_t>& vertexFaces = mMesh->VertexFaces();
    const std::vector<std::uint32_t>& faceVertexRanges = mMesh->FaceVertexRanges();
    const std::vector<std::uint32_t>& faceVertices = mMesh->FaceVertices();

    auto kernel = [&](std::size_t i) {
        const std::uint32_t v = indices[i];
        const Vector3 m = M[v];
        const Vector3 p = P[v];
        const float f = falloffs[i];
        // Stretches the falloffs between hardness and 1 over the range 0 to 1: hardness 0.5 and
        // falloff 0.75 give 0.5. Falloffs below the hardness get 0, and a hardness of 1 is caught
        // before it divides by zero.
        const float x = hardness >= 1.0f ? 0.0f : Clamp01((f - hardness) / (1.0f - hardness));
        const float x3 = x * x * x;
        // Quintic smoothstep with zero slope at both ends, so a dab leaves no crease at its rim; x
        // = 0.5 gives 0.1875 - 0.9375 + 1.25 = 0.5.
        const float S = 6.0f * (x3 * x * x) - 15.0f * (x3 * x) + 10.0f * x3;
        const float w = Clamp01(S * strength);
        Vector3 result = m;
        switch (type) {
            case BrushType::PushPull: result = m + sign * w * normal; break;
            case BrushType::Restore: {
                // Beyond 10 w = 1 the offset would flip and grow again.
                const float k = std::min(10.0f * w, 1.0f);
                result = m - k * m;
                break;
            }
            case BrushType::Smooth: {
                const std::uint32_t faceCount = vertexFaceRanges[2 * v], faceOffset = vertexFaceRanges[2 * v + 1];
                // Vertices with fewer than four faces stay where they are, which holds the border
                // of an open quad grid in place.
                if (faceCount < 4) break;
                // The ring in the order the adjacency queries give it: faces around v, then their
                // vertices, each once.
                std::uint32_t ring[64];
                // Takes over once the 64 stack slots are full, so ordinary vertices need no heap
                // allocation. As soon as it has entries it holds the whole ring, and ring is no
                // longer read.
                std::vector<std::uint32_t> largeRing;
                std::size_t ringSize = 0;
                auto contains = [&](std::uint32_t u) {
                    if (!largeRing.empty()) return std::find(largeRing.begin(), largeRing.end(), u) != largeRing.end();
                    return std::find(ring, ring + ringSize, u) != ring + ringSize;
                };
                auto add = [&](std::uint32_t u) {
                    if (!largeRing.empty()) {
                        largeRing.push_back(u);
                    } else if (ringSize == 64) {
                        largeRing.assign(ring, ring + ringSize);
                        largeRing.push_back(u);
                    } else {
                        ring[ringSize++] = u;
                    }
                };
                for (std::uint32_t k = 0; k != faceCount; ++k) {
                    const std::uint32_t face = vertexFaces[faceOffset + k];
                    const std::uint32_t n = faceVertexRanges[2 * face], o = faceVertexRanges[2 * face + 1];
                    for (std::uint32_t c = 0; c != n; ++c) {
                        const std::uint32_t u = faceVertices[o + c];
                        // The vertex itself belongs to its own faces, so it is part of the ring:
                        // inside a quad grid the mean covers nine points.
                        if (!contains(u)) add(u);
                    }
                }
                Vector3 sum{0.0f};
                std::size_t count = 0;
                if (!largeRing.empty()) {
                    for (const std::uint32_t u : largeRing) sum += P[u];
                    count = largeRing.size();
                } else {
                    for (std::size_t k = 0; k != ringSize; ++k) sum += P[ring[k]];
                    count = ringSize;
                }
                const Vector3 mean = sum / static_cast<float>(count);
                result = m + std::min(10.0f * w, 1.0f) * (mean - p);
                break;
            }
            case BrushType::Smudge:
                // Moves by w along the unit direction; how far the cursor travelled does not
                // enter.
                if (strokeUsable) result = m + w * strokeUnit;
                break;
            case BrushType::Twirl: {
                // The frame is scaled by the radius, so l is in brush units. The turn is in the
                // frame's x and y and leaves l.z alone; only the difference is carried back, as a
                // vector, so the frame's translation drops out.
                const Vector3 l = Math::TransformPoint(frameInverse, p);
                const float a = -w * sign * twirlTurn;
                const float c = std::cos(a), s = std::sin(a);
                const Vector3 turned{l.x * c - l.y * s, l.x * s + l.y * c, l.z};
                result = m + Math::TransformVector(frame, turned - l);
                break;
            }
            case BrushType::ShrinkExpand: {
                if (!strokeUsable) break;
                const Vector3 l = Math::TransformPoint(frameInverse, p);
                // Acts along the frame's x axis only: l.x = 0.8 with w = 0.5 moves the vertex 0.4
                // brush units toward x = 0, or away from it when inverted.
                result = m + Math::TransformVector(frame, Vector3{-sign * w * l.x, 0.0f, 0.0f});
                break;
            }
            case BrushType::Flatten:
            case BrushType::Clay: {
                if (type == BrushType::Clay && !strokeUsable) break;
                const float e = glm::dot(p - planePoint, planeNormal);
                // Flatten lowers what lies above the plane, and inverted raises what lies below.
                // Clay is the other way round: it fills up from below, and inverted cuts down from
                // above.
                const bool moves = type == BrushType::Flatten ? (mInvert ? e <= 0.0f : e >= 0.0f)
                                                              : (mInvert ? e >= 0.0f : e <= 0.0f);
                if (!moves) break;
                const Vector3 offset = p - position;
                const float q = FastSqrt(glm::dot(offset, offset)) / radius;
                // Written as a negation so that the NaN of a zero radius at the brush centre is
                // skipped too.
                if (!(q < 1.0f)) break;
                // This profile replaces the hardness curve: 1 at the centre, 0 at the rim, flat at
                // both, and 0.6875 at q = 0.5.
                const float k = 1.0f - 4.0f * q * q * q + 3.0f * q * q * q * q;
                // Both close the share k * strength of the height e: e = 0.2, k = 0.6875 and
                // strength 0.5 move the vertex 0.06875. Clay adds a small lift along the plane
                // normal.
                if (type == BrushType::Flatten)
                    result = m - planeNormal * (k * e * strength);
                else
                    result = m + planeNormal * (0.01f * w * strength - k * e * strength);
                break;
            }
            case BrushType::InflateDeflate: {
                const float len = glm::length(Nv[v]);
                if (len > 0.0f) result = m + sign * w * Nv[v] / len;
                break;
            }
            case BrushType::Grab: {
                if (!strokeUsable) break;
                // Grab starts from the offset saved at the press, so dragging back to the start
                // restores the shape. A vertex that lies in the main set and a mirror set already
                // carries this dab's stamp when the mirror pose comes; it then builds on the value
                // just written, and both pulls add up.
                const Vector3 base = mirrored && stamps[v] == dab ? m : grabOrigins[i];
                stamps[v] = dab;
                // Strength plays no part: with S = 1 the vertex follows the cursor exactly.
                // Inverted, it moves along the normal, outward or inward by the horizontal drag
                // direction; abs removes the minus that mirror poses carry in length.
                result = mInvert ? base + normal * (grabSide * std::abs(S * length)) : base + S * stroke;
                break;
            }
            default: break;
        }
        // Whatever the inputs, "Morph" never takes a value that is not finite.
        if (IsFinite(result)) M[v] = result;
    };
    // Grab's stamps make a mirror dab read what the main dab wrote: entries are distinct within a
    // set, so the positions of one dab still write disjoint elements.
    ParallelFor(0, indices.size(), kernel);
    // Mirror poses and successive dabs may append the same vertex again; mCommitChanges removes
    // the duplicates.
    mTouched.insert(mTouched.end(), indices.begin(), indices.end());
}

}  // namespace Plastivox
