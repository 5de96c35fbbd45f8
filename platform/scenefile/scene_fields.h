// Field values between a scene file's JSON and a component's fields, both ways: the decoder the
// loader reads authored values with, and the JSON that fieldsToJson writes (scene_fields.cpp).
// Not part of the scene-file interface.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/scene/scene.h"

namespace th::scenefile_detail {

// Keeps keys in authored order, so components are created in the order they are written.
using Json = nlohmann::ordered_json;

// A JSON path built on the stack while walking the document: objects[3].components.Number.modelID.
struct Path {
    const Path* parent = nullptr;
    std::string_view key;
    size_t index = 0;
    bool isIndex = false;

    Path field(std::string_view k) const { return {this, k, 0, false}; }
    Path at(size_t i) const { return {this, {}, i, true}; }
    std::string str() const {
        std::vector<const Path*> chain;
        for (const Path* p = this; p; p = p->parent) chain.push_back(p);
        std::string out;
        for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
            const Path& p = **it;
            if (p.isIndex)
                out += "[" + std::to_string(p.index) + "]";
            else if (!p.key.empty())
                out += (out.empty() ? "" : ".") + std::string(p.key);
        }
        return out;
    }
};

// A reference field as authored: resolved once every object of the load exists, so references
// may point forward.
struct FieldReference {
    std::string path;
    ObjectRef self;
    const FieldType* type;
    void* storage;
    std::string text;
};

// Reads authored values into fields, checking each against its field's type.
class FieldDecoder {
  public:
    // Says what is wrong at `path` (one log line) and returns false.
    using Fail = std::function<bool(const Path& path, std::string what)>;
    using Defer = std::function<void(FieldReference)>;

    FieldDecoder(Fail fail, Defer defer) : fail_(std::move(fail)), defer_(std::move(defer)) {}

    // The fields named in the object `v`, each at most once, into `storage`; `owner` names the
    // component or record type in messages, `self` is the object that references start from.
    bool fields(const Json& v, const Path& path, const std::vector<Field>& fields,
                const std::string& owner, void* storage, ObjectRef self) const;
    bool value(const Json& v, const Path& path, const FieldType& type, void* storage,
               ObjectRef self) const;
    bool number(const Json& v, const Path& path, float& out) const;
    bool numbers(const Json& v, const Path& path, float* out, size_t n) const;

  private:
    Fail fail_;
    Defer defer_;
};

}  // namespace th::scenefile_detail
