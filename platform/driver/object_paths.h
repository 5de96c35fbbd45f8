// Object paths as the automation driver writes and reads them. An answer's path names exactly
// one object: where siblings share a name, the k-th of them (k > 1) is "name#k", and a name that
// itself ends like an index gets its own ("a#2#1"). Paths of templates start with "template:".
#pragma once

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/scene/scene.h"

namespace th {

inline constexpr std::string_view kTemplatePrefix = "template:";

std::string pathText(const Object& o);
// The object at a path from a root; "template:" looks among the templates. "name#k" is the k-th
// (from 1) of that name; a plain name is tried on every object of that name in order, so that the
// first one that leads on is taken. None when nothing is there.
ObjectRef objectAtPath(const Scene& scene, std::string_view path);

// A whole field of a component as JSON, its references written as answer paths.
nlohmann::json fieldAnswer(const Component& c, const Field& f);
// The part of a field's JSON that a field path past the field's name ("[2].model") selects; the
// path must be one that fieldToJson accepted.
const nlohmann::json& partOf(const nlohmann::json& whole, std::string_view rest);

}  // namespace th
