/*
 * Keeps a scene's objects and components in numbered slots and drives their life cycle. A handle
 * holds a slot index and a generation; freeing a slot raises its generation, so older handles
 * resolve to null. Attaching a component queues it for onEnable and start, which startPending
 * sends. destroy() only marks and queues; endOfFrame frees. Handlers may create, destroy or move
 * things while a list is being walked, which is why lists are moved out first or walked by index,
 * and handles are resolved again just before use.
 */
#include "platform/scene/scene.h"

#include <algorithm>

#include "platform/core/log.h"
#include "platform/scene/scene_host.h"

namespace th {

// ---- handles ----

Object* ObjectRef::get() const {
    // Resolved anew on each call, so do not keep the pointer past a point where objects may be
    // freed. The scene itself must outlive its handles.
    return scene_ ? scene_->object(index_, generation_) : nullptr;
}

bool operator==(const ObjectRef& a, const ObjectRef& b) {
    return a.get() == b.get();
}

// A component not attached to an object gives the none handle, as it has no slot yet.
ComponentRef::ComponentRef(const Component* c) {
    if (c && c->object_) {
        scene_ = c->scene_;
        index_ = c->slot_;
        generation_ = c->generation_;
    }
}

Component* ComponentRef::get() const {
    return scene_ ? scene_->component(index_, generation_) : nullptr;
}

// ---- component ----

ObjectRef Component::objectRef() const {
    return object_ ? object_->ref() : ObjectRef();
}

// Needs an attached component: scene_ is followed without a check.
World& Component::world() const {
    return scene_->world();
}

void Component::setEnabled(bool enabled) {
    if (enabled == enabled_) return;
    enabled_ = enabled;
    if (scene_) ++scene_->books_.changes;
    // On a template, or before attaching, only the flag is stored and no handler runs.
    if (!object_ || object_->isTemplate()) return;
    // Under an inactive object, sendEnable does nothing; notifyActive sends onEnable once the
    // object becomes active.
    if (enabled)
        Scene::sendEnable(*this);
    else
        Scene::sendDisable(*this);
}

bool Component::isActiveAndEnabled() const {
    return enabled_ && object_ && object_->activeInHierarchy();
}

// Runs a named operation of the component's type. An unknown name returns false and is logged if
// there is a host, so that a mistyped name in authored data can be found.
bool Component::call(std::string_view operation) {
    if (const Operation* op = type().findOperation(operation)) {
        op->call(*this);
        return true;
    }
    if (SceneHost* host = scene_ ? scene_->host() : nullptr)
        host->log()("no operation \"" + std::string(operation) + "\" on component " + type().name +
                    " of object " + object_->path());
    return false;
}

// Hands the delayed call to the host; without a host the request is dropped.
void Component::invoke(std::string_view operation, float seconds) {
    if (SceneHost* host = scene_ ? scene_->host() : nullptr)
        host->invoke(*this, operation, seconds);
}

// ---- object ----

ObjectRef Object::ref() const {
    return ObjectRef(scene_, slot_, generation_);
}

// Generation in the upper half, slot in the lower: generation 2 in slot 5 gives 2 * 2^32 + 5 =
// 8589934597. A reused slot therefore has a new id. objectById takes it apart again.
uint64_t Object::id() const {
    return (static_cast<uint64_t>(generation_) << 32) | slot_;
}

void Object::setTag(std::string tag) {
    if (tag == tag_) return;
    // The old tag is kept aside because indexTag needs it to remove the old entry, and reads the
    // new one from tag_.
    std::string old = std::move(tag_);
    tag_ = std::move(tag);
    scene_->indexTag(*this, old);
}

// A single inactive ancestor is enough to make an object inactive. A template never counts as
// active, which keeps its components from being enabled.
bool Object::activeInHierarchy() const {
    if (template_) return false;
    for (const Object* o = this; o; o = o->parent_.get())
        if (!o->activeSelf_) return false;
    return true;
}

void Object::setActive(bool active) {
    if (active == activeSelf_) return;
    // Below an inactive parent the flag changes nothing in effect, so no handler is told.
    const bool parentActive = !parent_ || parent_->activeInHierarchy();
    // Set before the notification, because sendEnable and the handlers read the state through
    // activeInHierarchy.
    activeSelf_ = active;
    ++scene_->books_.changes;
    if (parentActive && !template_) scene_->notifyActive(*this, active);
}

// The three setters raise only this object's version. The children's world transforms change too
// while their versions stay, so a cache has to watch the versions of the ancestors as well.
void Object::setLocalPosition(Vec3 p) {
    localPosition_ = p;
    ++transformVersion_;
    ++scene_->books_.changes;
}
void Object::setLocalRotation(Quat q) {
    // Normalised here so that rounding in repeated products cannot build up into a scaling.
    localRotation_ = glm::normalize(q);
    ++transformVersion_;
    ++scene_->books_.changes;
}
void Object::setLocalScale(Vec3 s) {
    localScale_ = s;
    ++transformVersion_;
    ++scene_->books_.changes;
}

Mat4 Object::localToWorld() const {
    // Translation * rotation * scale, written out: this runs for every transform read.
    Mat4 m = glm::mat4_cast(localRotation_);
    // Scaling column i by component i is the product rotation * scale: a scale of (2, 1, 1)
    // doubles the first column only.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) m[i][j] *= localScale_[i];
    m[3] = Vec4(localPosition_, 1.0f);
    if (const Object* p = parent_.get()) m = p->localToWorld() * m;
    return m;
}

// An object's own rotation and scale do not move its origin, so the parent's matrix is enough.
Vec3 Object::position() const {
    if (const Object* p = parent_.get())
        return Vec3(p->localToWorld() * Vec4(localPosition_, 1.0f));
    return localPosition_;
}

Quat Object::rotation() const {
    if (const Object* p = parent_.get()) return glm::normalize(p->rotation() * localRotation_);
    return localRotation_;
}

// Multiplies component by component and ignores rotation, so below a turned parent with uneven
// scale it is only an approximation.
Vec3 Object::lossyScale() const {
    if (const Object* p = parent_.get()) return p->lossyScale() * localScale_;
    return localScale_;
}

// Brings the world point into the parent's space. The parent's matrix must have an inverse, so no
// ancestor may have a scale of zero.
void Object::setPosition(Vec3 world) {
    if (const Object* p = parent_.get())
        setLocalPosition(Vec3(glm::inverse(p->localToWorld()) * Vec4(world, 1.0f)));
    else
        setLocalPosition(world);
}

// World rotation is parent * local, so the parent's inverse goes on the left.
void Object::setRotation(Quat world) {
    if (const Object* p = parent_.get())
        setLocalRotation(glm::inverse(p->rotation()) * world);
    else
        setLocalRotation(world);
}

void Object::lookAt(Vec3 point, Vec3 up) {
    const Vec3 dir = point - position();
    // A point at the object's own position gives no direction; the rotation then stays as it was.
    if (glm::length(dir) < 1e-6f) return;
    setRotation(lookRotation(dir, up));
}

// Moves the object under another parent, or to the roots for a none or destroyed handle. With
// keepWorld, the world position, rotation and scale are read before the move and set again after
// it. Components hear of it only if the object's active state changes as a result.
void Object::setParent(ObjectRef parent, bool keepWorld) {
    Object* np = parent.get();
    if (np == parent_.get()) return;
    // Finding this object among the new parent's ancestors means the move would close a loop, and
    // the walks up the parents would never end.
    for (Object* o = np; o; o = o->parent_.get()) {
        if (o == this) {
            if (SceneHost* host = scene_->host())
                host->log()("cannot parent " + path() + " under its own descendant " + np->path());
            return;
        }
    }
    // Read now, as these values depend on the old parent.
    const Vec3 wp = position();
    const Quat wr = rotation();
    const Vec3 ws = lossyScale();
    const bool wasActive = activeInHierarchy();
    // Has to come before parent_ changes, because it uses parent_ to find the list to leave.
    scene_->unlinkFromParent(*this);
    ++scene_->books_.changes;
    if (np) {
        parent_ = parent;
        np->children_.push_back(ref());
    } else {
        parent_ = nullptr;
        scene_->books_.roots.push_back(ref());
    }
    if (keepWorld) {
        setPosition(wp);
        setRotation(wr);
        // Divides the old world scale by the new parent's: 2 under a parent of 4 becomes 0.5.
        // Where the parent's scale is 0 the world value is used as it is, to avoid dividing by
        // zero.
        const Vec3 ps = np ? np->lossyScale() : Vec3(1.0f);
        setLocalScale(Vec3(ps.x != 0 ? ws.x / ps.x : ws.x, ps.y != 0 ? ws.y / ps.y : ws.y,
                           ps.z != 0 ? ws.z / ps.z : ws.z));
    }
    ++transformVersion_;
    const bool active = activeInHierarchy();
    if (wasActive != active) scene_->notifyActive(*this, active);
}

ObjectRef Object::child(size_t index) const {
    return index < children_.size() ? children_[index] : ObjectRef();
}

std::string Object::path() const {
    std::string p = name_;
    for (const Object* o = parent_.get(); o; o = o->parent_.get()) p = o->name_ + "/" + p;
    return p;
}

// Looks at direct children only and returns the first with that name.
ObjectRef Object::findChild(std::string_view name) const {
    for (const ObjectRef& c : children_)
        if (c && c->name_ == name) return c;
    return nullptr;
}

// Compares the address of the type information, so only the exact type matches and a base type
// finds nothing.
Component* Object::get(const TypeInfo& type) const {
    for (Component* c : components_)
        if (&c->type() == &type) return c;
    return nullptr;
}

Component& Object::add(const TypeInfo& type) {
    return scene_->attach(*this, type.create());
}

// ---- scene ----

Scene::Scene(World* world, SceneHost* host) : world_(world), host_(host) {
    objects_.emplace_back();  // slot 0 is never used, so a zeroed handle is none
    components_.emplace_back();
}

// Runs the handlers while the scene's lists still exist.
Scene::~Scene() {
    clear();
}

// Goes in passes over the whole scene: every onDisable, then every onDestroy, and only then is
// memory freed, so that a handler can still reach other components.
void Scene::clear() {
    ++books_.changes;
    // By index: a handler may create objects, which can grow the slot list.
    for (size_t i = 0; i < components_.size(); ++i)
        if (Component* c = components_[i].component.get()) sendDisable(*c);
    for (size_t i = 0; i < components_.size(); ++i)
        if (Component* c = components_[i].component.get()) c->onDestroy();
    // Raising the generation of each occupied slot makes handles from before the clear resolve to
    // null even after the slot is used again.
    for (auto& slot : components_) {
        if (slot.component) {
            slot.component.reset();
            ++slot.generation;
        }
    }
    for (auto& slot : objects_) {
        if (slot.object) {
            slot.object.reset();
            ++slot.generation;
        }
    }
    books_.freeObjects.clear();
    books_.freeComponents.clear();
    // Filled from the top down because slots are taken from the back: with 4 slots the list is 3,
    // 2, 1, and slot 1 goes first. Slot 0 is left out.
    for (uint32_t i = static_cast<uint32_t>(objects_.size()); i-- > 1;)
        books_.freeObjects.push_back(i);
    for (uint32_t i = static_cast<uint32_t>(components_.size()); i-- > 1;)
        books_.freeComponents.push_back(i);
    books_.roots.clear();
    books_.ordered.clear();
    books_.pendingObjects.clear();
    books_.pendingComponents.clear();
    books_.pendingStart.clear();
    books_.pendingEnable.clear();
    books_.tagged.clear();
    books_.byType.clear();
    books_.liveObjects = 0;
}

// Slot 0, an index past the end and an older generation all give null. A freed slot holds no
// object until it is used again.
Object* Scene::object(uint32_t index, uint32_t generation) const {
    if (index == 0 || index >= objects_.size()) return nullptr;
    const ObjectSlot& s = objects_[index];
    return s.generation == generation ? s.object.get() : nullptr;
}

Component* Scene::component(uint32_t index, uint32_t generation) const {
    if (index == 0 || index >= components_.size()) return nullptr;
    const ComponentSlot& s = components_[index];
    return s.generation == generation ? s.component.get() : nullptr;
}

ObjectRef Scene::objectById(uint64_t id) const {
    const auto index = static_cast<uint32_t>(id & 0xffffffffu);
    const auto generation = static_cast<uint32_t>(id >> 32);
    // The cast is needed because a handle holds a non-const scene, while this lookup changes
    // nothing.
    return object(index, generation) ? ObjectRef(const_cast<Scene*>(this), index, generation)
                                     : ObjectRef();
}

// Reuses the slot freed last, or adds one. The new object is not yet among the roots or children
// and has no tag entry; create and copyHierarchy see to that.
ObjectRef Scene::allocateObject(std::string name) {
    uint32_t index;
    if (!books_.freeObjects.empty()) {
        index = books_.freeObjects.back();
        books_.freeObjects.pop_back();
    } else {
        index = static_cast<uint32_t>(objects_.size());
        objects_.emplace_back();
    }
    // Taken only after the list may have grown, since growing moves the slots. The objects stay
    // where they are, as a slot only points to its object.
    ObjectSlot& slot = objects_[index];
    slot.object.reset(new Object(this));
    slot.object->slot_ = index;
    slot.object->generation_ = slot.generation;
    slot.object->name_ = std::move(name);
    ++books_.liveObjects;
    ++books_.changes;
    return ObjectRef(this, index, slot.generation);
}

ObjectRef Scene::create(std::string name, ObjectRef parent) {
    ObjectRef ref = allocateObject(std::move(name));
    Object& o = *ref;
    if (Object* p = parent.get()) {
        o.parent_ = parent;
        // A child of a template is itself part of the template.
        o.template_ = p->template_;
        p->children_.push_back(ref);
    } else {
        books_.roots.push_back(ref);
    }
    // The empty old tag says there is no earlier entry to remove.
    indexTag(o, "");
    return ref;
}

ObjectRef Scene::createTemplate(std::string name, ObjectRef parent) {
    ObjectRef ref = create(std::move(name), parent);
    // Set before components are added: attach looks at this flag to decide whether to queue them.
    ref->template_ = true;
    return ref;
}

// Takes ownership of the component, gives it a slot and enters it in the scene's lists. No handler
// runs here; onEnable and start wait in their queues.
Component& Scene::attach(Object& object, std::unique_ptr<Component> component) {
    uint32_t index;
    if (!books_.freeComponents.empty()) {
        index = books_.freeComponents.back();
        books_.freeComponents.pop_back();
    } else {
        index = static_cast<uint32_t>(components_.size());
        components_.emplace_back();
    }
    ComponentSlot& slot = components_[index];
    // Bound before the pointer is moved; the component itself does not move, so the reference
    // stays good.
    Component& c = *component;
    slot.component = std::move(component);
    c.object_ = &object;
    c.scene_ = this;
    c.slot_ = index;
    c.generation_ = slot.generation;
    // Settles the order of components with equal execution order by creation. The slot number
    // could not do so, as slots are reused.
    c.serial_ = books_.nextSerial++;
    ++books_.changes;
    object.components_.push_back(&c);
    if (!object.template_) {
        // A template's components never run: the frame's walks leave them out.
        books_.ordered.push_back(c.ref());
        books_.orderDirty = true;
        books_.pendingStart.push_back(c.ref());
        books_.pendingEnable.push_back(c.ref());
    }
    // Template components are listed here too, so componentsOfType also returns them.
    books_.byType[&c.type()].push_back(c.ref());
    return c;
}

// Copies the object and then its children, depth first, and records in the two maps which copy
// belongs to which original. Handles inside copied fields still point at the originals until
// copyOf remaps them.
ObjectRef Scene::copyHierarchy(const Object& source, ObjectRef parent,
                               std::unordered_map<const Object*, ObjectRef>& objects,
                               std::unordered_map<const Component*, Component*>& components) {
    ObjectRef copyRef = allocateObject(source.name_);
    Object& copy = *copyRef;
    copy.tag_ = source.tag_;
    copy.layer_ = source.layer_;
    copy.activeSelf_ = source.activeSelf_;
    copy.localPosition_ = source.localPosition_;
    copy.localRotation_ = source.localRotation_;
    copy.localScale_ = source.localScale_;
    if (Object* p = parent.get()) {
        copy.parent_ = parent;
        // Has to be known before attach is called below, which queues components only outside
        // templates.
        copy.template_ = p->template_;
        p->children_.push_back(copyRef);
    } else {
        books_.roots.push_back(copyRef);
    }
    indexTag(copy, "");
    objects[&source] = copyRef;
    for (const Component* c : source.components_) {
        // A component already marked for destruction is not carried over into the copy.
        if (c->destroyRequested_) continue;
        Component& cc = attach(copy, c->type().clone(*c));
        components[c] = &cc;
    }
    for (const ObjectRef& child : source.children_)
        if (const Object* ch = child.get()) copyHierarchy(*ch, copyRef, objects, components);
    return copyRef;
}

namespace {

// Redirects handles in copied fields. One that points into the copied tree goes to the matching
// copy; one that points elsewhere stays. A button that refers to its own label gets the new label,
// but still refers to the same camera outside.
struct Remap {
    const std::unordered_map<const Object*, ObjectRef>& objects;
    const std::unordered_map<const Component*, Component*>& components;

    // `storage` must hold a value of the kind `type` names, as it is cast without a check. Lists
    // and records are entered recursively, so nested handles are found too.
    void value(const FieldType& type, void* storage) const {
        switch (type.kind) {
            case FieldKind::Object: {
                auto& ref = *static_cast<ObjectRef*>(storage);
                auto it = objects.find(ref.get());
                if (ref && it != objects.end()) ref = it->second;
                break;
            }
            case FieldKind::ComponentRef: {
                auto& ref = *static_cast<ComponentRef*>(storage);
                auto it = components.find(ref.get());
                if (ref && it != components.end()) ref = it->second->ref();
                break;
            }
            case FieldKind::List: {
                const size_t n = type.listSize(storage);
                for (size_t i = 0; i < n; ++i) value(*type.element, type.listAt(storage, i));
                break;
            }
            case FieldKind::Record:
                for (const Field& f : type.record->fields) value(f.type, f.address(storage));
                break;
            default:
                break;
        }
    }
};

}  // namespace

// Makes the copy without running enable handlers, so that instantiate can place it first. A
// destroyed original gives the none handle.
ObjectRef Scene::copyOf(ObjectRef original, ObjectRef parent) {
    const Object* src = original.get();
    if (!src) return nullptr;
    std::unordered_map<const Object*, ObjectRef> objects;
    std::unordered_map<const Component*, Component*> components;
    ObjectRef copy = copyHierarchy(*src, parent, objects, components);
    copy->template_ = parent ? parent->template_ : false;
    // The whole copied subtree takes its template status from the new parent.
    std::function<void(Object&)> untemplate = [&](Object& o) {
        o.template_ = copy->template_;
        for (const ObjectRef& c : o.children_)
            if (c) untemplate(*c);
    };
    untemplate(*copy);
    // Waits until the whole tree is copied, because a field may refer to an object that is copied
    // later.
    const Remap remap{objects, components};
    for (const auto& [from, to] : components) {
        for (const Field& f : to->type().fields) remap.value(f.type, f.address(to));
    }
    return copy;
}

// onEnable runs before this returns; start waits for the next startPending.
ObjectRef Scene::instantiate(ObjectRef original, ObjectRef parent) {
    // Remembers where the queue ended, so that only the components of this copy are enabled now
    // and those queued earlier keep waiting.
    const size_t first = books_.pendingEnable.size();
    ObjectRef copy = copyOf(original, parent);
    sendEnables(first);
    return copy;
}

ObjectRef Scene::instantiate(ObjectRef original, Vec3 position, Quat rotation, ObjectRef parent) {
    const size_t first = books_.pendingEnable.size();
    ObjectRef copy = copyOf(original, parent);
    // Placed before the enables are sent, so onEnable already sees the final position and
    // rotation.
    if (copy) {
        copy->setPosition(position);
        copy->setRotation(rotation);
    }
    sendEnables(first);
    return copy;
}

// Marks the whole subtree at once, so that forEachComponent skips it from now on, but frees
// nothing yet. Only the top object is queued, as freeObject takes the children with it. A repeated
// request is ignored.
void Scene::destroy(ObjectRef object) {
    Object* o = object.get();
    if (!o || o->destroyRequested_) return;
    std::function<void(Object&)> mark = [&](Object& obj) {
        obj.destroyRequested_ = true;
        for (Component* c : obj.components_) c->destroyRequested_ = true;
        for (const ObjectRef& ch : obj.children_)
            if (ch) mark(*ch);
    };
    mark(*o);
    ++books_.changes;
    books_.pendingObjects.push_back(object);
}

void Scene::destroy(Component& component) {
    if (component.destroyRequested_) return;
    component.destroyRequested_ = true;
    ++books_.changes;
    books_.pendingComponents.push_back(component.ref());
}

// Marks through destroy(), then frees at once, handlers included. This also works on an object
// that was already waiting for the end of the frame.
void Scene::destroyImmediate(ObjectRef object) {
    destroy(object);
    Object* o = object.get();
    if (!o) return;
    // Takes the request back out of the queue while the handle still resolves; once the object is
    // freed it would equal none.
    books_.pendingObjects.erase(
        std::remove(books_.pendingObjects.begin(), books_.pendingObjects.end(), object),
        books_.pendingObjects.end());
    freeObject(*o);
}

// onDisable and onDestroy run first, while the component still has its object and slot. Its
// entries in the ordered and by-type lists remain, resolve to null and are dropped later.
void Scene::freeComponent(Component& c) {
    sendDisable(c);
    c.onDestroy();
    ++books_.changes;
    Object& o = *c.object_;
    o.components_.erase(std::remove(o.components_.begin(), o.components_.end(), &c),
                        o.components_.end());
    // Looked up after the handlers, which may add components and so move the slot list.
    ComponentSlot& slot = components_[c.slot_];
    // Saved because the reset destroys c, and slot_ with it.
    const uint32_t index = c.slot_;
    slot.component.reset();
    ++slot.generation;
    books_.freeComponents.push_back(index);
}

// The object must still be live. Handles are compared by what they resolve to, so a freed one
// would equal every stale entry in the list.
void Scene::unlinkFromParent(Object& o) {
    auto& list = o.parent_ ? o.parent_->children_ : books_.roots;
    const ObjectRef me = o.ref();
    list.erase(std::remove(list.begin(), list.end(), me), list.end());
}

void Scene::freeObject(Object& o) {
    // Children first, so each object is freed while its parent is still valid.
    while (!o.children_.empty()) {
        // Freeing a child removes it from this list, so the loop always takes the last one. A
        // handle that no longer resolves is removed by hand, or the loop would not end.
        ObjectRef ch = o.children_.back();
        if (Object* c = ch.get())
            freeObject(*c);
        else
            o.children_.pop_back();
    }
    while (!o.components_.empty()) freeComponent(*o.components_.back());
    // Both steps compare handles and so need the object still in its slot.
    unlinkFromParent(o);
    untag(o, o.tag_);
    ++books_.changes;
    ObjectSlot& slot = objects_[o.slot_];
    const uint32_t index = o.slot_;
    slot.object.reset();
    ++slot.generation;
    books_.freeObjects.push_back(index);
    --books_.liveObjects;
}

void Scene::endOfFrame() {
    // Destruction may request more destruction (onDestroy of a component); loop until quiet.
    while (!books_.pendingObjects.empty() || !books_.pendingComponents.empty()) {
        // Moved into a local list so that requests made by handlers go into a fresh queue and do
        // not disturb this loop. Each handle is resolved in turn, as an earlier step may have
        // freed it.
        auto comps = std::move(books_.pendingComponents);
        books_.pendingComponents.clear();
        for (const ComponentRef& r : comps)
            if (Component* c = r.get()) freeComponent(*c);
        auto objs = std::move(books_.pendingObjects);
        books_.pendingObjects.clear();
        for (const ObjectRef& r : objs)
            if (Object* o = r.get()) freeObject(*o);
    }
    // Drop stale handles from the iteration lists now and then, not every frame. The by-type
    // lists are counted on their own: forEachComponent already trims books_.ordered after every
    // creation, so books_.ordered alone would never show their growth.
    const size_t live = components_.size() - books_.freeComponents.size();
    // Trims only lists with more than 64 entries that are over twice the live count: with a count
    // of 40, a list of 100 is trimmed and one of 70 is not. The cost is thus spread over many
    // frees.
    if (books_.ordered.size() > 64 && books_.ordered.size() > 2 * live)
        std::erase_if(books_.ordered, [](const ComponentRef& r) { return !r; });
    size_t typed = 0;
    for (const auto& [type, list] : books_.byType) typed += list.size();
    if (typed > 64 && typed > 2 * live)
        for (auto& [type, list] : books_.byType)
            std::erase_if(list, [](const ComponentRef& r) { return !r; });
}

// Expects tag_ to hold the new tag already. Entries are appended, so searches return objects in
// the order they were tagged.
void Scene::indexTag(Object& o, const std::string& oldTag) {
    if (!oldTag.empty()) untag(o, oldTag);
    books_.tagged[o.tag_].push_back(o.ref());
}

void Scene::untag(Object& o, const std::string& tag) {
    auto it = books_.tagged.find(tag);
    if (it == books_.tagged.end()) return;
    std::erase(it->second, o.ref());
    // A tag no object carries any more leaves no entry behind (tags can come from authored data).
    if (it->second.empty()) books_.tagged.erase(it);
}

// Returns the first object that is active with its ancestors. Inactive objects and templates are
// passed over, unlike in findByName and findByPath.
ObjectRef Scene::findWithTag(std::string_view tag) const {
    auto it = books_.tagged.find(std::string(tag));
    if (it == books_.tagged.end()) return nullptr;
    for (const ObjectRef& r : it->second)
        if (const Object* o = r.get(); o && o->activeInHierarchy()) return r;
    return nullptr;
}

std::vector<ObjectRef> Scene::findAllWithTag(std::string_view tag) const {
    std::vector<ObjectRef> out;
    auto it = books_.tagged.find(std::string(tag));
    if (it == books_.tagged.end()) return out;
    for (const ObjectRef& r : it->second)
        if (const Object* o = r.get(); o && o->activeInHierarchy()) out.push_back(r);
    return out;
}

// Follows names parted by '/' down from the roots, as Object::path() writes them. At each level
// the first match is taken without trying a later one of the same name, so siblings that share a
// name can hide a path. Inactive objects and templates are found too. An empty path gives none.
ObjectRef Scene::findByPath(std::string_view path) const {
    ObjectRef current;
    const std::vector<ObjectRef>* level = &books_.roots;
    while (!path.empty()) {
        const size_t slash = path.find('/');
        const std::string_view name = path.substr(0, slash);
        current = nullptr;
        for (const ObjectRef& r : *level)
            if (r && r->name() == name) {
                current = r;
                break;
            }
        if (!current) return nullptr;
        level = &current->children();
        // Without a further slash, this was the last name.
        if (slash == std::string_view::npos) break;
        path.remove_prefix(slash + 1);
    }
    return current;
}

std::vector<ObjectRef> Scene::findByName(std::string_view name) const {
    std::vector<ObjectRef> out;
    // Passing true includes templates.
    visit(
        [&](Object& o) {
            if (o.name() == name) out.push_back(o.ref());
        },
        true);
    return out;
}

// Calls fn on a parent before its children. A template is left out with everything below it unless
// asked for. fn must not free the object it is given, as its children are read afterwards.
void Scene::visit(const std::function<void(Object&)>& fn, bool includeTemplates) const {
    std::function<void(const ObjectRef&)> walk = [&](const ObjectRef& r) {
        Object* o = r.get();
        if (!o || (o->template_ && !includeTemplates)) return;
        fn(*o);
        // By index, because fn may add children and make the list move.
        for (size_t i = 0; i < o->children_.size(); ++i) walk(o->children_[i]);
    };
    for (size_t i = 0; i < books_.roots.size(); ++i) walk(books_.roots[i]);
}

void Scene::Books::order() {
    if (!orderDirty) return;
    // Has to come before the sort, whose comparison follows both pointers without a check.
    std::erase_if(ordered, [](const ComponentRef& r) { return !r; });
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const ComponentRef& a, const ComponentRef& b) {
                         const Component* ca = a.get();
                         const Component* cb = b.get();
                         // Lower execution order runs first; equal ones run in order of creation.
                         if (ca->type().executionOrder != cb->type().executionOrder)
                             return ca->type().executionOrder < cb->type().executionOrder;
                         return ca->serial() < cb->serial();
                     });
    orderDirty = false;
}

// Passes on disabled and inactive components too; fn has to check for itself. Only those marked
// for destruction are skipped.
void Scene::forEachComponent(const std::function<void(Component&)>& fn) {
    books_.order();
    // The count is fixed at the start, so a component added by fn waits for the next walk. The
    // second bound in the loop covers a list that becomes shorter on the way.
    const size_t n = books_.ordered.size();
    for (size_t i = 0; i < n && i < books_.ordered.size(); ++i)
        if (Component* c = books_.ordered[i].get(); c && !c->destroyRequested()) fn(*c);
}

namespace {

// Stable, by execution order. Components waiting for an inactive object stay listed from frame to
// frame, already in order: sorting only when something new broke the order keeps an idle frame
// linear.
void sortByExecutionOrder(std::vector<ComponentRef>& list) {
    // Follows the handles without a check, so callers remove stale ones first.
    const auto byOrder = [](const ComponentRef& a, const ComponentRef& b) {
        return a.get()->type().executionOrder < b.get()->type().executionOrder;
    };
    if (!std::is_sorted(list.begin(), list.end(), byOrder))
        std::stable_sort(list.begin(), list.end(), byOrder);
}

}  // namespace

// Repeats because an onEnable may attach more components, which join the queue.
void Scene::sendPendingEnables() {
    while (!books_.pendingEnable.empty()) sendEnables(0);
}

// Sends onEnable to the entries from `first` on, in execution order. One whose object is inactive
// leaves the queue without the call; notifyActive or setEnabled sends it later.
void Scene::sendEnables(size_t first) {
    std::vector<ComponentRef> list(books_.pendingEnable.begin() + static_cast<ptrdiff_t>(first),
                                   books_.pendingEnable.end());
    // Shortened before a handler runs, so what the handlers add is not lost or sent twice.
    books_.pendingEnable.resize(first);
    std::erase_if(list, [](const ComponentRef& r) { return !r; });
    sortByExecutionOrder(list);
    // An earlier onEnable may have destroyed or deactivated a later one's object.
    for (const ComponentRef& r : list)
        if (Component* c = r.get()) sendEnable(*c);
}

// Enables come first, so an active component gets onEnable before start. Those not in play yet are
// kept for a later call.
void Scene::startPending() {
    sendPendingEnables();
    if (books_.pendingStart.empty()) return;
    std::vector<ComponentRef> waiting;
    auto list = std::move(books_.pendingStart);
    books_.pendingStart.clear();
    std::erase_if(list, [](const ComponentRef& r) { return !r; });
    sortByExecutionOrder(list);
    for (const ComponentRef& r : list) {
        Component* c = r.get();
        if (!c || c->started_ || c->object_->template_) continue;
        if (c->inPlay()) {
            // Set before the call, so that a nested startPending cannot start the component a
            // second time.
            c->started_ = true;
            c->start();
        } else {
            waiting.push_back(r);
        }
    }
    // Components added by a start() run their own start on the next call.
    waiting.insert(waiting.end(), books_.pendingStart.begin(), books_.pendingStart.end());
    books_.pendingStart = std::move(waiting);
}

// Matches the exact type, in the order of attaching. Disabled, inactive and template components
// are included, so callers filter. The pointers are good only until a component is freed.
std::vector<Component*> Scene::componentsOfType(const TypeInfo& type) const {
    std::vector<Component*> out;
    auto it = books_.byType.find(&type);
    if (it == books_.byType.end()) return out;
    // The physics asks for every body and collider in every step: one allocation, not a doubling.
    out.reserve(it->second.size());
    for (const ComponentRef& r : it->second)
        if (Component* c = r.get()) out.push_back(c);
    return out;
}

// enableSent_ pairs the two handlers: onEnable is not repeated without an onDisable between. The
// flag changes before the call, so a handler that toggles the component sees the new state.
void Scene::sendEnable(Component& c) {
    if (c.enableSent_ || !c.isActiveAndEnabled()) return;
    c.enableSent_ = true;
    c.onEnable();
}

// A component that never got onEnable gets no onDisable, which lets clear and freeComponent call
// this on every component.
void Scene::sendDisable(Component& c) {
    if (!c.enableSent_) return;
    c.enableSent_ = false;
    c.onDisable();
}

// Tells the object's components, then those of its children. sendEnable checks the current state
// itself; the disabling branch checks here, as an earlier handler may have made the object active
// again.
void Scene::notifyActive(Object& o, bool active) {
    // By index: a handler may add components to the object.
    for (size_t i = 0; i < o.components_.size(); ++i) {
        Component* c = o.components_[i];
        if (active)
            sendEnable(*c);
        else if (!c->isActiveAndEnabled())
            sendDisable(*c);
    }
    // A child switched off by itself was inactive before and still is, so its subtree needs no
    // word.
    for (size_t i = 0; i < o.children_.size(); ++i)
        if (Object* ch = o.children_[i].get(); ch && ch->activeSelf_) notifyActive(*ch, active);
}

// ---- type info ----

const Field* RecordInfo::find(std::string_view n) const {
    for (const Field& f : fields)
        if (f.name == n) return &f;
    return nullptr;
}

// Returns a pointer into the type's own list, or null for an unknown name.
const Field* TypeInfo::findField(std::string_view n) const {
    for (const Field& f : fields)
        if (f.name == n) return &f;
    return nullptr;
}

const Operation* TypeInfo::findOperation(std::string_view n) const {
    for (const Operation& o : operations)
        if (o.name == n) return &o;
    return nullptr;
}

// Null means that no type of this name is registered.
const TypeInfo* TypeRegistry::find(std::string_view name) const {
    auto it = types_.find(name);
    return it == types_.end() ? nullptr : it->second;
}

std::vector<std::string> TypeRegistry::names() const {
    std::vector<std::string> out;
    for (const auto& [n, t] : types_) out.push_back(n);
    return out;
}

}  // namespace th
