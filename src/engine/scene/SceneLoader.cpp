/*
 * Turns JSON text into live objects in the world. Parsing and the checks on the root come first;
 * then activation is suspended, BuildObject walks the tree depth first, references put off through
 * LoadContext are resolved, and activation resumes, which wakes what was built. One LoadContext
 * lives as long as one load and carries the current object and field path, so that an error thrown
 * at any depth can name its place. LoadString builds a whole scene and LoadFragment a single tree
 * under an existing object; both undo partial work before letting an exception out.
 */
#include "engine/scene/SceneLoader.h"

#include "engine/scene/ComponentRegistry.h"
#include "engine/core/Context.h"
#include "engine/scene/World.h"

#include <fstream>
#include <sstream>

namespace Engine {
namespace {

class LoadContext : public FieldContext {
public:
    LoadContext(std::string origin, Scene& scene) : m_Origin(std::move(origin)), m_Scene(scene) {}
    void SetFragmentRoot(GameObject* root) { m_Root = root; }

    [[noreturn]] void Fail(const std::string& reason) const override {
        // Gives, for example, "a.json: object 'Canvas/Win': field 'tag': " followed by the reason.
        // An empty fieldPath leaves the field part out, for errors about the object itself.
        std::string message = m_Origin + ": object '" + objectPath + "'";
        if (!fieldPath.empty()) {
            message += ": field '" + fieldPath + "'";
        }
        throw SceneLoadError(message + ": " + reason);
    }
    void Defer(std::function<void()> resolve) override {
        // The object path is copied along, because BuildObject has moved on to other objects by
        // the time the resolver runs, and Fail would blame the wrong one.
        m_Deferred.push_back({std::move(resolve), objectPath});
    }
    GameObject* Resolve(std::string_view path) const override {
        // A fragment's paths start at its own root object ("Coin/Sprite").
        if (m_Root) {
            const std::string& name = m_Root->GetName();
            if (path == name) {
                return m_Root;
            }
            // With a root named "Coin", "Coin/Sprite" is looked up as "Sprite" below it.
            // "Coins/Sprite" is not, since a slash must follow the prefix; the size test keeps
            // that index in range. A path not found here still goes on to the scene.
            if (path.size() > name.size() && path.starts_with(name) && path[name.size()] == '/') {
                if (GameObject* go = m_Root->FindPath(path.substr(name.size() + 1))) {
                    return go;
                }
            }
        }
        if (GameObject* go = m_Scene.Find(path)) {
            return go;
        }
        return World::Get().FindObjectByPath(path);
    }
    void RunDeferred() {
        for (auto& [resolve, path] : m_Deferred) {
            objectPath = path;
            resolve();
        }
    }

    std::string objectPath;

private:
    std::string m_Origin;
    Scene& m_Scene;
    // Null throughout a scene load, and during a fragment's BuildObject too, so paths from the
    // fragment's root resolve only in the deferred step.
    GameObject* m_Root = nullptr;
    std::vector<std::pair<std::function<void()>, std::string>> m_Deferred;
};

// Each level of objects is an object inside a "children" array, and fields nest inside an object.
constexpr int MAX_VALUE_DEPTH = 32;
// An object at level n sits at JSON depth 2n + 1: 3 for a root, 257 at level 128, and 32 more for
// its values gives 289. An object at level 129 sits at 259, so the parser lets it through and
// BuildObject reports it with its path.
constexpr int MAX_JSON_DEPTH = 2 * SceneLoader::MAX_OBJECT_DEPTH + 1 + MAX_VALUE_DEPTH;

std::string TooDeep() {
    return "too deep: a scene nests at most " + std::to_string(SceneLoader::MAX_OBJECT_DEPTH) +
           " levels of objects, and values at most " + std::to_string(MAX_VALUE_DEPTH) + " levels inside one";
}

// An object's place in the scene file, read as a field of its type and set through the
// transform, so that the world's watchers see it.
bool ReadTransformField(Transform& transform, std::string_view key, const boost::json::value& value,
                        FieldContext& ctx) {
    if (key == "position" || key == "scale") {
        // Starts from the current place and goes back through the setter, which stays silent if
        // the value is the same.
        Vector3 v = key == "position" ? transform.localPosition() : transform.localScale();
        ReadField(v, value, ctx);
        key == "position" ? transform.SetLocalPosition(v) : transform.SetLocalScale(v);
        return true;
    }
    if (key == "rotation") {
        float degrees = transform.localRotationZ();
        ReadField(degrees, value, ctx);
        transform.SetLocalRotationZ(degrees);
        return true;
    }
    return false;
}

// Null means the key is absent; a JSON null gives a pointer to a null value. The pointer reaches
// into obj, so obj must outlive it unchanged.
const boost::json::value* Member(const boost::json::object& obj, std::string_view key) {
    auto it = obj.find(key);
    return it == obj.end() ? nullptr : &it->value();
}

// Builds one object, then its components, then its children by recursion. It relies on the caller
// having suspended activation: otherwise Attach could wake a component before its fields are read.
// Failures leave by exception and the half-built tree stays for the caller to remove.
void BuildObject(const boost::json::value& node, GameObject* parent, LoadContext& ctx, int depth) {
    if (!node.is_object()) {
        ctx.fieldPath.clear();
        ctx.Fail("expected an object, got " + std::string(JsonKindName(node)));
    }
    const auto& obj = node.as_object();
    std::string name = "GameObject";
    if (const auto* v = Member(obj, "name")) {
        if (!v->is_string()) {
            ctx.fieldPath = "name";
            ctx.Fail("expected a string, got " + std::string(JsonKindName(*v)));
        }
        name = std::string(v->as_string());
    }
    std::string parentPath = ctx.objectPath;
    // A child "Win" under "Canvas" becomes "Canvas/Win". Set before the depth check so that its
    // error names the object that went too deep.
    ctx.objectPath = parentPath.empty() ? name : parentPath + "/" + name;
    if (depth > SceneLoader::MAX_OBJECT_DEPTH) {
        ctx.fieldPath.clear();
        ctx.Fail(TooDeep());
    }
    GameObject& go = World::Get().CreateGameObject(name, parent);

    // Keys are applied in the order they are stored. The three skipped ones are handled outside
    // this loop; a key that nobody claims ends the load, so a misspelt field is reported instead
    // of ignored.
    for (const auto& [key, value] : obj) {
        ctx.fieldPath = std::string(key);
        if (key == "name" || key == "children" || key == "components") {
            continue;
        } else if (key == "tag") {
            std::string tag;
            ReadField(tag, value, ctx);
            go.SetTag(tag);
        } else if (key == "active") {
            bool active = true;
            ReadField(active, value, ctx);
            go.SetActive(active);
        } else if (ReadTransformField(go.transform(), key, value, ctx)) {
        } else {
            ctx.Fail("unknown object field");
        }
    }

    if (const auto* components = Member(obj, "components")) {
        if (!components->is_array()) {
            ctx.fieldPath = "components";
            ctx.Fail("expected an array, got " + std::string(JsonKindName(*components)));
        }
        size_t index = 0;
        for (const auto& cv : components->as_array()) {
            std::string slot = "components[" + std::to_string(index++) + "]";
            ctx.fieldPath = slot;
            if (!cv.is_object()) {
                ctx.Fail("expected an object, got " + std::string(JsonKindName(cv)));
            }
            const auto& cobj = cv.as_object();
            const auto* type = Member(cobj, "type");
            if (!type || !type->is_string()) {
                ctx.fieldPath = slot + ".type";
                ctx.Fail("a component needs a \"type\" string");
            }
            const auto* entry = ComponentRegistry::Find(type->as_string());
            if (!entry) {
                ctx.fieldPath = slot + ".type";
                ctx.Fail("unknown component class '" + std::string(type->as_string()) + "'");
            }
            auto component = entry->create();
            // Collects the component's own fields, without "type" and "enabled", which belong to
            // the loader and are not handed to readFields.
            boost::json::object fields;
            bool enabled = true;
            for (const auto& [key, value] : cobj) {
                if (key == "type") {
                    continue;
                }
                if (key == "enabled") {
                    ctx.fieldPath = slot + ".enabled";
                    ReadField(enabled, value, ctx);
                    continue;
                }
                fields[key] = value;
            }
            component->SetName(name);
            // Attached before its fields are read, so the component already has its object by
            // then. The object is still assembling, so Awake waits until the fields are filled.
            go.Attach(component);
            // Switched off before anything can wake it.
            if (!enabled) {
                component->SetEnabled(false);
            }
            // Drops the slot path, "components[0]" for the first, before the component's own
            // fields are read.
            ctx.fieldPath.clear();
            entry->readFields(*component, fields, ctx);
        }
    }

    if (const auto* children = Member(obj, "children")) {
        if (!children->is_array()) {
            ctx.fieldPath = "children";
            ctx.Fail("expected an array, got " + std::string(JsonKindName(*children)));
        }
        for (const auto& child : children->as_array()) {
            BuildObject(child, &go, ctx, depth + 1);
        }
    }
    // The next sibling builds its path from the parent's again.
    ctx.objectPath = parentPath;
}

} // namespace

Scene& SceneLoader::LoadFile(const std::filesystem::path& file, int buildIndex) {
    std::error_code ec;
    // A folder opens for reading here and would read as an empty, invalid file.
    if (std::filesystem::is_directory(file, ec)) {
        throw SceneLoadError(file.string() + ": is a folder, not a scene file");
    }
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        throw SceneLoadError(file.string() + ": cannot open the scene file");
    }
    std::stringstream text;
    // An empty file puts the stream in a failed state, but str() still returns an empty string,
    // which the parser then rejects as invalid.
    text << in.rdbuf();
    // The stem becomes the scene's name: "levels/Win.json" loads as "Win".
    return LoadString(text.str(), file.stem().string(), file.string(), buildIndex);
}

Scene& SceneLoader::LoadString(std::string_view json, std::string_view sceneName, std::string_view origin,
                               int buildIndex) {
    TOVIK_ASSERT_MAIN_THREAD("Loading a scene");
    constexpr std::string_view BOM = "\xEF\xBB\xBF";
    if (json.starts_with(BOM)) {
        json.remove_prefix(BOM.size());
    }
    boost::system::error_code ec;
    boost::json::parse_options options;
    options.max_depth = MAX_JSON_DEPTH;
    // Parsed and checked before the world is touched, so these early errors need no undoing.
    boost::json::value root = boost::json::parse(json, ec, {}, options);
    if (ec == boost::json::error::too_deep) {
        throw SceneLoadError(std::string(origin) + ": " + TooDeep());
    }
    if (ec) {
        throw SceneLoadError(std::string(origin) + ": not valid JSON: " + ec.message());
    }
    if (!root.is_object()) {
        throw SceneLoadError(std::string(origin) + ": a scene file holds a JSON object");
    }
    World& world = World::Get();
    // The new scene goes to the back of the world's list and is thereby the active one, which is
    // where objects built without a parent land.
    Scene& scene = world.AddScene(std::string(sceneName), std::string(origin), buildIndex);
    LoadContext ctx(std::string(origin), scene);
    // From here on each way out must call ResumeActivation once, or later objects would never
    // wake.
    world.SuspendActivation();
    try {
        const auto& obj = root.as_object();
        for (const auto& [key, value] : obj) {
            // "name" is accepted but not read; the scene is called sceneName.
            if (key != "objects" && key != "name") {
                throw SceneLoadError(std::string(origin) + ": unknown scene field '" + std::string(key) +
                                     "'");
            }
        }
        if (const auto* objects = Member(obj, "objects")) {
            if (!objects->is_array()) {
                throw SceneLoadError(std::string(origin) + ": \"objects\" must be an array");
            }
            for (const auto& node : objects->as_array()) {
                BuildObject(node, nullptr, ctx, 1);
            }
        }
        // Runs once all objects exist, so a reference may point to an object further down the
        // file, and before activation resumes, so Awake finds its references set.
        ctx.RunDeferred();
    } catch (...) {
        // Removed while activation is still suspended, so that no object of the failed scene is
        // woken by the resume.
        world.RemoveScene(scene);
        world.ResumeActivation();
        throw;
    }
    world.ResumeActivation();
    return scene;
}

GameObject& SceneLoader::LoadFragment(std::string_view json, std::string_view origin, GameObject& parent) {
    TOVIK_ASSERT_MAIN_THREAD("Loading a scene fragment");
    constexpr std::string_view BOM = "\xEF\xBB\xBF";
    if (json.starts_with(BOM)) {
        json.remove_prefix(BOM.size());
    }
    boost::system::error_code ec;
    boost::json::parse_options options;
    options.max_depth = MAX_JSON_DEPTH;
    boost::json::value root = boost::json::parse(json, ec, {}, options);
    if (ec) {
        throw SceneLoadError(std::string(origin) + ": not valid JSON: " + ec.message());
    }
    const auto* objects = root.is_object() ? Member(root.as_object(), "objects") : nullptr;
    // Exactly one root, because the undo and the returned reference both rely on a single new
    // child of parent.
    if (!objects || !objects->is_array() || objects->as_array().size() != 1) {
        throw SceneLoadError(std::string(origin) + ": a fragment holds {\"objects\": [one root object]}");
    }
    World& world = World::Get();
    Scene* scene = parent.GetScene();
    if (!scene) {
        throw SceneLoadError(std::string(origin) + ": the object to build it under is in no scene");
    }
    LoadContext ctx(std::string(origin), *scene);
    // New children are appended, so with three children before, the fragment's root is child 3.
    const size_t before = parent.ChildCount();
    world.SuspendActivation();
    try {
        // Depth counts from the fragment's root, however deep parent itself lies.
        BuildObject(objects->as_array()[0], &parent, ctx, 1);
        ctx.SetFragmentRoot(parent.GetChild(before));
        ctx.RunDeferred();
    } catch (...) {
        // BuildObject can fail before it creates the root, for instance when the element is not an
        // object; then there is nothing to remove.
        if (parent.ChildCount() > before) {
            world.DestroyImmediate(parent.GetChild(before));
        }
        world.ResumeActivation();
        throw;
    }
    world.ResumeActivation();
    return *parent.GetChild(before);
}

} // namespace Engine
