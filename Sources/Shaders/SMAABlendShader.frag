#version 460 core

// SMAA blending weight calculation (Jimenez et al., 1x, ULTRA settings): for every pixel with an
// edge, find how far the edge line runs each way and how its ends cross, and read the covered
// area from the precomputed area table. Diagonal lines are tried first. Coordinates are in
// memory order throughout (row 0 first), like the tables, so GL's bottom-up rows need no flip.

layout(location = 2) uniform vec4 SMAA_PIXEL_SIZE;  // 1 / size, size
layout(binding = 0) uniform sampler2D edge_tex;
layout(binding = 1) uniform sampler2D area_tex;
layout(binding = 2) uniform sampler2D search_tex;

in vec2 texcoord;
in vec2 pixcoord;
in vec4 offset[3];

layout(location = 0) out vec4 fragmentColor;

const int MaxSearchStepsDiag = 16;
const float CornerRounding = 25.0;
const float AreaMaxDistance = 16.0;
const float AreaMaxDistanceDiag = 20.0;
const vec2 AreaPixelSize = 1.0 / vec2(160.0, 560.0);
const float AreaSubtexSize = 1.0 / 7.0;
const vec2 SearchSize = vec2(66.0, 33.0);
const vec2 SearchPackedSize = vec2(64.0, 16.0);
// SMAA 1x: no temporal or multisample subsample offsets.
const vec4 SubsampleIndices = vec4(0.0);

vec4 EdgeAt(vec2 coordinate) { return textureLod(edge_tex, coordinate, 0.0); }

// --- Diagonal lines ----------------------------------------------------------------------------

// A fetch a quarter pixel off mixes two edges; these undo the mix into the two bits.
vec2 DecodeDiagBilinearAccess(vec2 e) {
    e.r = e.r * abs(5.0 * e.r - 5.0 * 0.75);
    return round(e);
}

vec4 DecodeDiagBilinearAccess(vec4 e) {
    e.rb = e.rb * abs(5.0 * e.rb - 5.0 * 0.75);
    return round(e);
}

// Walks along dir while both edges of the diagonal step are set; returns (steps, last coverage).
vec2 SearchDiag1(vec2 coordinate, vec2 dir, out vec2 e) {
    vec4 coord = vec4(coordinate, -1.0, 1.0);
    vec3 t = vec3(SMAA_PIXEL_SIZE.xy, 1.0);
    e = vec2(0.0);
    while (coord.z < float(MaxSearchStepsDiag - 1) && coord.w > 0.9) {
        coord.xyz = t * vec3(dir, 1.0) + coord.xyz;
        e = EdgeAt(coord.xy).rg;
        coord.w = dot(e, vec2(0.5));
    }
    return coord.zw;
}

vec2 SearchDiag2(vec2 coordinate, vec2 dir, out vec2 e) {
    vec4 coord = vec4(coordinate, -1.0, 1.0);
    coord.x += 0.25 * SMAA_PIXEL_SIZE.x;
    vec3 t = vec3(SMAA_PIXEL_SIZE.xy, 1.0);
    e = vec2(0.0);
    while (coord.z < float(MaxSearchStepsDiag - 1) && coord.w > 0.9) {
        coord.xyz = t * vec3(dir, 1.0) + coord.xyz;
        e = EdgeAt(coord.xy).rg;
        e = DecodeDiagBilinearAccess(e);
        coord.w = dot(e, vec2(0.5));
    }
    return coord.zw;
}

vec2 AreaDiag(vec2 dist, vec2 e, float subtexOffset) {
    vec2 coordinate = vec2(AreaMaxDistanceDiag) * e + dist;
    coordinate = AreaPixelSize * coordinate + 0.5 * AreaPixelSize;
    coordinate.x += 0.5;
    coordinate.y += AreaSubtexSize * subtexOffset;
    return textureLod(area_tex, coordinate, 0.0).rg;
}

vec2 CalculateDiagWeights(vec2 coordinate, vec2 e) {
    vec2 weights = vec2(0.0);
    vec4 d;
    vec2 end;

    // First diagonal: up-left to down-right in memory order.
    if (e.r > 0.0) {
        d.xz = SearchDiag1(coordinate, vec2(-1.0, 1.0), end);
        d.x += float(end.y > 0.9);
    } else {
        d.xz = vec2(0.0);
    }
    d.yw = SearchDiag1(coordinate, vec2(1.0, -1.0), end);

    if (d.x + d.y > 2.0) {
        vec4 coords = vec4(-d.x + 0.25, d.x, d.y, -d.y - 0.25) * SMAA_PIXEL_SIZE.xyxy + coordinate.xyxy;
        vec4 c;
        c.xy = textureLodOffset(edge_tex, coords.xy, 0.0, ivec2(-1, 0)).rg;
        c.zw = textureLodOffset(edge_tex, coords.zw, 0.0, ivec2(1, 0)).rg;
        c.yxwz = DecodeDiagBilinearAccess(c.xyzw);
        vec2 cc = vec2(2.0) * c.xz + c.yw;
        // An end where the walk reached its limit has no known crossing.
        if (d.z >= 0.9) cc.x = 0.0;
        if (d.w >= 0.9) cc.y = 0.0;
        weights += AreaDiag(d.xy, cc, SubsampleIndices.z);
    }

    // Second diagonal.
    d.xz = SearchDiag2(coordinate, vec2(-1.0, -1.0), end);
    if (textureLodOffset(edge_tex, coordinate, 0.0, ivec2(1, 0)).r > 0.0) {
        d.yw = SearchDiag2(coordinate, vec2(1.0, 1.0), end);
        d.y += float(end.y > 0.9);
    } else {
        d.yw = vec2(0.0);
    }

    if (d.x + d.y > 2.0) {
        vec4 coords = vec4(-d.x, -d.x, d.y, d.y) * SMAA_PIXEL_SIZE.xyxy + coordinate.xyxy;
        vec4 c;
        c.x = textureLodOffset(edge_tex, coords.xy, 0.0, ivec2(-1, 0)).g;
        c.y = textureLodOffset(edge_tex, coords.xy, 0.0, ivec2(0, -1)).r;
        c.zw = textureLodOffset(edge_tex, coords.zw, 0.0, ivec2(1, 0)).gr;
        vec2 cc = vec2(2.0) * c.xz + c.yw;
        if (d.z >= 0.9) cc.x = 0.0;
        if (d.w >= 0.9) cc.y = 0.0;
        weights += AreaDiag(d.xy, cc, SubsampleIndices.w).gr;
    }
    return weights;
}

// --- Horizontal and vertical lines -------------------------------------------------------------

// How many more pixels (0, 1 or 2, scaled by 127/255 in the table) the line goes on past the
// last pair of edges fetched; offset picks the left or the right half of the table.
float SearchLength(vec2 e, float halfOffset) {
    vec2 scale = SearchSize * vec2(0.5, -1.0);
    vec2 bias = SearchSize * vec2(halfOffset, 1.0);
    scale += vec2(-1.0, 1.0);
    bias += vec2(0.5, -0.5);
    scale *= 1.0 / SearchPackedSize;
    bias *= 1.0 / SearchPackedSize;
    return textureLod(search_tex, scale * e + bias, 0.0).r;
}

// The searches move two pixels a step: the quarter-pixel offset makes one bilinear fetch read
// the edges of two pixels at once. The loop starts from a fake fetch that keeps it going.
float SearchXLeft(vec2 coordinate, float end) {
    vec2 e = vec2(0.0, 1.0);
    while (coordinate.x > end && e.g > 0.8281 && e.r == 0.0) {
        e = EdgeAt(coordinate).rg;
        coordinate = -vec2(2.0, 0.0) * SMAA_PIXEL_SIZE.xy + coordinate;
    }
    float shift = -(255.0 / 127.0) * SearchLength(e, 0.0) + 3.25;
    return SMAA_PIXEL_SIZE.x * shift + coordinate.x;
}

float SearchXRight(vec2 coordinate, float end) {
    vec2 e = vec2(0.0, 1.0);
    while (coordinate.x < end && e.g > 0.8281 && e.r == 0.0) {
        e = EdgeAt(coordinate).rg;
        coordinate = vec2(2.0, 0.0) * SMAA_PIXEL_SIZE.xy + coordinate;
    }
    float shift = -(255.0 / 127.0) * SearchLength(e, 0.5) + 3.25;
    return -SMAA_PIXEL_SIZE.x * shift + coordinate.x;
}

float SearchYUp(vec2 coordinate, float end) {
    vec2 e = vec2(1.0, 0.0);
    while (coordinate.y > end && e.r > 0.8281 && e.g == 0.0) {
        e = EdgeAt(coordinate).rg;
        coordinate = -vec2(0.0, 2.0) * SMAA_PIXEL_SIZE.xy + coordinate;
    }
    float shift = -(255.0 / 127.0) * SearchLength(e.gr, 0.0) + 3.25;
    return SMAA_PIXEL_SIZE.y * shift + coordinate.y;
}

float SearchYDown(vec2 coordinate, float end) {
    vec2 e = vec2(1.0, 0.0);
    while (coordinate.y < end && e.r > 0.8281 && e.g == 0.0) {
        e = EdgeAt(coordinate).rg;
        coordinate = vec2(0.0, 2.0) * SMAA_PIXEL_SIZE.xy + coordinate;
    }
    float shift = -(255.0 / 127.0) * SearchLength(e.gr, 0.5) + 3.25;
    return -SMAA_PIXEL_SIZE.y * shift + coordinate.y;
}

// The area table is addressed by the square roots of the distances (it is stored compressed
// quadratically) and by the crossing edges at both ends.
vec2 Area(vec2 dist, float e1, float e2, float subtexOffset) {
    vec2 coordinate = vec2(AreaMaxDistance) * round(4.0 * vec2(e1, e2)) + dist;
    coordinate = AreaPixelSize * coordinate + 0.5 * AreaPixelSize;
    coordinate.y = AreaSubtexSize * subtexOffset + coordinate.y;
    return textureLod(area_tex, coordinate, 0.0).rg;
}

// Sharp corners keep part of their shape: blending is reduced towards the nearer end.
void DetectHorizontalCornerPattern(inout vec2 weights, vec4 coords, vec2 d) {
    vec2 leftRight = step(d.xy, d.yx);
    vec2 rounding = (1.0 - CornerRounding / 100.0) * leftRight;
    rounding /= leftRight.x + leftRight.y;
    vec2 factor = vec2(1.0);
    factor.x -= rounding.x * textureLodOffset(edge_tex, coords.xy, 0.0, ivec2(0, 1)).r;
    factor.x -= rounding.y * textureLodOffset(edge_tex, coords.zw, 0.0, ivec2(1, 1)).r;
    factor.y -= rounding.x * textureLodOffset(edge_tex, coords.xy, 0.0, ivec2(0, -2)).r;
    factor.y -= rounding.y * textureLodOffset(edge_tex, coords.zw, 0.0, ivec2(1, -2)).r;
    weights *= clamp(factor, 0.0, 1.0);
}

void DetectVerticalCornerPattern(inout vec2 weights, vec4 coords, vec2 d) {
    vec2 leftRight = step(d.xy, d.yx);
    vec2 rounding = (1.0 - CornerRounding / 100.0) * leftRight;
    rounding /= leftRight.x + leftRight.y;
    vec2 factor = vec2(1.0);
    factor.x -= rounding.x * textureLodOffset(edge_tex, coords.xy, 0.0, ivec2(1, 0)).g;
    factor.x -= rounding.y * textureLodOffset(edge_tex, coords.zw, 0.0, ivec2(1, 1)).g;
    factor.y -= rounding.x * textureLodOffset(edge_tex, coords.xy, 0.0, ivec2(-2, 0)).g;
    factor.y -= rounding.y * textureLodOffset(edge_tex, coords.zw, 0.0, ivec2(-2, 1)).g;
    weights *= clamp(factor, 0.0, 1.0);
}

void main() {
    vec4 weights = vec4(0.0);
    vec2 e = EdgeAt(texcoord).rg;

    if (e.g > 0.0) {
        weights.rg = CalculateDiagWeights(texcoord, e);
        // A diagonal found takes the pixel, and its vertical edge with it.
        if (weights.r == -weights.g) {
            vec2 d;
            vec3 coords;
            coords.x = SearchXLeft(offset[0].xy, offset[2].x);
            coords.y = offset[1].y;  // a quarter pixel back, to read the crossing edges bilinearly
            d.x = coords.x;
            float e1 = EdgeAt(coords.xy).r;

            coords.z = SearchXRight(offset[0].zw, offset[2].y);
            d.y = coords.z;

            d = abs(round(SMAA_PIXEL_SIZE.zz * d - pixcoord.xx));
            vec2 sqrtD = sqrt(d);
            float e2 = textureLodOffset(edge_tex, coords.zy, 0.0, ivec2(1, 0)).r;
            weights.rg = Area(sqrtD, e1, e2, SubsampleIndices.y);

            coords.y = texcoord.y;
            DetectHorizontalCornerPattern(weights.rg, coords.xyzy, d);
        } else {
            e.r = 0.0;
        }
    }

    if (e.r > 0.0) {
        vec2 d;
        vec3 coords;
        coords.y = SearchYUp(offset[1].xy, offset[2].z);
        coords.x = offset[0].x;
        d.x = coords.y;
        float e1 = EdgeAt(coords.xy).g;

        coords.z = SearchYDown(offset[1].zw, offset[2].w);
        d.y = coords.z;

        d = abs(round(SMAA_PIXEL_SIZE.ww * d - pixcoord.yy));
        vec2 sqrtD = sqrt(d);
        float e2 = textureLodOffset(edge_tex, coords.xz, 0.0, ivec2(0, 1)).g;
        weights.ba = Area(sqrtD, e1, e2, SubsampleIndices.x);

        coords.x = texcoord.x;
        DetectVerticalCornerPattern(weights.ba, coords.xyxz, d);
    }

    fragmentColor = weights;
}
