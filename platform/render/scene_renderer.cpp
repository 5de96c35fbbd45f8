/*
 * Turns the state of a World into the RenderList of one frame. build() empties the list, takes the
 * view from the main camera and adds meshes, labels, particles and debug lines; without a camera
 * these are left out and only the UI follows. Components that cannot be drawn as they are set up
 * are skipped or simplified, with a message in the world's log. Two things outlast a frame:
 * warned_, which holds the faults already named, and lines_, the debug lines that have not yet
 * expired.
 */
#include "platform/render/scene_renderer.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

#include "platform/camera/camera.h"
#include "platform/particles/particle_effect.h"
#include "platform/render/sprites.h"
#include "platform/ui/ui.h"
#include "platform/visual/mesh_renderer.h"

namespace th {

namespace {

// A button that cannot be pressed shows its image greyed and faded.
constexpr Vec4 kDisabledTint{0.6f, 0.6f, 0.6f, 0.6f};
// A button stands on a darker copy of its shape this many pixels below it, and sinks onto it,
// with everything drawn on it, while it is held.
constexpr float kButtonDepth = 6.0f;
constexpr Vec4 kButtonShade{0.55f, 0.55f, 0.6f, 1.0f};

// The object itself counts as within. With no ancestor the loop ends at once, so while no button
// is held nothing sinks.
bool within(const Object& o, const Object* ancestor) {
    for (const Object* p = &o; p && ancestor; p = p->parent().get())
        if (p == ancestor) return true;
    return false;
}
// World labels (the multiplier) get a thin dark rim so that they read on any background.
constexpr float kWorldTextOutline = 0.06f;

// Each fault is named once per object (and the missing camera once).
enum class Fault : uint64_t { NoRect, BadSprite, BadDigit, BadMesh };
// Four faults, numbered 0 to 3, fit below the factor: object 5 with BadDigit gives 22, and object
// 6 starts at 24. A fifth fault needs a larger factor, or keys would collide.
uint64_t faultKey(const Object& o, Fault f) {
    return o.id() * 4 + static_cast<uint64_t>(f);
}
constexpr uint64_t kNoCameraKey = ~uint64_t{0};

gfx::Pattern toGfx(SurfacePattern pattern) {
    switch (pattern) {
        case SurfacePattern::Plain:
            return gfx::Pattern::Plain;
        case SurfacePattern::Stripes:
            return gfx::Pattern::Stripes;
        case SurfacePattern::Dots:
            return gfx::Pattern::Dots;
        case SurfacePattern::Checker:
            return gfx::Pattern::Checker;
        case SurfacePattern::Rings:
            return gfx::Pattern::Rings;
        case SurfacePattern::Grid:
            return gfx::Pattern::Grid;
    }
    return gfx::Pattern::Plain;
}

gfx::TextAlign toGfx(TextAlign align) {
    switch (align) {
        case TextAlign::Left:
            return gfx::TextAlign::Left;
        case TextAlign::Center:
            return gfx::TextAlign::Center;
        case TextAlign::Right:
            return gfx::TextAlign::Right;
    }
    return gfx::TextAlign::Center;
}

// 0..1; NaN counts as empty.
float unit(float v) {
    // The comparison is false for NaN, so it has to come before std::min, which would hand the NaN
    // on.
    return v > 0.0f ? std::min(v, 1.0f) : 0.0f;
}

// Pixels: what is not above 0 (NaN too) is none.
float pixels(float v) {
    return v > 0.0f ? v : 0.0f;
}

// The scale a widget's content is drawn at: its own and its UI ancestors' local scale, as the
// layout of ui.h applies it to the rect.
Vec2 uiScale(const Object& o) {
    // The nearest ancestor with a UiRect is followed, and its own call goes on from there; the
    // scale of a plain object in between is left out. Own scale 0.5 under a plain parent of 3 in a
    // panel of 2 gives 0.5 * 2 = 1.
    const Vec2 own(o.localScale());
    for (const Object* p = o.parent().get(); p; p = p->parent().get())
        if (p->get<UiRect>()) return own * uiScale(*p);
    return own;
}

std::string joinedNames(const MeshCatalogue& meshes) {
    std::string out;
    for (const std::string& name : meshes.names()) out += (out.empty() ? "" : ", ") + name;
    return out;
}

bool knownSprite(const std::string& name) {
    return name.empty() || name == "rounded" || name == "circle" || gfx::spriteIndex(name) >= 0;
}

}  // namespace

void SceneRenderer::warnOnce(World& world, uint64_t key, const std::string& message) {
    // insert() reports whether the key is new, so a fault that is mended and comes back stays
    // silent.
    if (warned_.insert(key).second) world.log()(message);
}

void SceneRenderer::build(World& world, gfx::RenderList& out) {
    // clear() empties the lists but leaves the camera and colours, so a reused list would keep the
    // last camera's view once that camera is gone; hence the defaults below. The light stays as
    // the caller set it.
    out.clear();
    const gfx::RenderList defaults;
    out.camera = defaults.camera;
    out.clearColor = defaults.clearColor;
    if (Camera* cam = world.mainCamera()) {
        out.camera.view = cam->view();
        out.camera.projection = cam->projection(world.screenSize());
        out.camera.position = cam->object().position();
        out.clearColor = cam->backgroundColor;
        add3D(world, out);
        addParticles(world, out);
        addDebugLines(world, out);
    } else {
        warnOnce(
            world, kNoCameraKey,
            "no active Camera in the scene (tag one \"MainCamera\"); the 3D scene is not drawn");
        // Lines that cannot be drawn are dropped, kept and new ones alike, so that they do not
        // pile up or show late when a camera appears.
        lines_.clear();
        world.debugLines().clear();
    }
    addUi(world, out);
}

void SceneRenderer::add3D(World& world, gfx::RenderList& out) {
    Scene& scene = world.scene();
    const MeshCatalogue& meshes = world.meshes();
    for (Component* c : scene.componentsOfType(MeshRenderer::Type())) {
        if (!c->isActiveAndEnabled()) continue;
        const auto& r = static_cast<const MeshRenderer&>(*c);
        const Object& o = r.object();
        const std::optional<MeshId> id = meshes.find(r.mesh);
        if (!id) {
            warnOnce(world, faultKey(o, Fault::BadMesh),
                     "MeshRenderer on " + o.path() + ": no mesh \"" + r.mesh +
                         "\" (meshes: " + joinedNames(meshes) + "); not drawn");
            continue;
        }
        const MeshEntry& entry = meshes.at(*id);
        const std::optional<MeshId> overlay = meshes.overlayOf(*id);
        // An overlay that is a family of meshes follows the digit (a tile's raised digit).
        const int overlayVariants = overlay ? meshes.at(*overlay).variants : 0;
        // The digit must name a mesh of each family that is drawn.
        const int variants = entry.variants > 0 && overlayVariants > 0
                                 ? std::min(entry.variants, overlayVariants)
                                 : std::max(entry.variants, overlayVariants);
        // A plain mesh with a 9-variant overlay gives a limit of 9; families of 6 and 9 give 6, as
        // the digit has to exist in both. With neither a family, variants is 0 and the digit is
        // not looked at.
        if (variants > 0 && (r.digit < 1 || r.digit > variants)) {
            warnOnce(world, faultKey(o, Fault::BadDigit),
                     "MeshRenderer on " + o.path() + ": digit is " + std::to_string(r.digit) +
                         "; expected 1 to " + std::to_string(variants) + ", not drawn");
            continue;
        }
        gfx::MeshInstance m;
        m.mesh = *id;
        m.variant = entry.variants > 0 ? r.digit : 0;
        m.model = o.localToWorld();
        m.color = r.color;
        m.pattern = toGfx(r.pattern);
        m.castsShadow = r.castShadows;
        m.emissive = r.emissive;
        out.meshes.push_back(m);
        // push_back() copied m, so it serves again: the overlay keeps the model matrix, shadow and
        // emissive settings. Its colour is the catalogue's with the object's alpha, so both fade
        // together.
        if (overlay) {
            m.mesh = *overlay;
            m.variant = overlayVariants > 0 ? r.digit : 0;
            m.color = Vec4(entry.overlayColor, r.color.w);
            m.pattern = gfx::Pattern::Plain;
            out.meshes.push_back(m);
        }
    }
    for (Component* c : scene.componentsOfType(WorldText::Type())) {
        if (!c->isActiveAndEnabled()) continue;
        const auto& t = static_cast<const WorldText&>(*c);
        if (t.text.empty()) continue;
        gfx::WorldText w;
        w.text = t.text;
        w.model = t.object().localToWorld();
        w.color = t.color;
        w.height = t.height;
        w.outlineColor = Vec4(0.0f, 0.0f, 0.0f, t.color.w);
        w.outline = kWorldTextOutline;
        out.worldTexts.push_back(std::move(w));
    }
}

void SceneRenderer::addParticles(World& world, gfx::RenderList& out) {
    for (Component* c : world.scene().componentsOfType(ParticleEffect::Type())) {
        const auto& e = static_cast<const ParticleEffect&>(*c);
        if (e.liveCount() == 0 || !e.isActiveAndEnabled()) continue;
        gfx::ParticleBatch batch;
        batch.blend = e.blend == ParticleBlend::Alpha ? gfx::ParticleBlend::Alpha
                                                      : gfx::ParticleBlend::Additive;
        // Taken before the quads are added, as the batch runs from here to the end of the list.
        // With 100 quads present and 40 live particles, 3 of them of size 0, first is 100 and
        // count 37.
        batch.first = static_cast<uint32_t>(out.particles.size());
        batch.center = e.object().position();
        for (const Particle& p : e.particles()) {
            const float size = e.sizeOf(p);
            // Written this way round so that a NaN size is skipped too.
            if (!(size > 0.0f)) continue;
            out.particles.push_back({p.position, size, e.colorOf(p), p.velocity * e.stretch, 0.0f});
        }
        batch.count = static_cast<uint32_t>(out.particles.size()) - batch.first;
        if (batch.count > 0) out.particleBatches.push_back(batch);
    }
}

// New lines join the kept ones, are drawn and then expire, in that order, so a line of duration 0
// still shows in one build. One added at time 10 for 0.5 is drawn a last time by the first build
// at or after 10.5. Above the capacity the oldest go first.
void SceneRenderer::addDebugLines(World& world, gfx::RenderList& out) {
    const double now = world.time().time;
    for (const DebugLine& l : world.debugLines().lines())
        lines_.push_back({{l.from, l.to, l.color}, now + std::max(l.duration, 0.0f)});
    world.debugLines().clear();
    // Lines kept for a long time must not pile up without bound either.
    if (lines_.size() > DebugLines::kDefaultCapacity)
        lines_.erase(lines_.begin(),
                     lines_.end() - static_cast<ptrdiff_t>(DebugLines::kDefaultCapacity));
    if (showDebugLines)
        for (const KeptLine& k : lines_) out.debugLines.push_back(k.line);
    std::erase_if(lines_, [now](const KeptLine& k) { return k.until <= now; });
}

// Items are added in the order the scene is visited, and later ones cover earlier ones; within one
// object the order is shadow, darker button copy, image, slider, text.
void SceneRenderer::addUi(World& world, gfx::RenderList& out) {
    const Vec2 screen = world.screenSize();
    const ObjectRef held = world.pointerTarget();
    const Object* pressed =
        held && world.input().pointerHeld() && held->get<Button>() ? held.get() : nullptr;
    world.scene().visit([&](Object& o) {
        const Image* image = o.get<Image>();
        const Slider* slider = o.get<Slider>();
        const Text* text = o.get<Text>();
        // A switched-off component counts as missing, so an object with nothing else to show ends
        // before the UiRect warning.
        if (image && !image->enabled()) image = nullptr;
        if (slider && !slider->enabled()) slider = nullptr;
        if (text && !text->enabled()) text = nullptr;
        if ((!image && !slider && !text) || !o.activeInHierarchy()) return;
        if (!o.get<UiRect>()) {
            warnOnce(world, faultKey(o, Fault::NoRect),
                     o.path() +
                         ": an Image, Slider or Text needs a UiRect to be placed on the "
                         "screen; not drawn");
            return;
        }
        ScreenRect rect = screenRectOf(o, screen);
        // y points up, so this sinks the held button and its descendants: a top edge at 200 moves
        // to 194, just where the darker copy was.
        if (within(o, pressed)) {
            rect.min.y -= kButtonDepth;
            rect.max.y -= kButtonDepth;
        }
        const float rotation = quatToEuler(o.rotation()).z;

        if (image) {
            gfx::UiQuad q;
            q.min = rect.min;
            q.max = rect.max;
            q.color = image->color;
            const Button* button = o.get<Button>();
            const bool live = button && button->interactable && button->enabled();
            if (button && !live) q.color *= kDisabledTint;
            if (knownSprite(image->sprite)) {
                q.sprite = image->sprite;
            } else {
                warnOnce(world, faultKey(o, Fault::BadSprite),
                         "Image on " + o.path() + ": unknown sprite \"" + image->sprite +
                             "\"; drawn as a plain rectangle");
            }
            switch (image->fillMethod) {
                case FillMethod::None:
                    break;
                case FillMethod::Horizontal:
                    q.fillDirection = gfx::Fill::Horizontal;
                    break;
                case FillMethod::Vertical:
                    q.fillDirection = gfx::Fill::Vertical;
                    break;
                case FillMethod::Radial:
                    q.fillDirection = gfx::Fill::Radial;
                    break;
            }
            if (image->fillMethod != FillMethod::None) q.fill = unit(image->fillAmount);
            q.rotation = rotation;
            q.cornerRadius = pixels(image->cornerRadius);
            q.shade = unit(image->shade);
            q.border = pixels(image->border);
            q.borderColor = image->borderColor;
            // Softness works on these two shapes only, so other sprites cast no shadow.
            if (pixels(image->shadow) > 0.0f && image->shadowColor.a > 0.0f &&
                (q.sprite.empty() || q.sprite == "rounded")) {
                // Its quad reaches half the blur beyond the shape: it fades in from there to half
                // the blur inside.
                gfx::UiQuad shadow = q;
                // A shadow of 10 moves the minimum by (-5, -15) and the maximum by (5, -5): the
                // quad grows by 5 on each side and drops by 10.
                const float s = image->shadow;
                shadow.min += Vec2(-0.5f * s, -1.5f * s);
                shadow.max += Vec2(0.5f * s, -0.5f * s);
                shadow.color = image->shadowColor * Vec4(1, 1, 1, q.color.a);
                // cornerRadiusOf() is needed since a "rounded" quad may leave its radius at 0: one
                // of 80 x 40 is drawn with 10, so a shadow of 10 gets 15.
                shadow.cornerRadius = gfx::cornerRadiusOf(q) + 0.5f * s;
                shadow.shade = shadow.border = 0.0f;
                shadow.softness = s;
                out.ui.push_back(shadow);
            }
            // A held button stands where its copy would be and so gets none. The copy is added
            // before the image so that it lies under it.
            if (live && &o != pressed && image->color.a > 0.0f) {
                gfx::UiQuad shade = q;
                shade.min.y -= kButtonDepth;
                shade.max.y -= kButtonDepth;
                shade.color *= kButtonShade;
                out.ui.push_back(shade);
            }
            out.ui.emplace_back(std::move(q));
        }

        if (slider) {
            gfx::UiQuad q;
            q.min = rect.min;
            q.max = rect.max;
            q.sprite = "rounded";
            q.cornerRadius = 0.5f * std::min(rect.size().x, rect.size().y);
            q.rotation = rotation;
            q.color = slider->backgroundColor;
            // Copied, not moved, as q serves again for the filled part: the same shape on top, cut
            // off by fill.
            out.ui.emplace_back(q);
            // A reversed range works as well, as the signs cancel: from 10 to 0, a value of 7.5
            // gives -2.5 / -10 = 0.25.
            const float span = slider->maxValue - slider->minValue;
            // An empty range shows an empty bar rather than dividing by zero.
            q.fill =
                std::abs(span) > 1e-6f ? unit((slider->value() - slider->minValue) / span) : 0.0f;
            q.color = slider->fillColor;
            out.ui.emplace_back(std::move(q));
        }

        if (text && !text->text.empty()) {
            // abs() gives a mirrored widget a positive font size, and the smaller factor keeps
            // text from outgrowing a stretched one: 32 at a scale of (2, 0.5) gives 16.
            const Vec2 k = glm::abs(uiScale(o));
            const float size = text->fontSize * std::min(k.x, k.y);
            if (!(size > 0.0f) || !std::isfinite(size)) return;
            gfx::UiText t;
            t.text = text->text;
            t.size = size;
            t.color = text->color;
            t.align = toGfx(text->alignment);
            t.valign = gfx::TextVAlign::Middle;
            t.wrapWidth = rect.size().x;
            const float y = 0.5f * (rect.min.y + rect.max.y);
            // The renderer aligns text relative to its position, so the anchor is the matching
            // edge or the middle of the rect.
            switch (text->alignment) {
                case TextAlign::Left:
                    t.position = {rect.min.x, y};
                    break;
                case TextAlign::Center:
                    t.position = {0.5f * (rect.min.x + rect.max.x), y};
                    break;
                case TextAlign::Right:
                    t.position = {rect.max.x, y};
                    break;
            }
            out.ui.emplace_back(std::move(t));
        }
    });
}

}  // namespace th
