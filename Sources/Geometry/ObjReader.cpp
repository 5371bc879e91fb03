#include "Geometry/ObjReader.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include <fmt/format.h>

#include "Core/Parallel.h"
#include "Core/ReadableFile.h"

namespace Plastivox {

namespace {

// About a megabyte of text per task: large enough that the per-task overhead vanishes, small
// enough that a million-vertex file keeps every core busy.
constexpr std::size_t kChunkBytes = std::size_t{1} << 20;
constexpr std::size_t kMaxChunks = 4096;
// OpenMesh's handles are ints.
constexpr std::uint64_t kMaxElements = static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max());
// Positions and normals beyond this would overflow the float range in the cross products and sums
// of the normal passes; no real model comes near it.
constexpr float kMaxCoordinate = 1e12f;

enum class LineKind { Empty, Position, TexCoord, Normal, Face, Other };

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }
bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

const char* SkipBlanks(const char* p, const char* end) {
    while (p != end && IsBlank(*p)) ++p;
    return p;
}

const char* TokenEnd(const char* p, const char* end) {
    while (p != end && !IsBlank(*p)) ++p;
    return p;
}

// What a line holds, from its first token; `p` is left after that token.
LineKind Classify(const char*& p, const char* end) {
    const char* start = SkipBlanks(p, end);
    p = TokenEnd(start, end);
    const std::string_view keyword{start, static_cast<std::size_t>(p - start)};
    if (keyword.empty() || keyword[0] == '#') return LineKind::Empty;
    if (keyword == "v") return LineKind::Position;
    if (keyword == "vt") return LineKind::TexCoord;
    if (keyword == "vn") return LineKind::Normal;
    if (keyword == "f") return LineKind::Face;
    return LineKind::Other;
}

// A piece of text for a message: at most 24 characters, unprintable ones shown as '?'.
std::string Quote(const char* p, const char* end) {
    std::string text{p, static_cast<std::size_t>(std::min<std::ptrdiff_t>(end - p, 24))};
    for (char& c : text)
        if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7F) c = '?';
    return fmt::format("\"{}\"", text);
}

// One corner of a face: 0-based indices, -1 where the corner names no texture coordinate or
// normal.
struct Corner {
    std::int32_t Vertex;
    std::int32_t TexCoord;
    std::int32_t Normal;
};

// What came before a piece of text and how much the whole file defines: relative indices count
// back from the former, absolute ones are checked against the latter.
struct ElementCounts {
    std::uint64_t Positions = 0;
    std::uint64_t TexCoords = 0;
    std::uint64_t Normals = 0;
};

struct Chunk {
    const char* Begin = nullptr;
    const char* End = nullptr;
    // First pass.
    std::uint64_t Lines = 0;
    ElementCounts Counts;
    // Second pass.
    ElementCounts Before;
    std::vector<std::uint32_t> FaceSizes;
    std::vector<Corner> Corners;
    bool TexCoordCorners = false;
    bool NormalCorners = false;
    std::uint64_t ErrorLine = 0;  // 1-based within the chunk; 0 while all is well
    std::string Error;
};

// Parses the lines of one chunk into the file-wide element arrays (at the chunk's offsets) and
// its own face lists. Stops at the first damaged line.
class ChunkParser {
public:
    ChunkParser(Chunk& chunk, const ElementCounts& totals, Vector3* positions, Vector2* texCoords, Vector3* normals)
        : mChunk{chunk}, mTotals{totals}, mPositions{positions}, mTexCoords{texCoords}, mNormals{normals} {}

    void Run() {
        ElementCounts defined = mChunk.Before;
        std::uint64_t line = 0;
        for (const char* p = mChunk.Begin; p < mChunk.End;) {
            const char* found = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(mChunk.End - p)));
            const char* lineEnd = found ? found : mChunk.End;
            ++line;
            mEnd = lineEnd;
            const char* q = p;
            const LineKind kind = Classify(q, lineEnd);
            mP = q;
            bool ok = true;
            switch (kind) {
                case LineKind::Empty: break;
                case LineKind::Position: {
                    Vector3& v = mPositions[defined.Positions++];
                    // Colours and weights after the coordinates are ignored.
                    ok = mCoordinate(v.x) && mCoordinate(v.y) && mCoordinate(v.z);
                    break;
                }
                case LineKind::TexCoord: {
                    Vector2& t = mTexCoords[defined.TexCoords++];
                    t = Vector2{0.0f};
                    ok = mFloat(t.x) && (SkipBlanks(mP, mEnd) == mEnd || mFloat(t.y));
                    break;
                }
                case LineKind::Normal: {
                    Vector3& n = mNormals[defined.Normals++];
                    ok = mCoordinate(n.x) && mCoordinate(n.y) && mCoordinate(n.z);
                    break;
                }
                case LineKind::Face: ok = mFace(defined); break;
                case LineKind::Other:
                    if (!IsLetter(*SkipBlanks(p, lineEnd))) ok = mFail(fmt::format("unexpected text {}", Quote(SkipBlanks(p, lineEnd), lineEnd)));
                    break;
            }
            if (!ok) {
                mChunk.ErrorLine = line;
                return;
            }
            p = lineEnd + 1;
        }
    }

private:
    bool mFail(std::string message) {
        mChunk.Error = std::move(message);
        return false;
    }

    bool mFloat(float& value) {
        const char* start = SkipBlanks(mP, mEnd);
        if (start == mEnd) return mFail("a number is missing");
        const char* p = start;
        if (*p == '+' && p + 1 != mEnd && p[1] != '-') ++p;  // from_chars reads no plus sign
        const auto [last, error] = std::from_chars(p, mEnd, value, std::chars_format::general);
        const char* tokenEnd = TokenEnd(start, mEnd);
        if (last == p || last != tokenEnd) return mFail(fmt::format("{} is not a number", Quote(start, tokenEnd)));
        if (error == std::errc::result_out_of_range)
            return mFail(fmt::format("the number {} is out of range", Quote(start, tokenEnd)));
        if (!std::isfinite(value)) return mFail(fmt::format("{} is not a finite number", Quote(start, tokenEnd)));
        mP = last;
        return true;
    }

    bool mCoordinate(float& value) {
        const char* start = SkipBlanks(mP, mEnd);
        if (!mFloat(value)) return false;
        if (std::fabs(value) > kMaxCoordinate)
            return mFail(fmt::format("the coordinate {} is beyond \u00b11e12", Quote(start, TokenEnd(start, mEnd))));
        return true;
    }

    // One index of a corner, resolved against what is defined before this line (relative
    // indices) and what the whole file defines (absolute ones, which may look ahead as OBJ
    // readers commonly allow).
    bool mIndex(const char* begin, const char* end, const char* what, std::uint64_t before, std::uint64_t total,
                std::int32_t& out) {
        const char* p = begin;
        if (p != end && *p == '+') ++p;
        long long value = 0;
        const auto [last, error] = std::from_chars(p, end, value, 10);
        if (last == p || last != end || (begin != p && *p == '-'))
            return mFail(fmt::format("{} is not a {} index", Quote(begin, end), what));
        if (error == std::errc::result_out_of_range || value > static_cast<long long>(kMaxElements) ||
            value < -static_cast<long long>(kMaxElements))
            return mFail(fmt::format("the {} index {} is out of range", what, Quote(begin, end)));
        if (value == 0) return mFail(fmt::format("{} index 0 names nothing (indices count from 1)", what));
        if (value > 0) {
            if (static_cast<std::uint64_t>(value) > total)
                return mFail(fmt::format("the face names {} {}, but the file defines {}", what, value, total));
            out = static_cast<std::int32_t>(value - 1);
            return true;
        }
        const std::uint64_t back = static_cast<std::uint64_t>(-value);
        if (back > before)
            return mFail(fmt::format("the face names {} {}, but only {} are defined before this line", what, value, before));
        out = static_cast<std::int32_t>(before - back);
        return true;
    }

    bool mFace(const ElementCounts& defined) {
        std::uint32_t count = 0;
        for (const char* p = SkipBlanks(mP, mEnd); p != mEnd; p = SkipBlanks(p, mEnd)) {
            if (*p == '#') break;  // a comment after the corners
            const char* tokenEnd = TokenEnd(p, mEnd);
            // "a", "a/b", "a//c" or "a/b/c".
            const char* slash1 = std::find(p, tokenEnd, '/');
            const char* slash2 = slash1 == tokenEnd ? tokenEnd : std::find(slash1 + 1, tokenEnd, '/');
            if (slash2 != tokenEnd && std::find(slash2 + 1, tokenEnd, '/') != tokenEnd)
                return mFail(fmt::format("the face corner {} has more than three parts", Quote(p, tokenEnd)));
            Corner corner{-1, -1, -1};
            if (!mIndex(p, slash1, "vertex", defined.Positions, mTotals.Positions, corner.Vertex)) return false;
            if (slash1 != tokenEnd) {
                const bool texCoord = slash1 + 1 != slash2;
                const bool normal = slash2 != tokenEnd;
                if ((!texCoord && !normal) || (normal && slash2 + 1 == tokenEnd))
                    return mFail(fmt::format("the face corner {} ends in a slash", Quote(p, tokenEnd)));
                if (texCoord && !mIndex(slash1 + 1, slash2, "texture coordinate", defined.TexCoords, mTotals.TexCoords,
                                        corner.TexCoord))
                    return false;
                if (normal && !mIndex(slash2 + 1, tokenEnd, "normal", defined.Normals, mTotals.Normals, corner.Normal))
                    return false;
                mChunk.TexCoordCorners |= texCoord;
                mChunk.NormalCorners |= normal;
            }
            mChunk.Corners.push_back(corner);
            ++count;
            p = tokenEnd;
        }
        if (count < 3) return mFail(fmt::format("a face needs at least three corners, this one has {}", count));
        mChunk.FaceSizes.push_back(count);
        return true;
    }

    Chunk& mChunk;
    const ElementCounts& mTotals;
    Vector3* mPositions;
    Vector2* mTexCoords;
    Vector3* mNormals;
    const char* mP = nullptr;
    const char* mEnd = nullptr;
};

// Splits the text at line boundaries into pieces of about kChunkBytes.
std::vector<Chunk> SplitIntoChunks(std::string_view text) {
    const std::size_t count = std::clamp<std::size_t>(text.size() / kChunkBytes, 1, kMaxChunks);
    std::vector<Chunk> chunks;
    chunks.reserve(count);
    const char* begin = text.data();
    const char* end = text.data() + text.size();
    const char* p = begin;
    for (std::size_t i = 1; i <= count && p < end; ++i) {
        const char* cut = i == count ? end : begin + text.size() / count * i;
        if (cut < p) cut = p;
        if (cut != end) {
            const void* found = std::memchr(cut, '\n', static_cast<std::size_t>(end - cut));
            cut = found ? static_cast<const char*>(found) + 1 : end;
        }
        if (cut == p) continue;
        Chunk chunk;
        chunk.Begin = p;
        chunk.End = cut;
        chunks.push_back(std::move(chunk));
        p = cut;
    }
    return chunks;
}

// The first pass: lines and element statements per chunk, so that the second pass knows where
// each chunk's elements go and what relative indices refer to.
void CountElements(Chunk& chunk) {
    for (const char* p = chunk.Begin; p < chunk.End;) {
        const char* found = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(chunk.End - p)));
        const char* lineEnd = found ? found : chunk.End;
        ++chunk.Lines;
        const char* q = p;
        switch (Classify(q, lineEnd)) {
            case LineKind::Position: ++chunk.Counts.Positions; break;
            case LineKind::TexCoord: ++chunk.Counts.TexCoords; break;
            case LineKind::Normal: ++chunk.Counts.Normals; break;
            default: break;
        }
        p = lineEnd + 1;
    }
}

bool HasRepeatedVertex(const std::vector<MeshKernel::VertexHandle>& handles, std::vector<int>& scratch) {
    if (handles.size() <= 16) {
        for (std::size_t i = 0; i != handles.size(); ++i)
            for (std::size_t j = i + 1; j != handles.size(); ++j)
                if (handles[i] == handles[j]) return true;
        return false;
    }
    scratch.resize(handles.size());
    for (std::size_t i = 0; i != handles.size(); ++i) scratch[i] = handles[i].idx();
    std::sort(scratch.begin(), scratch.end());
    return std::adjacent_find(scratch.begin(), scratch.end()) != scratch.end();
}

// Where a face of the file went: its kernel face (-1: left out) and, for a face that got
// vertices of its own, the first of them (-1 otherwise).
struct PlacedFace {
    int Face = -1;
    int FirstOwnVertex = -1;
};

}  // namespace

std::string ObjReader::Read(const std::string& path, MeshKernel& kernel) {
    std::vector<char> bytes;
    if (std::string reason = ReadableFile::Read(path, bytes); !reason.empty())
        return fmt::format("Cannot read mesh \"{}\": {}", path, reason);
    return Parse({bytes.data(), bytes.size()}, path, kernel);
}

std::string ObjReader::Parse(std::string_view text, const std::string& name, MeshKernel& kernel) {
    std::vector<Chunk> chunks = SplitIntoChunks(text);
    ParallelFor(0, chunks.size(), [&](std::size_t i) { CountElements(chunks[i]); });

    ElementCounts totals;
    for (Chunk& chunk : chunks) {
        chunk.Before = totals;
        totals.Positions += chunk.Counts.Positions;
        totals.TexCoords += chunk.Counts.TexCoords;
        totals.Normals += chunk.Counts.Normals;
    }
    if (totals.Positions > kMaxElements || totals.TexCoords > kMaxElements || totals.Normals > kMaxElements)
        return fmt::format("Cannot read mesh \"{}\": it defines more elements than a mesh can hold", name);

    std::vector<Vector3> positions(totals.Positions);
    std::vector<Vector2> texCoords(totals.TexCoords);
    std::vector<Vector3> normals(totals.Normals);
    ParallelFor(0, chunks.size(), [&](std::size_t i) {
        ChunkParser{chunks[i], totals, positions.data(), texCoords.data(), normals.data()}.Run();
    });

    std::uint64_t line = 0;
    for (const Chunk& chunk : chunks) {
        if (chunk.ErrorLine != 0)
            return fmt::format("Cannot read mesh \"{}\": line {}: {}", name, line + chunk.ErrorLine, chunk.Error);
        line += chunk.Lines;
    }

    std::size_t faceCount = 0, cornerCount = 0;
    bool texCoordCorners = false, normalCorners = false;
    for (const Chunk& chunk : chunks) {
        faceCount += chunk.FaceSizes.size();
        cornerCount += chunk.Corners.size();
        texCoordCorners |= chunk.TexCoordCorners;
        normalCorners |= chunk.NormalCorners;
    }
    if (faceCount > kMaxElements || cornerCount > kMaxElements)
        return fmt::format("Cannot read mesh \"{}\": it defines more elements than a mesh can hold", name);

    // The kernel is built on one thread, in file order, as OpenMesh's importer does.
    kernel.reserve(positions.size(), cornerCount, faceCount);
    for (const Vector3& p : positions) kernel.add_vertex(p);
    std::vector<PlacedFace> placed(faceCount);
    std::vector<MeshKernel::VertexHandle> handles;
    std::vector<int> scratch;
    std::size_t face = 0;
    for (const Chunk& chunk : chunks) {
        std::size_t corner = 0;
        for (const std::uint32_t size : chunk.FaceSizes) {
            handles.clear();
            for (std::uint32_t k = 0; k != size; ++k) handles.emplace_back(chunk.Corners[corner + k].Vertex);
            corner += size;
            PlacedFace& where = placed[face++];
            if (HasRepeatedVertex(handles, scratch)) continue;
            MeshKernel::FaceHandle fh = kernel.add_face(handles);
            if (!fh.is_valid()) {
                // Not connectable to its neighbours (a non-manifold edge or vertex): the face
                // keeps its place and shape on copies of its vertices.
                where.FirstOwnVertex = static_cast<int>(kernel.n_vertices());
                for (auto& handle : handles) {
                    const Vector3 p = kernel.point(handle);
                    handle = kernel.add_vertex(p);
                }
                fh = kernel.add_face(handles);
            }
            where.Face = fh.idx();
        }
    }

    // Per-corner values: each face writes only its own halfedges, so faces run in parallel.
    if (texCoordCorners || normalCorners) {
        std::vector<std::size_t> firstFace(chunks.size());
        for (std::size_t i = 0, sum = 0; i != chunks.size(); ++i) {
            firstFace[i] = sum;
            sum += chunks[i].FaceSizes.size();
        }
        ParallelFor(0, chunks.size(), [&](std::size_t c) {
            const Chunk& chunk = chunks[c];
            std::size_t corner = 0;
            for (std::size_t f = 0; f != chunk.FaceSizes.size(); ++f) {
                const std::uint32_t size = chunk.FaceSizes[f];
                const Corner* corners = chunk.Corners.data() + corner;
                corner += size;
                const PlacedFace& where = placed[firstFace[c] + f];
                if (where.Face < 0) continue;
                const auto vertexOf = [&](std::uint32_t k) {
                    return where.FirstOwnVertex >= 0 ? where.FirstOwnVertex + static_cast<int>(k) : corners[k].Vertex;
                };
                auto halfedge = kernel.halfedge_handle(MeshKernel::FaceHandle{where.Face});
                const int first = kernel.to_vertex_handle(halfedge).idx();
                std::uint32_t k = 0;
                while (k != size && vertexOf(k) != first) ++k;
                for (std::uint32_t n = 0; n != size; ++n, k = k + 1 == size ? 0 : k + 1) {
                    if (corners[k].TexCoord >= 0) kernel.set_texcoord2D(halfedge, texCoords[static_cast<std::size_t>(corners[k].TexCoord)]);
                    if (corners[k].Normal >= 0) kernel.set_normal(halfedge, normals[static_cast<std::size_t>(corners[k].Normal)]);
                    halfedge = kernel.next_halfedge_handle(halfedge);
                }
            }
        });
    }
    // A vertex keeps the normal of the last corner in the file that names it with one.
    if (normalCorners)
        for (const Chunk& chunk : chunks)
            for (const Corner& corner : chunk.Corners)
                if (corner.Normal >= 0)
                    kernel.set_normal(MeshKernel::VertexHandle{corner.Vertex}, normals[static_cast<std::size_t>(corner.Normal)]);
    return {};
}

}  // namespace Plastivox
