/*
 * Opens and closes panels with two chained scale tweens: opening goes to scalePop and then to
 * scale, closing goes to scalePop and then to zero before the object is deactivated. popIn(),
 * popOut() and popInModal() do this for a given object, and fall back to plain activation when it
 * lacks the component.
 */
#include "game/panels/on_enable_disable_scale.h"

#include "platform/world/world.h"

namespace th {

const TypeInfo& OnEnableDisableScale::Type() {
    static const TypeInfo t = makeTypeInfo<OnEnableDisableScale>("OnEnableDisableScale");
    return t;
}

void OnEnableDisableScale::describe(TypeBuilder<OnEnableDisableScale>& t) {
    t.field("scale", &OnEnableDisableScale::scale)
        .field("scalePop", &OnEnableDisableScale::scalePop)
        .field("scaleUpTime", &OnEnableDisableScale::scaleUpTime)
        .op("EnableWithScale", &OnEnableDisableScale::EnableWithScale)
        .op("DisableWithScale", &OnEnableDisableScale::DisableWithScale);
}

void OnEnableDisableScale::EnableWithScale() {
    // Activated first so that the growth is visible; the tween is given only its target, not a
    // starting scale.
    object().setActive(true);
    world()
        .tweens()
        .scale(objectRef(), scalePop, scaleUpTime)
        .onComplete([self = Ref<OnEnableDisableScale>(this)] {
            if (OnEnableDisableScale* s = self.get())
                s->world().tweens().scale(s->objectRef(), s->scale, s->scaleUpTime);
        });
}

void OnEnableDisableScale::DisableWithScale() {
    world()
        .tweens()
        .scale(objectRef(), scalePop, scaleUpTime)
        .onComplete([self = Ref<OnEnableDisableScale>(this)] {
            // The component may be gone when the tween completes, so the callback holds a Ref and
            // checks it again.
            OnEnableDisableScale* s = self.get();
            if (!s) return;
            s->world()
                .tweens()
                .scale(s->objectRef(), Vec3(0.0f), s->scaleUpTime)
                .onComplete([self] {
                    // Deactivated only once the second tween is done, or the shrinking would not
                    // be seen.
                    if (OnEnableDisableScale* last = self.get()) last->object().setActive(false);
                });
        });
}

namespace {

void pop(ObjectRef panel, bool open) {
    if (!panel) return;
    if (auto* p = panel->get<OnEnableDisableScale>())
        open ? p->EnableWithScale() : p->DisableWithScale();
    else
        panel->setActive(open);
}

}  // namespace

void popIn(ObjectRef panel) {
    pop(panel, true);
}

void popOut(ObjectRef panel) {
    pop(panel, false);
}

void popInModal(ObjectRef panel) {
    if (!panel) return;
    // A capture held from before is cancelled ahead of the opening.
    if (panel->scene().hasWorld()) panel->scene().world().cancelPointerCapture();
    pop(panel, true);
}

}  // namespace th
