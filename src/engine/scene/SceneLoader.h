#pragma once
// Builds a scene from a JSON scene file:
//   {"objects": [{"name": "...", "tag": "...", "active": true, "position": [x, y, z],
//                 "scale": [x, y, z], "components": [{"type": "ClassName", "enabled": true,
//                 "<field>": value, ...}], "children": [...]}]}
// Object references are paths from the scene root ("Canvas/Screens/Win"). Nothing of a scene
// that fails to load stays behind; the error names the file, the object path and the field.
// A leading UTF-8 byte order mark is skipped. Main thread only.
#include "engine/scene/Scene.h"

#include <filesystem>
#include <string>
#include <string_view>

namespace Engine {

class SceneLoader {
public:
    // Levels of objects a scene may nest (a root and its descendants); deep UI trees fit.
    static constexpr int MAX_OBJECT_DEPTH = 128;

    static Scene& LoadFile(const std::filesystem::path& file, int buildIndex = -1);
    // `origin` names the text in messages, as a file name would.
    static Scene& LoadString(std::string_view json, std::string_view sceneName,
                             std::string_view origin = "<string>", int buildIndex = -1);
    // A fragment ({"objects": [one root object]}) built under `parent`; its references are paths
    // from its root object ("Coin/Sprite"), or from the scene. Nothing stays behind on a failure.
    static GameObject& LoadFragment(std::string_view json, std::string_view origin, GameObject& parent);
};

} // namespace Engine
