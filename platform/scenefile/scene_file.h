// Scene files: the authored JSON that holds every tuning value, template and level (the format is
// described in docs/scene-format.md), and the way back from a component's fields to JSON.
//
// Loading is all or nothing: on bad input one log line names the file, the JSON path of the value
// (objects[3].children[0].components.Number.modelID) and what was expected, every object created
// so far is destroyed again, and the call returns false. No input crashes or throws.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace th {

class World;
class Component;

// Adds the objects and templates of `file`, and of the files it includes, to world.scene().
bool loadScene(World& world, const std::filesystem::path& file);
// The same from text; `fileName` names the text in messages, and includes are relative to its
// folder.
bool loadSceneFromString(World& world, const std::string& json, const std::string& fileName);

// The text of a scene file and of every file it includes (each once, in the order a load reads
// them), read as a load reads them: regular files within the loader's size limit, the include
// lists taken from the parsed files. False, with `error` naming the file and why, when one cannot
// be read or parsed.
struct SceneFileText {
    std::filesystem::path file;
    std::string text;
};
bool readSceneFiles(const std::filesystem::path& file, std::vector<SceneFileText>& files,
                    std::string& error);

// Every field of the component as a scene file would write it; references are object paths
// ("A/B", "template:Piece1/Digit", "A/B:Type" for components) or null.
nlohmann::json fieldsToJson(const Component& component);

struct FieldJson {
    nlohmann::json value;
    std::string error;  // empty on success
    explicit operator bool() const { return error.empty(); }
};
// One field, or a part of one ("levels[2].timeLimit"); an unknown name or an index out of range
// is an error.
FieldJson fieldToJson(const Component& component, std::string_view field);

}  // namespace th
