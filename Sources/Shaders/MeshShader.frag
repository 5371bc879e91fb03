#version 460 core

// Mesh shading, fragment stage: split-sum image-based lighting in three layers (a clear coat
// takes its share of the energy first, the specular lobe its share of the rest, the diffuse term
// what remains), or a fixed directional shading without an environment; written into the
// viewport's opaque targets (colour, view depth) or its weighted blended transparency targets.

layout(location = 9) uniform bool hasEnvironment = false;

layout(binding = 2) uniform samplerCube envMap;
layout(binding = 3) uniform samplerCube irrMap;
layout(binding = 4) uniform samplerCube preMap;
layout(binding = 5) uniform sampler2D brdfLut;
layout(binding = 7) uniform sampler2D albedoTex;
layout(binding = 8) uniform sampler2D metallicTex;
layout(binding = 9) uniform sampler2D specularTex;
layout(binding = 10) uniform sampler2D roughnessTex;
layout(binding = 11) uniform sampler2D normalTex;

layout(std430, binding = 6) readonly buffer material {
    vec3 mAlbedo;
    float mMetallic;
    vec3 mCoating;
    float mCoatingRoughness;
    float mOpacity;
    float mSpecular;
    float mRoughness;
    float mDielectricIOR;
    float mCoatingIOR;
    int mHasTex;
};

in vec3 worldPosition;
in vec3 worldNormal;
in vec3 eyeVector;
in float eyeDistance;
in vec3 rotatedNormal;
in vec3 rotatedEye;
in vec2 textureCoordinate;

layout(location = 0) out vec4 accumColor;
layout(location = 1) out float alphaValue;

const int AlbedoBit = 1;
const int MetallicBit = 2;
const int SpecularBit = 4;
const int RoughnessBit = 8;
const int NormalBit = 16;

vec3 SafeNormalize(vec3 v, vec3 fallback) {
    float length2 = dot(v, v);
    return length2 > 0.0 ? v * inversesqrt(length2) : fallback;
}

// Unpolarised reflectance of a dielectric interface from index ei into et.
float Fresnel(float cosi, float ei, float et) {
    // An index of 0 (the attribute allows it) is the limit of total reflection, not 0 x inf.
    if (!(et > 0.0)) return 1.0;
    cosi = max(0.0, cosi);
    float sint = ei / et * sqrt(max(0.0, 1.0 - cosi * cosi));
    if (sint >= 1.0) return 1.0;
    if (ei == et) return 0.0;
    float cost = sqrt(max(0.0, 1.0 - sint * sint));
    float rpar = (et * cosi - ei * cost) / (et * cosi + ei * cost);
    float rperp = (ei * cosi - et * cost) / (ei * cosi + et * cost);
    return (rpar * rpar + rperp * rperp) / 2.0;
}

// Normal mapping without stored tangents: the tangent frame from screen-space derivatives.
vec3 PerturbNormal(vec3 n, vec3 v, vec2 uv) {
    vec3 m = texture(normalTex, uv).rgb * 2.0 - 1.0;
    vec3 p = -v;
    vec3 dp1 = dFdx(p);
    vec3 dp2 = dFdy(p);
    vec2 duv1 = dFdx(uv);
    vec2 duv2 = dFdy(uv);
    vec3 dp2perp = cross(dp2, n);
    vec3 dp1perp = cross(n, dp1);
    vec3 t = dp2perp * duv1.x + dp1perp * duv2.x;
    vec3 b = dp2perp * duv1.y + dp1perp * duv2.y;
    float scale2 = max(dot(t, t), dot(b, b));
    // Without texture coordinates (all equal) there is no frame: leave the normal as it is.
    if (!(scale2 > 1e-20)) return n;
    float s = inversesqrt(scale2);
    return SafeNormalize(mat3(t * s, b * s, n) * m, n);
}

void main() {
    vec3 V = SafeNormalize(eyeVector, vec3(0.0, 0.0, 1.0));
    vec3 N = SafeNormalize(worldNormal, V);
    bool normalMapped = (mHasTex & NormalBit) != 0;
    if (normalMapped) N = PerturbNormal(N, V, textureCoordinate);

    vec3 albedo = (mHasTex & AlbedoBit) != 0 ? pow(texture(albedoTex, textureCoordinate).rgb, vec3(2.2)) : mAlbedo;
    float metallic = (mHasTex & MetallicBit) != 0 ? texture(metallicTex, textureCoordinate).r : mMetallic;
    float specular = (mHasTex & SpecularBit) != 0 ? texture(specularTex, textureCoordinate).r : mSpecular;
    float roughness = (mHasTex & RoughnessBit) != 0 ? texture(roughnessTex, textureCoordinate).r : mRoughness;

    float cosi = max(0.0, dot(N, V));
    vec3 color;
    if (hasEnvironment) {
        vec3 beta = vec3(1.0);
        vec3 rV = SafeNormalize(rotatedEye, V);
        vec3 rN = SafeNormalize(rotatedNormal, rV);
        if (normalMapped) rN = PerturbNormal(rN, rV, textureCoordinate);
        vec3 R = reflect(-rV, rN);

        vec2 coatBrdf = texture(brdfLut, vec2(cosi, mCoatingRoughness)).rg;
        float fc = Fresnel(cosi, 1.0, mCoatingIOR);
        vec3 coatWeight = beta * mCoating * fc * (coatBrdf.x + coatBrdf.y);
        beta = max(vec3(0.0), beta - coatWeight);
        vec3 coating = coatWeight * textureLod(preMap, R, mCoatingRoughness * 4.0).rgb;

        vec2 specBrdf = texture(brdfLut, vec2(cosi, roughness)).rg;
        float fs = Fresnel(cosi, 1.0, mDielectricIOR);
        float s = pow(clamp(1.0 - cosi, 0.0, 1.0), 5.0);
        vec3 metalColor = mix(albedo, vec3(1.0), s);
        vec3 specFinal = mix(vec3(specular * fs), metallic * metalColor, metallic);
        vec3 specWeight = beta * specFinal * (specBrdf.x + specBrdf.y);
        beta = mix(max(vec3(0.0), beta - specWeight), vec3(0.0), metallic);
        vec3 specularTerm = specWeight * textureLod(preMap, R, roughness * 4.0).rgb;

        vec3 diffuse = beta * albedo * texture(irrMap, rN).rgb;
        color = diffuse + specularTerm + coating;
    } else {
        color = albedo * mix(1.0, max(0.0, dot(N, vec3(0.707))), specular);
    }

    if (mOpacity < 1.0) {
        float a = max(mOpacity, 0.001);
        float z = abs(1.0 / gl_FragCoord.w);
        float w = clamp(0.03 / (1e-5 + pow(z / 200.0, 4.0)), 0.01, 3000.0);
        accumColor = vec4(color * a, a) * w;
        alphaValue = a;
    } else {
        accumColor = vec4(color, 1.0);
        alphaValue = eyeDistance;
    }
}
