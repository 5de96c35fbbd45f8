/*
 * Turns anchor, pivot and offset fields into transforms, reads screen rects back from those
 * transforms, and uses the rects for button clicks and hit tests. layoutUi() places whole trees
 * from the roots down; screenRectOf() places a single chain when its cached rect no longer holds.
 * Both go through UiRect::place(), which records in placed_ the state it left, so that a later
 * transform version tells an outside move from its own write. The rest describes the widgets'
 * fields to the type system and keeps slider values in range.
 */
#include "platform/ui/ui.h"

#include <algorithm>
#include <cmath>

#include "platform/core/log.h"
#include "platform/input/input.h"
#include "platform/scene/scene_host.h"

namespace th {

// Listed in the enum's declaration order, so index 1 is Center; a new enumerator needs its name at
// the same position.
std::vector<std::string> enumNames(TextAlign) {
    return {"Left", "Center", "Right"};
}
std::vector<std::string> enumNames(FillMethod) {
    return {"None", "Horizontal", "Vertical", "Radial"};
}

const TypeInfo& UiRect::Type() {
    static const TypeInfo t = makeTypeInfo<UiRect>("UiRect");
    return t;
}
void UiRect::describe(TypeBuilder<UiRect>& t) {
    t.field("anchor", &UiRect::anchor)
        .field("pivot", &UiRect::pivot)
        .field("offset", &UiRect::offset)
        .field("size", &UiRect::size)
        .field("stretch", &UiRect::stretch);
}

const TypeInfo& Text::Type() {
    static const TypeInfo t = makeTypeInfo<Text>("Text");
    return t;
}
void Text::describe(TypeBuilder<Text>& t) {
    t.field("text", &Text::text)
        .field("fontSize", &Text::fontSize)
        .field("color", &Text::color)
        .field("alignment", &Text::alignment);
}

const TypeInfo& WorldText::Type() {
    static const TypeInfo t = makeTypeInfo<WorldText>("WorldText");
    return t;
}
void WorldText::describe(TypeBuilder<WorldText>& t) {
    t.field("text", &WorldText::text)
        .field("height", &WorldText::height)
        .field("color", &WorldText::color);
}

const TypeInfo& Image::Type() {
    static const TypeInfo t = makeTypeInfo<Image>("Image");
    return t;
}
void Image::describe(TypeBuilder<Image>& t) {
    t.field("color", &Image::color)
        .field("sprite", &Image::sprite)
        .field("fillMethod", &Image::fillMethod)
        .field("fillAmount", &Image::fillAmount)
        .field("raycastTarget", &Image::raycastTarget)
        .field("cornerRadius", &Image::cornerRadius)
        .field("shade", &Image::shade)
        .field("border", &Image::border)
        .field("borderColor", &Image::borderColor)
        .field("shadow", &Image::shadow)
        .field("shadowColor", &Image::shadowColor);
}

const TypeInfo& Slider::Type() {
    static const TypeInfo t = makeTypeInfo<Slider>("Slider");
    return t;
}
void Slider::describe(TypeBuilder<Slider>& t) {
    // The value field is bound to value_ itself, not to setValue(), so start() does the clamp
    // against the limits.
    t.field("minValue", &Slider::minValue)
        .field("maxValue", &Slider::maxValue)
        .field("value", &Slider::value_)
        .field("backgroundColor", &Slider::backgroundColor)
        .field("fillColor", &Slider::fillColor);
}

void Slider::setValue(float v) {
    // Sorted because std::clamp needs lo <= hi: with minValue 10 and maxValue 0, an input of 12
    // becomes 10.
    const float lo = std::min(minValue, maxValue);
    const float hi = std::max(minValue, maxValue);
    value_ = std::clamp(v, lo, hi);
}

void Slider::setMaxValue(float max) {
    maxValue = max;
    // Lowering the limit cuts the value for good: 80 under a maximum of 50 becomes 50, and raising
    // the maximum to 100 again leaves it at 50.
    setValue(value_);
}

const TypeInfo& Button::Type() {
    static const TypeInfo t = makeTypeInfo<Button>("Button");
    return t;
}
void Button::describe(TypeBuilder<Button>& t) {
    t.field("target", &Button::target)
        .field("operation", &Button::operation)
        .field("interactable", &Button::interactable);
}

// Returns what the target's operation call returns, or false without a sound when the button is
// not interactable, not active and enabled, or has no target.
bool Button::click() {
    if (!interactable || !isActiveAndEnabled()) return false;
    Component* c = target.get();
    if (!c) {
        if (SceneHost* host = scene().host())
            host->log()("button " + object().path() + " has no target component for \"" +
                        operation + "\"");
        return false;
    }
    if (SceneHost* host = scene().host()) host->sounds().play(kPressSound);
    return c->call(operation);
}

void Button::onPointerUp() {
    SceneHost* host = scene().host();
    if (!host || host->pointerCancelled()) return;
    // Tests the pointer where it is released, so dragging off the button before letting go does
    // nothing.
    if (screenRectOf(object(), host->screenSize()).contains(host->input().pointerPosition()))
        click();
}

namespace {

const UiRect* parentRect(const Object& o) {
    const Object* p = o.parent().get();
    return p ? p->get<UiRect>() : nullptr;
}

// The parent rect in the parent's local space: its centre and unscaled size.
struct ParentRect {
    Vec2 centre{0.0f};
    Vec2 size{0.0f};
};

ParentRect parentRectOf(const Object& o, Vec2 screen) {
    // Positions under a UI parent are relative to that parent's centre, hence the zero; otherwise
    // the screen's centre is the reference.
    if (const UiRect* p = parentRect(o)) return {Vec2(0.0f), p->layoutSize(screen)};
    return {screen * 0.5f, screen};
}

// Places the object's UI ancestors, then the object.
void placeChain(Object& o, Vec2 screen) {
    if (Object* p = o.parent().get(); p && p->get<UiRect>()) placeChain(*p, screen);
    if (UiRect* r = o.get<UiRect>()) r->place(screen);
}

}  // namespace

Vec2 UiRect::layoutSize(Vec2 screen) const {
    // Stretched parents are followed upward until one has a size of its own or the screen is
    // reached.
    return stretch ? parentRectOf(object(), screen).size : size;
}

void UiRect::place(Vec2 screen) {
    Object& o = object();
    const ParentRect parent = parentRectOf(o, screen);
    // On a 1920x1080 screen, anchor and pivot (0, 0) with size 100x100 give 960 - 960 + 50 = 50
    // across and 540 - 540 + 50 = 50 up, so the rect's lower left corner meets the screen's.
    const Vec2 centre =
        stretch ? parent.centre
                : parent.centre + (anchor - Vec2(0.5f)) * parent.size + (Vec2(0.5f) - pivot) * size;
    const Vec3 local = o.localPosition();
    // On the first layout the authored offset wins over the transform; later, a changed version
    // means someone else wrote the transform, and its position becomes the offset. A non-finite
    // position is never taken over, as it would stay in the offset.
    if (placed_.laidOut && placed_.version != o.transformVersion() && std::isfinite(local.x) &&
        std::isfinite(local.y))
        offset = Vec2(local) - centre;
    const Vec3 wanted(centre + offset, std::isfinite(local.z) ? local.z : 0.0f);
    // Rounding of the offset taken back is no move.
    if (glm::any(glm::greaterThan(glm::abs(local - wanted), Vec3(1e-4f))))
        o.setLocalPosition(wanted);
    placed_.laidOut = true;
    // Read after setLocalPosition(), or the next layout would take this write for an outside move.
    // The fields below likewise include an offset just taken back.
    placed_.version = o.transformVersion();
    placed_.screen = screen;
    placed_.fields = fields();
}

bool UiRect::placedFor(Vec2 screen) const {
    return placed_.laidOut && placed_.version == object().transformVersion() &&
           placed_.screen == screen && placed_.fields == fields();
}

namespace {

uint64_t chainEntry(const Object& o, const UiRect* rect) {
    // Version 5 gives 11 with a UiRect and 10 without, so gaining or losing the component alone
    // also changes the entry.
    return o.transformVersion() << 1 | (rect ? 1u : 0u);
}

}  // namespace

bool UiRect::rectFresh(Vec2 screen) const {
    if (!placed_.rectKnown) return false;
    const std::vector<uint64_t>& chain = placed_.chain;
    size_t i = 0;
    for (const Object* o = &object(); o; o = o->parent().get(), ++i) {
        const UiRect* r = o->get<UiRect>();
        // The size check comes first: an ancestor chain that has grown must not index past the
        // stored one.
        if (i == chain.size() || chain[i] != chainEntry(*o, r)) return false;
        if (r && !r->placedFor(screen)) return false;
    }
    // A chain that has become shorter matches entry by entry but ends early, and is caught here.
    return i == chain.size();
}

ScreenRect screenRectOf(const Object& object, Vec2 screen) {
    const UiRect* rect = object.get<UiRect>();
    if (!rect) {
        if (const Object* p = object.parent().get()) return screenRectOf(*p, screen);
        return {{0, 0}, screen};
    }
    if (rect->rectFresh(screen)) return rect->placed_.rect;
    // Reached through its handle: laying out may move the object, as every frame does.
    Object& o = *object.ref();
    placeChain(o, screen);
    UiRect& r = *o.get<UiRect>();
    // A mirrored scale is negative; without abs, min and max would swap and contains() would fail.
    // Size 100x50 at scale (-2, 1) gives half extents (100, 25).
    const Vec2 half = glm::abs(r.layoutSize(screen) * Vec2(o.lossyScale())) * 0.5f;
    const Vec2 centre(o.position());
    UiRect::Placed& cache = r.placed_;
    cache.rect = {centre - half, centre + half};
    // Recorded after placeChain(), since placing can change the versions that rectFresh()
    // compares.
    cache.chain.clear();
    for (const Object* a = &o; a; a = a->parent().get())
        cache.chain.push_back(chainEntry(*a, a->get<UiRect>()));
    cache.rectKnown = true;
    return cache.rect;
}

namespace {

// Parents before their children, so that one pass places each widget once.
void placeTree(Object& o, Vec2 screen) {
    if (UiRect* r = o.get<UiRect>()) r->place(screen);
    // Children are visited even if this object has no UiRect, because widgets may sit below a
    // plain object.
    for (const ObjectRef& child : o.children())
        if (Object* c = child.get()) placeTree(*c, screen);
}

// The last press target under the point in scene order, below `o`; inactive subtrees are skipped
// whole.
void hitTree(const Object& o, Vec2 point, Vec2 screen, ObjectRef& hit) {
    if (!o.activeSelf() || o.isTemplate()) return;
    if (o.get<UiRect>()) {
        const Button* b = o.get<Button>();
        const Image* img = o.get<Image>();
        // A button that is enabled but not interactable still takes the press; click() then
        // refuses it.
        const bool takes = (b && b->enabled()) || (img && img->enabled() && img->raycastTarget);
        // Overwriting the earlier hit lets children win over their parent and later siblings over
        // earlier ones. Children are tested even where they reach outside the parent's rect.
        if (takes && screenRectOf(o, screen).contains(point)) hit = o.ref();
    }
    for (const ObjectRef& child : o.children())
        if (const Object* c = child.get()) hitTree(*c, point, screen, hit);
}

}  // namespace

void layoutUi(Scene& scene, Vec2 screen) {
    for (const ObjectRef& root : scene.roots())
        if (Object* o = root.get()) placeTree(*o, screen);
}

ObjectRef uiHitTest(const Scene& scene, Vec2 point, Vec2 screen) {
    ObjectRef hit;
    // Scene order is drawing order: the last target under the point is the topmost.
    for (const ObjectRef& root : scene.roots())
        if (const Object* o = root.get()) hitTree(*o, point, screen, hit);
    // Climbs from the hit, itself included, to the nearest enabled button, so an icon's press
    // reaches the button around it. With no hit the loop is skipped and the empty reference is
    // returned.
    for (Object* o = hit.get(); o; o = o->parent().get())
        if (const Button* b = o->get<Button>(); b && b->enabled()) return o->ref();
    return hit;
}

// A null label is ignored, so callers need not check for one.
void setText(Text* label, const std::string& text) {
    if (label && label->text != text) label->text = text;
}

}  // namespace th
