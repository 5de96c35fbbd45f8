#include "platform/ui/ui.h"

#include <algorithm>

namespace th {

std::vector<std::string> enumNames(TextAlign) { return {"Left", "Center", "Right"}; }
std::vector<std::string> enumNames(FillMethod) { return {"None", "Horizontal", "Vertical", "Radial"}; }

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
    t.field("text", &WorldText::text).field("height", &WorldText::height).field("color", &WorldText::color);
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
        .field("raycastTarget", &Image::raycastTarget);
}

const TypeInfo& Slider::Type() {
    static const TypeInfo t = makeTypeInfo<Slider>("Slider");
    return t;
}
void Slider::describe(TypeBuilder<Slider>& t) {
    t.field("minValue", &Slider::minValue)
        .field("maxValue", &Slider::maxValue)
        .field("value", &Slider::value_)
        .field("backgroundColor", &Slider::backgroundColor)
        .field("fillColor", &Slider::fillColor);
}

void Slider::setValue(float v) {
    const float lo = std::min(minValue, maxValue);
    const float hi = std::max(minValue, maxValue);
    value_ = std::clamp(v, lo, hi);
}

void Slider::setMaxValue(float max) {
    maxValue = max;
    setValue(value_);
}

const TypeInfo& Button::Type() {
    static const TypeInfo t = makeTypeInfo<Button>("Button");
    return t;
}
void Button::describe(TypeBuilder<Button>& t) {
    t.field("target", &Button::target).field("operation", &Button::operation).field("interactable", &Button::interactable);
}

bool Button::click() {
    if (!interactable || !isActiveAndEnabled()) return false;
    Component* c = target.get();
    if (!c) {
        world().log()("button " + object().path() + " has no target component for \"" + operation + "\"");
        return false;
    }
    return c->call(operation);
}

void Button::onPointerUp() {
    World& w = world();
    if (screenRectOf(object(), w.screenSize()).contains(w.input().pointerPosition())) click();
}

namespace {

// Each rect is laid out in its parent's unscaled space; `a + x * k` maps that space to the screen.
struct Layout {
    ScreenRect local;
    Vec2 a{0.0f};
    Vec2 k{1.0f};
};

Layout layoutOf(const Object& o, Vec2 screen) {
    Layout parent{{{0, 0}, screen}, {0, 0}, {1, 1}};
    for (const Object* p = o.parent().get(); p; p = p->parent().get()) {
        if (p->get<UiRect>()) {
            parent = layoutOf(*p, screen);
            break;
        }
    }
    const UiRect* r = o.get<UiRect>();
    if (!r) return parent;
    Layout out;
    if (r->stretch) {
        out.local = parent.local;
    } else {
        const Vec2 anchorPoint = parent.local.min + r->anchor * parent.local.size() + r->offset;
        out.local.min = anchorPoint - r->pivot * r->size;
        out.local.max = out.local.min + r->size;
    }
    const Vec2 s = Vec2(o.localScale());
    const Vec2 pivotPoint = out.local.min + r->pivot * out.local.size();
    out.a = parent.a + pivotPoint * (Vec2(1.0f) - s) * parent.k;
    out.k = s * parent.k;
    return out;
}

}  // namespace

ScreenRect screenRectOf(const Object& o, Vec2 screen) {
    const Layout l = layoutOf(o, screen);
    const Vec2 p = l.a + l.local.min * l.k;
    const Vec2 q = l.a + l.local.max * l.k;
    return {glm::min(p, q), glm::max(p, q)};
}

ObjectRef UiHitTester::hitTest(Vec2 point) const {
    ObjectRef hit;
    // Scene order is drawing order: the last target under the point is the topmost.
    world_.scene().visit([&](Object& o) {
        if (!o.activeInHierarchy() || !o.get<UiRect>()) return;
        const Button* b = o.get<Button>();
        const Image* img = o.get<Image>();
        const bool takes = (b && b->enabled()) || (img && img->enabled() && img->raycastTarget);
        if (takes && screenRectOf(o, world_.screenSize()).contains(point)) hit = o.ref();
    });
    for (Object* o = hit.get(); o; o = o->parent().get())
        if (const Button* b = o->get<Button>(); b && b->enabled()) return o->ref();
    return hit;
}

void setText(Text* label, const std::string& text) {
    if (label && label->text != text) label->text = text;
}

}  // namespace th
