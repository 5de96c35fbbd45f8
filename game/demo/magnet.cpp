/*
 * Moves its object by the input axes and pulls tagged bodies that stay inside its trigger. start
 * sizes the trigger, update steers, and onTriggerStay hands each pair of bodies to attract.
 */
#include "game/demo/magnet.h"

#include "platform/physics/collider.h"
#include "platform/physics/rigid_body.h"
#include "platform/world/world.h"

namespace th {

const TypeInfo& magnet::Type() {
    static const TypeInfo t = makeTypeInfo<magnet>("magnet");
    return t;
}

void magnet::describe(TypeBuilder<magnet>& t) {
    t.field("magnetPower", &magnet::magnetPower)
        .field("speed", &magnet::speed)
        .field("radius", &magnet::radius);
}

void magnet::start() {
    Collider* sphere = object().get<Collider>();
    if (!sphere || sphere->shape != ColliderShape::Sphere) {
        world().log()("magnet on " + object().path() + " needs a sphere collider on its object");
        return;
    }
    sphere->isTrigger = true;
    // Copied once, so a later change to the field does not reach the collider.
    sphere->radius = radius;
}

void magnet::update() {
    const Input& in = world().input();
    const Vec3 step(in.axis("Horizontal") * speed, 0.0f, in.axis("Vertical") * speed);
    if (step == Vec3(0.0f)) return;
    Object& o = object();
    // The rotation turns the step into the object's own axes, so a turned magnet moves along its
    // own sides.
    o.setPosition(o.position() + o.rotation() * step);
}

void magnet::onTriggerStay(Collider& other) {
    if (!other.object().compareTag("attractable")) return;
    RigidBody* own = object().get<RigidBody>();
    RigidBody* pulled = other.object().get<RigidBody>();
    if (!own || !pulled) return;
    attract(*pulled, *own);
}

void magnet::attract(RigidBody& rbToAttract, RigidBody& magnetRb) {
    const Vec3 force = magnetPower * (magnetRb.position() - rbToAttract.position());
    // Only the lighter body is pushed; equal masses move the target. With power 10 and a target 2
    // units away the force is 20, and -force draws the magnet towards a heavier target.
    if (rbToAttract.mass > magnetRb.mass)
        magnetRb.addForce(-force, ForceMode::Force);
    else
        rbToAttract.addForce(force * rbToAttract.mass * world().time().fixedDeltaTime,
                             ForceMode::Force);
}

}  // namespace th
