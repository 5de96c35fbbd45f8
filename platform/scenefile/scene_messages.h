// Shared by the scene-file loader and the way back to JSON: how values, names and references
// read in messages and in written fields. Not part of the scene-file interface.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/scene/scene.h"

namespace th::scenefile_detail {

inline constexpr std::string_view kTemplatePrefix = "template:";

// A text as JSON, cut to 60 characters.
std::string quote(std::string_view s);
// A value as a message names it: null, true, "text", an array of 3 values, an object, 2.5.
std::string describe(const nlohmann::ordered_json& v);
std::string joined(const std::vector<std::string>& names, size_t max = 24);
// " (did you mean "x"?)" for a near miss of a known name, else "".
std::string suggest(std::string_view given, const std::vector<std::string>& known);
// The root of the object's hierarchy (a template's root for a part of a template).
const Object* rootOf(const Object& o);
// How a reference to the object is written: "A/B", or "template:T/B" inside a template.
std::string referenceText(const Object& o);

}  // namespace th::scenefile_detail
