/*
 * Turns scene JSON into live objects of a World, all or nothing. A load parses the text into a
 * document that keeps duplicate keys, walks it with included files first, and creates objects and
 * components as it goes. References and pool entries are queued during that walk, because they may
 * name objects that come later, and are resolved once the root document and its includes are done.
 * Pools receive their templates last. A failure keeps the first message, destroys the created
 * roots and logs one line. Separately, readSceneFiles follows the same includes but collects file
 * texts without touching a World.
 */
#include "platform/scenefile/scene_file.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cfloat>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <functional>
#include <set>
#include <unordered_map>
#include <vector>

#include "platform/scenefile/scene_fields.h"
#include "platform/scenefile/scene_messages.h"
#include "platform/world/world.h"

namespace th {
namespace {

using namespace scenefile_detail;

namespace fs = std::filesystem;

// Containers that may be open at once: the 64th opens, the 65th is refused. The loader recurses
// along this nesting, so the limit bounds its recursion too.
constexpr size_t kMaxDepth = 64;
// 16 << 20 is 16,777,216 bytes; a file of exactly that size is still accepted.
constexpr std::uintmax_t kMaxFileBytes = 16u << 20;
// Counted over all files of one load, with templates and children included.
constexpr size_t kMaxObjects = 100000;
// The root file counts, which leaves room for 255 includes.
constexpr size_t kMaxFiles = 256;

// ---- parsing ----

// Builds the document keeping duplicate keys (the loader reports them with their path) and stops at
// the depth limit, so no input makes anything recurse deeply.
class DomBuilder {
  public:
    Json root;
    std::string error;

    // add returns the address of the stored value, which is non-null and so converts to true; the
    // parser reads that as "go on". The other value handlers work the same way.
    bool null() { return add(Json(nullptr)); }
    bool boolean(bool v) { return add(Json(v)); }
    bool number_integer(Json::number_integer_t v) { return add(Json(v)); }
    bool number_unsigned(Json::number_unsigned_t v) { return add(Json(v)); }
    bool number_float(Json::number_float_t v, const std::string&) { return add(Json(v)); }
    bool string(std::string& v) { return add(Json(std::move(v))); }
    bool binary(Json::binary_t&) { return false; }
    bool start_object(std::size_t) { return open(Json::value_t::object); }
    // The key waits here until its value arrives. add moves it into the pair even when that value
    // is a container just being opened, so keys inside the container can reuse key_ without harm.
    bool key(std::string& k) {
        key_ = std::move(k);
        return true;
    }
    bool end_object() { return close(); }
    bool start_array(std::size_t) { return open(Json::value_t::array); }
    bool end_array() { return close(); }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) {
        std::string what = e.what();
        if (const size_t end = what.find("] ");
            what.starts_with("[json.exception") && end != std::string::npos)
            what.erase(0, end + 2);
        error = "invalid JSON: " + what;
        return false;
    }

  private:
    // Appends to the innermost open container, or sets the root if none is open, and returns where
    // the value now lives. The address stays good while that value is an open container: its
    // parent gets no further elements until the value is closed and popped, so the parent's
    // storage cannot move under it.
    Json* add(Json&& v) {
        if (stack_.empty()) {
            root = std::move(v);
            return &root;
        }
        Json& top = *stack_.back();
        if (top.is_array()) {
            auto& array = top.get_ref<Json::array_t&>();
            array.push_back(std::move(v));
            return &array.back();
        }
        // ordered_map's own emplace drops a key it already holds. Going through its vector base
        // appends the pair unchecked, which is what lets collect and loadPools see a key given
        // twice.
        auto& pairs = static_cast<Json::object_t::Container&>(top.get_ref<Json::object_t&>());
        pairs.emplace_back(std::move(key_), std::move(v));
        return &pairs.back().second;
    }
    // The limit is tested before anything is added. The message has to be set here, since a
    // handler that returns false ends the parse without parse_error being called.
    bool open(Json::value_t kind) {
        if (stack_.size() >= kMaxDepth) {
            error = "nested deeper than " + std::to_string(kMaxDepth) + " levels at " + openPath();
            return false;
        }
        stack_.push_back(add(Json(kind)));
        return true;
    }
    // The container was stored in its parent when it opened, so closing it just takes it off the
    // stack.
    bool close() {
        stack_.pop_back();
        return true;
    }
    // Names the place where the next container would go. An outer container already holds the
    // child being built, so its last element is the step: size 4 gives [3]. The innermost one does
    // not hold the new value yet, so its step is size() or the waiting key_. A result over 80
    // characters is cut to 77 plus "...".
    std::string openPath() const {
        std::string out;
        for (const Json* c : stack_) {
            if (c->is_array())
                out += "[" + std::to_string(c->size() - (c == stack_.back() ? 0 : 1)) + "]";
            else
                out +=
                    "." +
                    (c == stack_.back() ? key_ : c->get_ref<const Json::object_t&>().back().first);
        }
        if (out.empty()) return "the top level";
        out.erase(0, out[0] == '.' ? 1 : 0);
        return out.size() > 80 ? out.substr(0, 77) + "..." : out;
    }

    // Open containers, outermost first, as pointers into root.
    std::vector<Json*> stack_;
    std::string key_;
};

// Parses `text` into `out`; on failure returns false with the reason in `error`.
bool parse(const std::string& text, Json& out, std::string& error) {
    DomBuilder dom;
    if (!Json::sax_parse(text, &dom, nlohmann::json::input_format_t::json, true, true)) {
        error = dom.error.empty() ? "invalid JSON" : dom.error;
        return false;
    }
    out = std::move(dom.root);
    return true;
}

bool readFile(const fs::path& file, std::string& text, std::string& error) {
    std::error_code ec;
    // The error_code overloads report a failing file system through `ec` instead of throwing, so
    // the caller gets a reason in `error`.
    if (!fs::is_regular_file(file, ec)) {
        error = fs::exists(file, ec) ? "not a regular file" : "no such file";
        return false;
    }
    const std::uintmax_t size = fs::file_size(file, ec);
    if (ec || size > kMaxFileBytes) {
        error = ec ? ec.message() : "larger than " + std::to_string(kMaxFileBytes >> 20) + " MiB";
        return false;
    }
    // One read of the size known: a stream copied through a string stream costs a phone's
    // browser a tenth of its start.
    std::ifstream in(file, std::ios::binary);
    text.resize(static_cast<size_t>(size));
    in.read(text.data(), static_cast<std::streamsize>(size));
    // A read that comes up short sets both the fail and the end-of-file bits and is accepted. A
    // stream that did not open has no end-of-file bit and is reported here.
    if (!in && !in.eof()) {
        error = "cannot read it";
        return false;
    }
    // If the file shrank after its size was taken, this drops the unread tail of zero bytes.
    text.resize(static_cast<size_t>(in.gcount()));
    return true;
}

// ---- loading ----

struct Source {
    std::string name;   // as shown in messages
    fs::path file;      // includes are relative to its folder
    fs::path identity;  // for cycle detection
};

// One template named in a pool's list, resolved once every object of the load exists.
struct PendingPoolEntry {
    // Borrowed: either an element of the loader's sources_ or the root Source held by load(). Both
    // outlive the resolving.
    const Source* source;
    // Kept as text because a Path lives on the stack of the walk, which is over by the time the
    // entry is resolved.
    std::string path;
    std::string pool;
    std::string text;
    // Empty until resolvePoolEntry finds the template; definePools then reads it.
    ObjectRef original;
};

// A FieldReference together with the file it came from. `storage` is the address of the field that
// resolve writes to, so whatever holds the field must stay in place until then.
struct PendingRef {
    const Source* source;
    std::string path;
    ObjectRef self;
    const FieldType* type;
    void* storage;
    std::string text;
};

// One path for all spellings of a file, so that cycles and repeats are found by comparison:
// "a/../b.json" and "b.json" come out equal. weakly_canonical follows links in the part that
// exists and accepts a missing rest, which matters for the name given with in-memory text.
fs::path identityOf(const fs::path& file) {
    std::error_code ec;
    fs::path p = fs::weakly_canonical(file, ec);
    if (ec) p = fs::absolute(file, ec).lexically_normal();
    return p;
}

// Whether `file`, after every link is followed, lies in the folder tree of `folder`. A file that
// is not there counts as inside: reading it then fails with its own message.
bool insideFolderTree(const fs::path& file, const fs::path& folder) {
    std::error_code ec;
    const fs::path real = fs::canonical(file, ec);
    // canonical also fails on a link whose target is missing. symlink_status looks at the link
    // itself, so such a link counts as outside, while a name with nothing behind it counts as
    // inside.
    if (ec) return !fs::exists(fs::symlink_status(file, ec));
    // A bare file name has an empty parent path, which stands for the current folder.
    const fs::path base = fs::weakly_canonical(folder.empty() ? fs::path(".") : folder, ec);
    if (ec) return false;
    // Compares whole path components, not characters. With base /a/b, /a/b/x.json uses up the base
    // and is inside; /a/bc/x.json differs at "bc" and is outside.
    return std::mismatch(base.begin(), base.end(), real.begin(), real.end()).first == base.end();
}

// State of a single load. The calls go loadText for the root, resolveAll, then definePools;
// rollback takes the place of what remains once a step fails.
class Loader {
  public:
    explicit Loader(World& world) : world_(world), scene_(world.scene()) {}

    // Runs for the root and, through loadIncludes, again for an included file. `source` must
    // outlive the loader's queues, which keep its address. The document itself may go when this
    // returns, since queued entries copy the text they need.
    bool loadText(const Source& source, const std::string& text) {
        Json doc;
        std::string error;
        if (!parse(text, doc, error)) return fail(source, Path{}, error);
        // stack_ holds the files still being loaded and is popped again; loaded_ keeps its entry
        // for the whole load. A file found in the first is a cycle, one found just in the second
        // is a repeat.
        stack_.push_back(source.identity);
        loaded_.insert(source.identity);
        const bool ok = loadDocument(source, doc);
        stack_.pop_back();
        return ok;
    }

    bool resolveAll() {
        // Needs the finished set of roots, so it comes after loading and before the first walk.
        indexRoots();
        for (const PendingRef& r : pending_)
            if (!resolve(r)) return false;
        for (PendingPoolEntry& e : pools_)
            if (!resolvePoolEntry(e)) return false;
        return true;
    }

    // After a load that succeeded: the pools take their templates.
    void definePools() {
        // rollback destroys objects and does not undo pool definitions, so this must wait until
        // resolveAll has succeeded.
        for (const PendingPoolEntry& e : pools_) world_.pools().define(e.pool, e.original);
    }

    // Decodes field values of `src`: its faults fail the load, its references wait for the rest.
    FieldDecoder decoder(const Source& src) {
        return FieldDecoder(
            [this, &src](const Path& path, std::string what) {
                return fail(src, path, std::move(what));
            },
            [this, &src](FieldReference r) {
                pending_.push_back(
                    {&src, std::move(r.path), r.self, r.type, r.storage, std::move(r.text)});
            },
            [this](std::string_view list) { return world_.names(list); });
    }

    bool fail(const Source& source, const Path& path, std::string what) {
        return fail(source, path.str(), what);
    }
    // The first message wins: callers further out may fail as a consequence, and theirs would hide
    // the cause. Returning false lets a caller write `return fail(...)`. A message reads like
    // "main.json: objects[3].name: expected a non-empty string, got ...".
    bool fail(const Source& source, const std::string& path, std::string what) {
        if (error_.empty()) error_ = source.name + ": " + (path.empty() ? "" : path + ": ") + what;
        return false;
    }

    // Leaves the scene as it was before the load.
    void rollback() {
        // Newest first. An entry may already be gone, hence the test before destroying it.
        for (auto it = created_.rbegin(); it != created_.rend(); ++it)
            if (*it) scene_.destroyImmediate(*it);
        created_.clear();
    }

    const std::string& error() const { return error_; }

  private:
    // Known keys of one JSON object, each found at most once.
    template <size_t N>
    bool collect(const Source& src, const Json& v, const Path& path,
                 const std::array<std::string_view, N>& keys, std::array<const Json*, N>& found,
                 std::string_view what) {
        // `found` runs parallel to `keys` and must come in all null; a slot still null afterwards
        // means the key is absent. A key written with the value null does fill its slot, so it
        // reaches the type checks instead of passing as absent. The pointers lead into `v` and
        // last as long as it does.
        for (const auto& [k, value] : v.get_ref<const Json::object_t&>()) {
            const auto it = std::find(keys.begin(), keys.end(), k);
            if (it == keys.end()) {
                std::vector<std::string> names(keys.begin(), keys.end());
                return fail(src, path,
                            "unknown key " + quote(k) + suggest(k, names) + "; " +
                                std::string(what) + " takes " + joined(names));
            }
            const Json*& slot = found[static_cast<size_t>(it - keys.begin())];
            if (slot) return fail(src, path.field(*it), "given twice");
            slot = &value;
        }
        return true;
    }

    bool loadDocument(const Source& src, const Json& doc) {
        static constexpr std::array<std::string_view, 4> kKeys = {"include", "templates", "objects",
                                                                  "pools"};
        if (!doc.is_object())
            return fail(src, Path{},
                        "expected an object with \"objects\", \"templates\", \"pools\" or "
                        "\"include\", got " +
                            describe(doc));
        std::array<const Json*, 4> found{};
        if (!collect(src, doc, Path{}, kKeys, found, "a scene file")) return false;
        // A Path points at its parent, so parents are kept in named locals that outlive the calls
        // using them.
        const Path top;
        // The slots are handled in a fixed order whatever order the keys were written in:
        // includes, pools, templates, then objects. Objects of included files are therefore
        // created before this file's own. The indices into `found` follow kKeys.
        if (found[0] && !loadIncludes(src, *found[0], top.field("include"))) return false;
        if (found[3] && !loadPools(src, *found[3], top.field("pools"))) return false;
        for (int which : {1, 2}) {
            if (!found[which]) continue;
            const Path path = top.field(kKeys[which]);
            const Json& list = *found[which];
            if (!list.is_array())
                return fail(src, path, "expected an array of objects, got " + describe(list));
            for (size_t i = 0; i < list.size(); ++i)
                if (!loadObject(src, list[i], path.at(i), nullptr, which == 1)) return false;
        }
        return true;
    }

    // "pools": { "Particles": ["template:SumParticle", ...] }: each pool and the templates it
    // serves.
    bool loadPools(const Source& src, const Json& pools, const Path& path) {
        if (!pools.is_object())
            return fail(src, path,
                        "expected an object of pool names, each with a list of templates, got " +
                            describe(pools));
        // Catches a pool repeated within this file. Another file of the load may name the same
        // pool; its entries simply join the queue.
        std::set<std::string_view> named;
        for (const auto& [name, list] : pools.get_ref<const Json::object_t&>()) {
            const Path at = path.field(name);
            if (name.empty()) return fail(src, at, "a pool needs a non-empty name");
            if (!named.insert(name).second) return fail(src, at, "given twice");
            if (!list.is_array())
                return fail(src, at,
                            "expected a list of templates such as [\"template:Sparks\"], got " +
                                describe(list));
            for (size_t i = 0; i < list.size(); ++i) {
                const Json& entry = list[i];
                if (!entry.is_string() ||
                    !entry.get_ref<const std::string&>().starts_with(kTemplatePrefix))
                    return fail(src, at.at(i),
                                "expected a template reference such as \"template:Sparks\", got " +
                                    describe(entry));
                // So far just the form of the entry is checked. The template may be defined later
                // in this file or in another one, so looking it up waits for resolvePoolEntry.
                pools_.push_back({&src, at.at(i).str(), name, entry.get<std::string>(), {}});
            }
        }
        return true;
    }

    bool loadIncludes(const Source& src, const Json& list, const Path& path) {
        if (!list.is_array())
            return fail(src, path, "expected an array of file names, got " + describe(list));
        for (size_t i = 0; i < list.size(); ++i) {
            const Path at = path.at(i);
            if (!list[i].is_string() || list[i].get_ref<const std::string&>().empty())
                return fail(src, at, "expected a file name, got " + describe(list[i]));
            const std::string& name = list[i].get_ref<const std::string&>();
            const fs::path rel(name);
            // A backslash separates folders on Windows and is an ordinary character elsewhere;
            // refusing it gives a name one meaning on all platforms.
            if (rel.has_root_path() || name.find('\\') != std::string::npos)
                return fail(
                    src, at,
                    quote(name) + ": expected a path relative to this file's folder, with '/'");
            // Works on whole components: "a..b.json" passes, while "ui/../hud.json" is refused
            // although it would stay inside the folder.
            for (const fs::path& part : rel)
                if (part == "..")
                    return fail(
                        src, at,
                        quote(name) +
                            ": \"..\" is not allowed; include files from this folder or below");
            Source inc;
            // Relative to the including file, not to the root of the load: "ui/hud.json" named in
            // scenes/main.json becomes scenes/ui/hud.json.
            inc.file = (src.file.parent_path() / rel).lexically_normal();
            inc.name = inc.file.generic_string();
            inc.identity = identityOf(inc.file);
            // Must come before the loaded_ test. A file still being loaded is in loaded_ as well,
            // so in the other order a cycle would be skipped silently as a repeat.
            if (std::find(stack_.begin(), stack_.end(), inc.identity) != stack_.end()) {
                std::string chain;
                for (const fs::path& p : stack_) chain += p.filename().string() + " -> ";
                return fail(src, at, "include cycle: " + chain + inc.file.filename().string());
            }
            if (loaded_.count(inc.identity))
                continue;  // included twice in one load: once is enough
            if (loaded_.size() >= kMaxFiles)
                return fail(src, at,
                            "more than " + std::to_string(kMaxFiles) + " files in one load");
            // The checks on the name's text cannot see links; this one compares the real
            // locations, and does so before the file is read.
            if (!insideFolderTree(inc.file, src.file.parent_path()))
                return fail(src, at,
                            quote(name) + ": leads out of this file's folder through a link");
            std::string text, error;
            if (!readFile(inc.file, text, error))
                return fail(src, at, "cannot read " + quote(inc.name) + ": " + error);
            // The Source moves into sources_ first because queued references keep its address
            // after this call returns.
            if (!loadText(sources_.emplace_back(std::move(inc)), text)) return false;
        }
        return true;
    }

    // Creates the object, applies its settings, then its components, then recurses into its
    // children. A null `parent` makes a root; `asTemplate` chooses the kind of root and is merely
    // passed along below it. On failure the half-built object stays in the scene until rollback.
    bool loadObject(const Source& src, const Json& v, const Path& path, ObjectRef parent,
                    bool asTemplate) {
        static constexpr std::array<std::string_view, 9> kKeys = {
            "name",     "tag",   "layer",      "active",  "position",
            "rotation", "scale", "components", "children"};
        if (!v.is_object()) return fail(src, path, "expected an object, got " + describe(v));
        std::array<const Json*, 9> found{};
        if (!collect(src, v, path, kKeys, found, "an object")) return false;
        // Bound by position, so these names must keep the order of kKeys.
        const auto& [name, tag, layer, active, position, rotation, scale, components, children] =
            found;

        if (!name) return fail(src, path, "missing \"name\"; every object needs one");
        if (!name->is_string() || name->get_ref<const std::string&>().empty())
            return fail(src, path.field("name"),
                        "expected a non-empty string, got " + describe(*name));
        const std::string& nameText = name->get_ref<const std::string&>();
        // These would be ambiguous in references, where '/' separates names, ':' introduces a
        // component type, and "." and ".." are steps.
        if (nameText.find_first_of("/:") != std::string::npos || nameText == "." ||
            nameText == "..")
            return fail(
                src, path.field("name"),
                quote(nameText) + ": a name may not contain '/' or ':' or be \".\" or \"..\"");
        // Incremented before the test: object 100,000 is accepted, the next one refused.
        if (++objectCount_ > kMaxObjects)
            return fail(src, path,
                        "more than " + std::to_string(kMaxObjects) + " objects in one load");

        ObjectRef o = parent       ? scene_.create(nameText, parent)
                      : asTemplate ? scene_.createTemplate(nameText)
                                   : scene_.create(nameText);
        // Roots alone are recorded, so rollback relies on children being destroyed along with
        // their root.
        if (!parent) created_.push_back(o);

        if (tag) {
            if (!tag->is_string() || tag->get_ref<const std::string&>().empty())
                return fail(src, path.field("tag"),
                            "expected a non-empty string, got " + describe(*tag));
            o->setTag(tag->get<std::string>());
        }
        if (layer) {
            // 3.0 is a float to the parser and is refused. An unsigned value too large for int64_t
            // converts to a negative one, so the lower bound catches it.
            if (!layer->is_number_integer() || layer->get<int64_t>() < 0 ||
                layer->get<int64_t>() > 31)
                return fail(src, path.field("layer"),
                            "expected an integer from 0 to 31, got " + describe(*layer));
            o->setLayer(layer->get<int>());
        }
        // Before any component exists, so none sees a deactivation.
        if (active) {
            if (!active->is_boolean())
                return fail(src, path.field("active"),
                            "expected true or false, got " + describe(*active));
            o->setActive(active->get<bool>());
        }
        // Shared by the three settings below. Passing &vec.x with a count of 3 relies on the
        // vector's three floats lying next to each other.
        Vec3 vec;
        if (position) {
            if (!decoder(src).numbers(*position, path.field("position"), &vec.x, 3)) return false;
            o->setLocalPosition(vec);
        }
        if (rotation) {
            if (!decoder(src).numbers(*rotation, path.field("rotation"), &vec.x, 3)) return false;
            o->setLocalEulerAngles(vec);
        }
        if (scale) {
            if (!decoder(src).numbers(*scale, path.field("scale"), &vec.x, 3)) return false;
            o->setLocalScale(vec);
        }
        // Components precede children, so a parent's components are created before those of its
        // descendants.
        if (components && !loadComponents(src, *components, path.field("components"), *o))
            return false;
        if (children) {
            const Path cpath = path.field("children");
            if (!children->is_array())
                return fail(src, cpath, "expected an array of objects, got " + describe(*children));
            for (size_t i = 0; i < children->size(); ++i)
                if (!loadObject(src, (*children)[i], cpath.at(i), o, asTemplate)) return false;
        }
        return true;
    }

    // Adds the components in authored order and decodes the fields of one before creating the
    // next. A reference to a component further down therefore cannot be filled in yet and goes to
    // the queue.
    bool loadComponents(const Source& src, const Json& v, const Path& path, Object& o) {
        if (!v.is_object())
            return fail(src, path,
                        "expected an object keyed by component type, got " + describe(v));
        for (const auto& [typeName, fields] : v.get_ref<const Json::object_t&>()) {
            const TypeInfo* type = world_.types().find(typeName);
            if (!type)
                return fail(src, path,
                            "unknown component type " + quote(typeName) +
                                suggest(typeName, world_.types().names()));
            const Path cpath = path.field(type->name);
            // Asks the object itself, which already has the component if an earlier key named the
            // same type.
            if (o.get(*type))
                return fail(src, cpath,
                            "given twice; an object has at most one component of a type");
            if (!type->create)
                return fail(src, cpath, "this type cannot be created from a scene file");
            if (!fields.is_object())
                return fail(src, cpath,
                            "expected an object of field values, got " + describe(fields));
            // The component has to exist before decoding: values are written straight into it, and
            // queued references keep addresses of its fields.
            Component& c = o.add(*type);
            if (!decoder(src).fields(fields, cpath, type->fields, type->name,
                                     static_cast<void*>(&c), o.ref()))
                return false;
        }
        return true;
    }

    // ---- references ----

    struct RootEntry {
        // The first root found under a name. walk uses it when `count` is 1; a higher count makes
        // the name ambiguous and is reported.
        ObjectRef first;
        size_t count = 0;
    };

    // Covers the whole scene, not just this load, so references can reach roots that were there
    // before, and those also count towards ambiguity. Templates and ordinary objects are indexed
    // apart, so one of each may share a name.
    void indexRoots() {
        for (const ObjectRef& r : scene_.roots())
            if (const Object* o = r.get()) {
                RootEntry& e = (o->isTemplate() ? templateRoots_ : objectRoots_)[o->name()];
                if (!e.count++) e.first = r;
            }
    }

    // Finds the object a path names; on failure `why` says where the path stopped.
    ObjectRef walk(std::string_view path, ObjectRef self, bool fromTemplates,
                   std::string& why) const {
        // A name that merely begins with a dot, such as ".x", is not relative.
        const bool relative =
            path == "." || path == ".." || path.starts_with("./") || path.starts_with("../");
        // A null `at` means the walk stands above the roots, where the next name is looked up in
        // the root index. Absolute paths start there; relative ones start at `self`, which must
        // then not be null.
        ObjectRef at = relative ? self : ObjectRef();
        // ".." from a root reaches the roots of the same kind (objects, or templates).
        if (relative) fromTemplates = rootOf(*self)->isTemplate();
        // The bound is <= so that a trailing '/' yields one more, empty part: for "A/" the second
        // round starts at 2, the size, and fails below. For "A" the start becomes 2, past the size
        // of 1, and the loop ends. An empty path fails the same way.
        for (size_t start = 0; start <= path.size();) {
            const size_t slash = std::min(path.find('/', start), path.size());
            const std::string_view part = path.substr(start, slash - start);
            start = slash + 1;
            if (part.empty()) {
                why = "it has an empty name (a doubled or trailing '/')";
                return nullptr;
            }
            if (relative && part == ".") continue;
            if (relative && part == "..") {
                // From a root R, "../B" climbs to null and then finds B among the roots; "../../B"
                // fails here on its second step.
                if (!at) {
                    why = "it climbs above the top level";
                    return nullptr;
                }
                at = at->parent();
                continue;
            }
            if (!at) {
                const auto& roots = fromTemplates ? templateRoots_ : objectRoots_;
                const auto it = roots.find(part);
                if (it == roots.end()) {
                    why = "there is no " + std::string(fromTemplates ? "template" : "root object") +
                          " named " + quote(part);
                    if (!fromTemplates && templateRoots_.count(part))
                        why +=
                            " (there is a template: write \"template:" + std::string(path) + "\")";
                    return nullptr;
                }
                if (it->second.count > 1) {
                    why = std::to_string(it->second.count) + " roots are named " + quote(part) +
                          "; names along a referenced path must be unique";
                    return nullptr;
                }
                at = it->second.first;
                continue;
            }
            ObjectRef next;
            size_t count = 0;
            // Keeps the first match but counts them all, so that a duplicate name is reported
            // instead of picking one child silently.
            for (const ObjectRef& c : at->children())
                if (c && c->name() == part && !count++) next = c;
            if (count != 1) {
                why = count ? std::to_string(count) + " children of " + quote(at->path()) +
                                  " are named " + quote(part) +
                                  "; names along a referenced path must be unique"
                            : quote(at->path()) + " has no child named " + quote(part);
                return nullptr;
            }
            at = next;
        }
        // Reached by a path such as ".." from a root, which climbs out and names nothing
        // afterwards.
        if (!at) why = "it ends above the root objects";
        return at;
    }

    // Splits the authored text into an optional template prefix, a path and an optional component
    // type, finds the object, and writes the reference into the waiting field.
    bool resolve(const PendingRef& r) {
        const bool isComponent = r.type->kind == FieldKind::ComponentRef;
        std::string_view text = r.text;
        // The prefix goes first because it ends in a colon itself. "template:Piece1/Digit:Number"
        // becomes "Piece1/Digit:Number", and the split at the last colon then gives the path
        // "Piece1/Digit" and the type "Number".
        const bool fromTemplates = text.starts_with(kTemplatePrefix);
        if (fromTemplates) text.remove_prefix(kTemplatePrefix.size());
        std::string_view typeName;
        if (const size_t colon = text.rfind(':'); colon != std::string_view::npos) {
            if (!isComponent)
                return fail(*r.source, r.path,
                            quote(r.text) + ": an object field takes a path without \":Type\"");
            typeName = text.substr(colon + 1);
            text = text.substr(0, colon);
        }
        ObjectRef target;
        if (text == "#self") {
            if (fromTemplates)
                return fail(*r.source, r.path,
                            quote(r.text) + ": \"#self\" takes no \"template:\"");
            target = r.self;
        } else {
            // A relative path starts at the referring object and takes its kind of root from
            // there, so the prefix would have no meaning with it.
            if (fromTemplates && (text.starts_with(".") || text.empty()))
                return fail(
                    *r.source, r.path,
                    quote(r.text) +
                        ": after \"template:\" comes a path from a template's root, such as "
                        "\"template:Piece1/Digit\"");
            std::string why;
            target = walk(text, r.self, fromTemplates, why);
            if (!target)
                return fail(*r.source, r.path, "dangling reference " + quote(r.text) + ": " + why);
        }
        // The kind alone decides how the untyped storage is written: anything but ComponentRef is
        // taken to be an ObjectRef. The cast checks nothing, so no other kind of field may be
        // queued.
        if (!isComponent) {
            *static_cast<ObjectRef*>(r.storage) = target;
            return true;
        }
        // Null when the field does not fix a component type; the text must then name one. If the
        // field does fix it, ":Type" may be left out. A bare trailing colon, as in "A:", counts as
        // left out.
        const TypeInfo* wanted = r.type->target();
        const TypeInfo* type = wanted;
        if (!typeName.empty() || !wanted) {
            if (typeName.empty())
                return fail(*r.source, r.path,
                            quote(r.text) + ": name the component type, as in \"" +
                                std::string(text) + ":Type\"");
            type = world_.types().find(typeName);
            if (!type)
                return fail(*r.source, r.path,
                            quote(r.text) + ": unknown component type " + quote(typeName) +
                                suggest(typeName, world_.types().names()));
            // Compares the type records by address, so the named type has to be the very one the
            // field asks for.
            if (wanted && type != wanted)
                return fail(*r.source, r.path,
                            quote(r.text) + ": expected a reference to a " + wanted->name +
                                " component, not " + type->name);
        }
        Component* c = target->get(*type);
        if (!c)
            return fail(*r.source, r.path,
                        quote(r.text) + ": object " + quote(referenceText(*target)) + " has no " +
                            type->name + " component");
        *static_cast<ComponentRef*>(r.storage) = c->ref();
        return true;
    }

    bool resolvePoolEntry(PendingPoolEntry& e) {
        std::string why;
        // loadPools queued just entries that start with the prefix, so the cut is within the text.
        const std::string_view path = std::string_view(e.text).substr(kTemplatePrefix.size());
        if (path.empty() || path.starts_with("."))
            return fail(*e.source, e.path,
                        quote(e.text) +
                            ": expected a path from a template's root, such as "
                            "\"template:Sparks\"");
        // There is no object to start from, hence the null `self`. That is allowed because paths
        // beginning with "." were refused above, so walk does not take the relative branch that
        // would dereference it.
        e.original = walk(path, nullptr, true, why);
        if (!e.original)
            return fail(*e.source, e.path, "dangling reference " + quote(e.text) + ": " + why);
        return true;
    }

    World& world_;
    Scene& scene_;
    std::string error_;
    // A deque because adding at the end leaves existing elements where they are. The queues, and
    // the loadText calls still running for outer files, hold references to these; a vector would
    // move them as it grew.
    std::deque<Source> sources_;
    std::vector<fs::path> stack_;
    std::set<fs::path> loaded_;
    std::vector<ObjectRef> created_;
    std::vector<PendingRef> pending_;
    std::vector<PendingPoolEntry> pools_;
    size_t objectCount_ = 0;
    // The keys are views, not copies, so the index is good only while the names they were taken
    // from exist.
    std::unordered_map<std::string_view, RootEntry> objectRoots_;
    std::unordered_map<std::string_view, RootEntry> templateRoots_;
};

// A null `text` means the root file is read from disk. `root` is taken by value and lives to the
// end of this function, as the loader's queues point at it.
bool load(World& world, Source root, const std::string* text) {
    Loader loader(world);
    bool ok = false;
    // An exception derived from std::exception becomes an ordinary failed load. The loader is
    // declared outside the block so that its list of created roots is still there for rollback.
    try {
        std::string fileText, error;
        if (!text && !readFile(root.file, fileText, error)) {
            loader.fail(root, Path{}, "cannot read the file: " + error);
        } else {
            ok = loader.loadText(root, text ? *text : fileText) && loader.resolveAll();
            if (ok) loader.definePools();
        }
    } catch (const std::exception& e) {
        ok = false;
        loader.fail(root, Path{}, std::string("loading failed: ") + e.what());
    }
    if (!ok) {
        loader.rollback();
        world.log()(loader.error());
    }
    return ok;
}

}  // namespace

// Messages show the normalized path with forward slashes: "a/../b.json" is reported as "b.json".
bool loadScene(World& world, const std::filesystem::path& file) {
    Source root;
    root.file = file.lexically_normal();
    root.name = root.file.generic_string();
    root.identity = identityOf(root.file);
    return load(world, std::move(root), nullptr);
}

// Appends a file before the files it includes, whereas the loader creates included objects first.
// If it fails, `files` keeps what was collected up to then.
bool readSceneFiles(const fs::path& file, std::vector<SceneFileText>& files, std::string& error) {
    std::set<fs::path> seen;
    // Depth first, as the loader follows includes; the seen set bounds the walk.
    std::function<bool(const fs::path&)> walk = [&](const fs::path& at) {
        // Marked before it is read, so a repeated or circular include ends quietly here; the
        // loader is the one to report a cycle.
        if (!seen.insert(identityOf(at)).second) return true;
        // The file at hand is already in the set, so the 257th distinct file fails, the same limit
        // as in the loader.
        if (seen.size() > kMaxFiles) {
            error = at.generic_string() + ": more than " + std::to_string(kMaxFiles) +
                    " files in one load";
            return false;
        }
        std::string text, why;
        if (!readFile(at, text, why)) {
            error = at.generic_string() + ": cannot read the file: " + why;
            return false;
        }
        Json doc;
        if (!parse(text, doc, why)) {
            error = at.generic_string() + ": " + why;
            return false;
        }
        files.push_back({at, std::move(text)});
        // Faults of form are passed over: an "include" that is not an array counts as none, and an
        // entry that is not a string is skipped.
        const Json* list = doc.is_object() && doc.contains("include") ? &doc["include"] : nullptr;
        if (!list || !list->is_array()) return true;
        for (const Json& name : *list)
            if (name.is_string() &&
                !walk((at.parent_path() / name.get<std::string>()).lexically_normal()))
                return false;
        return true;
    };
    return walk(file.lexically_normal());
}

// `fileName` need not exist on disk. It labels messages, gives the folder that includes start
// from, and serves as the root's identity, so an include that leads back to that path is reported
// as a cycle.
bool loadSceneFromString(World& world, const std::string& json, const std::string& fileName) {
    Source root;
    root.file = fs::path(fileName).lexically_normal();
    root.name = fileName;
    root.identity = identityOf(root.file);
    return load(world, std::move(root), &json);
}

}  // namespace th
