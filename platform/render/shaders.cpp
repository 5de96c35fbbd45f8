/*
 * Holds the GLSL source of each pass as raw string constants, plus one table that lists them by
 * name and stage. A vertex source hands its results to the fragment source of the same pass
 * through outputs and inputs that must agree in name, type and `flat`, so a change to one side has
 * to be made on both. Two fragment sources are templates: the mesh one needs PATTERN and the UI
 * one UI_MODE defined before its text is compiled. Attribute locations are fixed in the text, so
 * the vertex arrays have to follow them. Including the header also gives these const objects
 * external linkage, as its extern declarations come first.
 */
#include "platform/render/shaders.h"

namespace th::gfx {

// Places one vertex in the world and passes on what shading and the shadow lookup need. A mat4
// attribute takes four locations, so iModel fills 2 to 5 and the normal matrix columns start at 6.
// The normal has its own matrix because a non-uniform scale in iModel would tilt it, and it is
// normalised as that matrix may change its length. vLocal and vLocalNormal stay untransformed, so
// a pattern sticks to the object as it moves or turns. uNormalOffset is in world units, since it
// is added before uLightViewProj; it shifts only the lookup, never the drawn position.
const char* const kMeshVertex = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in mat4 iModel;
layout(location = 6) in vec3 iNormal0;
layout(location = 7) in vec3 iNormal1;
layout(location = 8) in vec3 iNormal2;
layout(location = 9) in vec4 iAlbedo;  // linear colour and alpha
layout(location = 10) in vec4 iParams;
uniform mat4 uViewProj;
uniform mat4 uLightViewProj;
uniform float uNormalOffset;
out vec3 vWorld;
out vec3 vNormal;
out vec3 vLocal;
out vec3 vLocalNormal;
out vec4 vShadow;
flat out vec4 vAlbedo;
flat out vec4 vParams;
void main() {
    vec4 world = iModel * vec4(aPos, 1.0);
    vec3 n = normalize(mat3(iNormal0, iNormal1, iNormal2) * aNormal);
    vWorld = world.xyz;
    vNormal = n;
    vLocal = aPos;
    vLocalNormal = aNormal;
    // Looking the shadow up a little off the surface keeps lit faces free of acne.
    vShadow = uLightViewProj * vec4(world.xyz + n * uNormalOffset, 1.0);
    vAlbedo = iAlbedo;
    vParams = iParams;
    gl_Position = uViewProj * world;
}
)";

// Shades in linear colour and converts once, at the end, with toDisplay. uToLight is used as it
// comes, so it must be unit length. The wrapped diffuse term is 0 at ndl -0.4, about 0.29 at 0 and
// 1 at 1, while the map's shadow fades in from ndl 0 to full weight at 0.125. vParams.y blends
// towards plain albedo: at 1 neither light nor shadow shows. vParams.z turns on the glyph
// treatment, and at 0 both `front` and `edge` vanish. A PATTERN other than 0 to 4 falls through to
// the grid lines. Alpha is written unmultiplied.
const char* const kMeshFragment = R"(
in vec3 vWorld;
in vec3 vNormal;
in vec3 vLocal;
in vec3 vLocalNormal;
in vec4 vShadow;
flat in vec4 vAlbedo;
flat in vec4 vParams;
uniform vec3 uToLight;
uniform vec3 uLightColor;
uniform vec3 uAmbient;
uniform vec3 uCameraPos;
uniform sampler2DShadow uShadowMap;
uniform int uShadows;
out vec4 fragColor;

float shadowFactor() {
    if (uShadows == 0) return 1.0;
    vec3 p = vShadow.xyz / vShadow.w * 0.5 + 0.5;
    // Outside the map there is no caster: lit (the map clamps to its edge, ES has no border).
    if (p.z >= 1.0 || any(lessThan(p.xy, vec2(0.0))) || any(greaterThan(p.xy, vec2(1.0))))
        return 1.0;
    // Two bilinear comparisons a texel apart on a diagonal smooth out acne on lit faces, at half
    // the cost of four: a software rasteriser pays dearly for every shadow lookup.
    vec2 o = vec2(0.5 / float(textureSize(uShadowMap, 0).x));
    return 0.5 * (texture(uShadowMap, vec3(p.xy - o, p.z)) +
                  texture(uShadowMap, vec3(p.xy + o, p.z)));
}

// x to the power 1 / 2.2 within half an 8-bit step, from square roots: pow per pixel costs a
// software rasteriser several milliseconds a frame.
vec3 toDisplay(vec3 c) {
    vec3 s1 = sqrt(max(c, vec3(0.0))), s2 = sqrt(s1), s3 = sqrt(s2);
    return 0.8125594 * s1 + 0.2547902 * s2 - 0.0657832 * s3;
}

// x to the 48th by squaring, which costs far less than pow per pixel.
float pow48(float x) {
    float x2 = x * x, x4 = x2 * x2, x8 = x4 * x4, x16 = x8 * x8;
    return x16 * x16 * x16;
}

// 0 or 1 in alternate half periods of t, blurred over a pixel so that it does not shimmer.
float squareWave(float t) {
    float w = max(fwidth(t), 1e-4);
    return clamp((abs(fract(t) - 0.5) - 0.25) / w + 0.5, 0.0, 1.0);
}

// PATTERN (a Pattern's number) is defined in front of the source: one program per pattern, as
// a software rasteriser runs every branch of a per-pixel choice.
float patternMask() {
#if PATTERN == 0
    return 0.0;
#else
    vec3 p = vLocal;
    vec3 an = abs(vLocalNormal);
    vec2 uv = an.x > an.y && an.x > an.z ? p.yz : (an.y > an.z ? p.xz : p.xy);
#if PATTERN == 1
    return squareWave((p.x + p.y + p.z) * 4.2);
#elif PATTERN == 2
    vec2 c = uv * 6.5;
    float w = max(length(fwidth(c)), 1e-4);
    float d = length(fract(c) - 0.5);
    return clamp((0.3 - d) / w + 0.5, 0.0, 1.0);
#elif PATTERN == 3
    vec2 c = uv * 4.6;
    float a = squareWave(c.x) * 2.0 - 1.0;
    float b = squareWave(c.y) * 2.0 - 1.0;
    return 0.5 - 0.5 * a * b;
#elif PATTERN == 4
    return squareWave(length(p.xy) * 5.5);
#else
    vec2 c = uv * 6.0;
    vec2 w = max(fwidth(c), vec2(1e-4));
    vec2 l = clamp((abs(fract(c) - 0.5) - 0.38) / w + 0.5, 0.0, 1.0);
    return max(l.x, l.y);
#endif
#endif
}

void main() {
    vec3 albedo = vAlbedo.rgb;
    float mask = patternMask();
    float lum = dot(albedo, vec3(0.2126, 0.7152, 0.0722));
    // Darken bright colours and lighten dark ones, so the pattern shows on any colour.
    vec3 patterned = lum > 0.06 ? albedo * 0.5 : mix(albedo, vec3(1.0), 0.35);
    // A glyph keeps its face solid and its rounded rim darker, with the pattern on its sides and
    // back: the digit's outline stays crisp however small it is drawn.
    float front = vParams.z * smoothstep(0.45, 0.7, vLocalNormal.z);
    mask *= 1.0 - front;
    float edge = vParams.z * smoothstep(0.35, 0.6, vLocalNormal.z) *
                 (1.0 - smoothstep(0.9, 0.97, vLocalNormal.z));
    albedo = mix(albedo, patterned, mask) * (1.0 - 0.35 * edge);

    vec3 n = normalize(vNormal);
    if (!gl_FrontFacing) n = -n;
    vec3 v = normalize(uCameraPos - vWorld);
    float ndl = dot(n, uToLight);
    float diffuse = clamp((ndl + 0.4) / 1.4, 0.0, 1.0);
    // A face turned away from the light is what the map holds (it draws the casters' far
    // sides): looked up there, the map speckles it in stripes. Its light is the soft wrap
    // alone, which no shadow dims; the map's shadow comes in as the face turns to the light.
    float shadow = mix(1.0, shadowFactor(), clamp(ndl * 8.0, 0.0, 1.0));
    vec3 ambient = uAmbient * (0.75 + 0.25 * n.y);
    vec3 h = normalize(uToLight + v);
    float highlight = pow48(max(dot(n, h), 0.0)) * 0.3 * shadow * step(0.0, ndl);
    float facing = 1.0 - max(dot(n, v), 0.0);
    float rim = facing * facing * facing * 0.35;
    vec3 color = albedo * (ambient + uLightColor * diffuse * shadow) + uLightColor * highlight +
                 uAmbient * rim * 0.5;
    color = mix(color, albedo, vParams.y);
    fragColor = vec4(toDisplay(color), vAlbedo.a);
}
)";

// Positions and model matrices sit at the same locations as in kMeshVertex, so one vertex layout
// can feed both programs; normals are not needed for depth. ShadowPass::refresh() sets
// uLightViewProj from the fitted frustum, and the mesh program must get the same matrix, or its
// lookups land on other texels than the casters were drawn to. Depth from -1 to 1 in clip space is
// stored as 0 to 1, which is the `* 0.5 + 0.5` that shadowFactor applies before it compares: a
// clip depth of 0.2 is looked up as 0.6.
const char* const kShadowVertex = R"(
layout(location = 0) in vec3 aPos;
layout(location = 2) in mat4 iModel;
uniform mat4 uLightViewProj;
void main() { gl_Position = uLightViewProj * iModel * vec4(aPos, 1.0); }
)";

// Empty because the rasteriser writes depth by itself and the shadow framebuffer has no colour
// attachment, its draw buffer being GL_NONE. The stage still has to exist, as GLES does not link a
// program without a fragment shader. It reads no colour or alpha and discards nothing, so whatever
// is drawn here casts a full shadow, even an instance whose albedo alpha is low.
const char* const kShadowFragment = R"(
void main() {}
)";

// UI quads, UI text and world text share one vertex layout; each mode (0 rounded rectangle,
// 1 ellipse, 2 sprite, 3 text) has a program of its own.
const char* const kUiVertex = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec2 aLocal;
layout(location = 2) in vec2 aUv;
layout(location = 3) in vec4 aColor;
layout(location = 4) in vec4 aOutline;
layout(location = 5) in vec4 aParams;
layout(location = 6) in vec4 aParams2;
layout(location = 7) in vec4 aParams3;
uniform mat4 uMatrix;
out vec2 vLocal;
out vec2 vUv;
flat out vec4 vColor;
flat out vec4 vOutline;
flat out vec4 vParams;
flat out vec4 vParams2;
flat out vec4 vParams3;
void main() {
    vLocal = aLocal;
    vUv = aUv;
    vColor = aColor;
    vOutline = aOutline;
    vParams = aParams;
    vParams2 = aParams2;
    vParams3 = aParams3;
    gl_Position = uMatrix * vec4(aPos, 1.0);
}
)";

// UI_MODE (0 rounded rectangle, 1 ellipse, 2 sprite, 3 text, 4 rounded rectangle with a shade,
// a border or a soft edge) is defined in front of the source: one program per mode, as a
// software rasteriser runs every branch of a per-pixel choice.
const char* const kUiFragment = R"(
in vec2 vLocal;
in vec2 vUv;
flat in vec4 vColor;
flat in vec4 vOutline;
flat in vec4 vParams;   // mode, fill, fill direction, corner radius (pixels)
flat in vec4 vParams2;  // size (pixels), outline (atlas texels)
flat in vec4 vParams3;  // rectangles: border (pixels), shade, softness (pixels)
uniform sampler2D uAtlas;  // sprites or glyphs
uniform float uSdfUnits;
out vec4 fragColor;
void main() {
#if UI_MODE == 2 || UI_MODE == 3
    // Derivatives first: they are undefined after a discard.
    vec2 footprint = fwidth(vUv * vec2(textureSize(uAtlas, 0)));
    float perPixel = max(0.5 * (footprint.x + footprint.y), 1e-3);
#endif
    float fill = vParams.y;
    if (fill < 1.0) {
        int dir = int(vParams.z + 0.5);
        if (dir == 0 && vLocal.x > fill) discard;
        if (dir == 1 && vLocal.y > fill) discard;
        if (dir == 2) {
            vec2 d = vLocal - 0.5;
            float a = atan(d.x, d.y) / 6.28318531;
            if (a < 0.0) a += 1.0;
            if (a > fill) discard;
        }
    }
    vec2 size = vParams2.xy;
#if UI_MODE == 0 || UI_MODE == 4
    vec2 p = (vLocal - 0.5) * size;
    float r = min(vParams.w, 0.5 * min(size.x, size.y));
    vec2 q = abs(p) - 0.5 * size + r;
    float d = length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - r;
#if UI_MODE == 0
    fragColor = vec4(vColor.rgb, vColor.a * clamp(0.5 - d, 0.0, 1.0));
#else
    // Lighter at the top, darker at the bottom; the edge inside the outline in its own colour.
    vec3 rgb = vColor.rgb * (1.0 + vParams3.y * (2.0 * vLocal.y - 1.0));
    rgb = mix(rgb, vOutline.rgb, clamp(d + vParams3.x + 0.5, 0.0, 1.0) * vOutline.a);
    // A soft shape fades in from its quad's edge over `soft` pixels (a blurred shadow is given
    // a quad as much larger); a crisp one over the pixel at its outline.
    float soft = max(vParams3.z, 1.0);
    fragColor = vec4(rgb, vColor.a * clamp((0.5 - d) / soft, 0.0, 1.0));
#endif
#elif UI_MODE == 1
    float d = (length((vLocal - 0.5) * 2.0) - 1.0) * 0.5 * min(size.x, size.y);
    fragColor = vec4(vColor.rgb, vColor.a * clamp(0.5 - d, 0.0, 1.0));
#else
    float d = (texture(uAtlas, vUv).r * 255.0 - 128.0) / uSdfUnits;
    float alpha = clamp(d / perPixel + 0.5, 0.0, 1.0);
    if (vParams2.z > 0.0) {
        float inner = alpha * vColor.a;
        float outer = clamp((d + vParams2.z) / perPixel + 0.5, 0.0, 1.0) * vOutline.a;
        float a = inner + outer * (1.0 - inner);
        vec3 rgb = vColor.rgb * inner + vOutline.rgb * outer * (1.0 - inner);
        fragColor = vec4(a > 0.0 ? rgb / a : rgb, a);
    } else {
        fragColor = vec4(vColor.rgb, alpha * vColor.a);
    }
#endif
}
)";

// Takes no model matrix, so both ends of a line must already be in the space that uMatrix maps to
// the clip volume. vColor is not `flat`, unlike the colours of the other passes, so it blends
// along the line: between a red end and a blue one, the middle is half of each. Location 1 is a
// colour here and a normal in kMeshVertex, so the two cannot share a vertex layout.
const char* const kLineVertex = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec4 aColor;
uniform mat4 uMatrix;
out vec4 vColor;
void main() {
    vColor = aColor;
    gl_Position = uMatrix * vec4(aPos, 1.0);
}
)";

// Writes the colour as given, without the toDisplay step of the mesh shader, so line colours are
// display values and not linear ones: a 0.5 comes out as 0.5 here, where an unlit mesh albedo of
// 0.5 comes out near 0.73. Alpha is not multiplied into the colour either, so the blend function
// has to do that, in contrast to the premultiplied output of kParticleFragment.
const char* const kLineFragment = R"(
in vec4 vColor;
out vec4 fragColor;
void main() { fragColor = vColor; }
)";

// Each instance is a ParticleQuad; the four corners of its quad come from gl_VertexID.
const char* const kParticleVertex = R"(
layout(location = 0) in vec4 iPositionSize;
layout(location = 1) in vec4 iColor;
layout(location = 2) in vec4 iAxis;
uniform mat4 uViewProj;
uniform vec3 uCameraPos;
uniform vec3 uCameraUp;
out vec2 vLocal;
flat out vec4 vColor;
void main() {
    vec2 corner = vec2(float(gl_VertexID & 1), float(gl_VertexID >> 1)) * 2.0 - 1.0;
    vec3 center = iPositionSize.xyz;
    float halfSize = 0.5 * iPositionSize.w;
    vec3 toEye = normalize(uCameraPos - center);
    // The streak axis as the camera sees it: its part across the line of sight.
    vec3 axis = iAxis.xyz - dot(iAxis.xyz, toEye) * toEye;
    float len = length(axis);
    vec3 up = len > 1e-4 ? axis / len : normalize(uCameraUp - dot(uCameraUp, toEye) * toEye);
    vec3 right = normalize(cross(up, toEye));
    vec3 world = center + right * (corner.x * halfSize) + up * (corner.y * (halfSize + 0.5 * len));
    vLocal = corner;
    vColor = iColor;
    gl_Position = uViewProj * vec4(world, 1.0);
}
)";

// A soft round dot, brightest at its centre, written premultiplied so that one program serves
// both blend modes.
const char* const kParticleFragment = R"(
in vec2 vLocal;
flat in vec4 vColor;
out vec4 fragColor;
void main() {
    float d2 = dot(vLocal, vLocal);
    if (d2 >= 1.0) discard;
    float falloff = (1.0 - d2) * (1.0 - d2);
    float alpha = clamp(vColor.a, 0.0, 1.0) * falloff;
    fragColor = vec4(clamp(vColor.rgb, 0.0, 1.0) * alpha, alpha);
}
)";

// Entries copy the pointers, not the text, and must stay below the constants so that those are
// initialised first. The size is part of the type and is repeated in the header's extern
// declaration: with an eleventh entry both need changing, or the code does not compile, while
// removing one without lowering the size leaves a last element with null name and source that a
// loop over the table would meet. The mesh and UI fragment sources are listed raw, so whoever
// compiles them from here has to define PATTERN or UI_MODE first. The outer braces are the
// std::array's, the inner ones its built-in array's.
const std::array<NamedShader, 10> kAllShaders = {{
    {"meshVertex", ShaderStage::Vertex, kMeshVertex},
    {"meshFragment", ShaderStage::Fragment, kMeshFragment},
    {"shadowVertex", ShaderStage::Vertex, kShadowVertex},
    {"shadowFragment", ShaderStage::Fragment, kShadowFragment},
    {"uiVertex", ShaderStage::Vertex, kUiVertex},
    {"uiFragment", ShaderStage::Fragment, kUiFragment},
    {"lineVertex", ShaderStage::Vertex, kLineVertex},
    {"lineFragment", ShaderStage::Fragment, kLineFragment},
    {"particleVertex", ShaderStage::Vertex, kParticleVertex},
    {"particleFragment", ShaderStage::Fragment, kParticleFragment},
}};

}  // namespace th::gfx
