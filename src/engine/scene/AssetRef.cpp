/*
 * Loads a configuration asset's JSON from the assets folder and turns errors inside it into scene
 * errors. ReadJson relies on ctx.Fail throwing, as none of its checks returns after a failure.
 */
#include "engine/scene/AssetRef.h"

#include "engine/store/BuildSettings.h"

#include <fstream>
#include <sstream>

namespace Engine::AssetDetail {

boost::json::value ReadJson(const std::string& name, FieldContext& ctx) {
    const std::filesystem::path relative(name);
    if (name.empty() || relative.is_absolute()) {
        ctx.Fail("asset '" + name + "': expected a path inside the assets folder, such as config/name.json");
    }
    // Compares whole path parts without resolving them: "a/../b.json" is refused though it stays
    // inside, while "a..b.json" passes.
    for (const auto& part : relative) {
        if (part == "..") {
            ctx.Fail("asset '" + name + "': a path inside the assets folder may not hold \"..\"");
        }
    }
    const std::filesystem::path file = Assets::Root() / relative;
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        ctx.Fail("asset '" + name + "': cannot read " + file.string());
    }
    std::stringstream text;
    text << in.rdbuf();
    boost::system::error_code ec;
    boost::json::value tree = boost::json::parse(text.str(), ec);
    if (ec) {
        ctx.Fail("asset '" + name + "': not JSON (" + ec.message() + ")");
    }
    return tree;
}

// Puts the asset's name and field in front of the reason and hands the whole to the scene's
// context: a bad field x in a.json reads "asset 'a.json': field 'x': ...".
void AssetContext::Fail(const std::string& reason) const {
    std::string message = "asset '" + m_Name + "'";
    if (!fieldPath.empty()) {
        message += ": field '" + fieldPath + "'";
    }
    m_Scene.Fail(message + ": " + reason);
    // Fail never returns; the compiler cannot see that through the reference.
    throw SceneLoadError(message + ": " + reason);
}

void AssetContext::Defer(std::function<void()>) {
    Fail("an asset cannot refer to scene objects");
    throw SceneLoadError("an asset cannot refer to scene objects");
}

} // namespace Engine::AssetDetail
