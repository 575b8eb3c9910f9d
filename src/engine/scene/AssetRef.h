#pragma once
// A configuration asset named by a scene field: the field holds the asset's path under the
// assets folder ("config/services.json", or null for none), and the scene loader reads the
// asset's JSON into a fresh T with the same checks as the scene's own fields. A failure names
// the scene file, the object, the field and then the asset and the field inside it.
// Main thread only.
#include "engine/scene/SceneFields.h"

#include <filesystem>
#include <memory>
#include <string>

namespace Engine {

namespace AssetDetail {
// The asset's tree; fails through ctx when the name is not a relative path inside the assets
// folder, or the file is missing or not JSON.
boost::json::value ReadJson(const std::string& name, FieldContext& ctx);

// Reports errors inside the asset through the scene's context, with the asset's own field path.
class AssetContext : public FieldContext {
public:
    AssetContext(std::string name, FieldContext& scene) : m_Name(std::move(name)), m_Scene(scene) {}
    [[noreturn]] void Fail(const std::string& reason) const override;
    [[noreturn]] void Defer(std::function<void()>) override;
    GameObject* Resolve(std::string_view) const override { return nullptr; }

private:
    std::string m_Name;
    FieldContext& m_Scene;
};
} // namespace AssetDetail

template <typename T> class AssetRef {
public:
    AssetRef() = default;
    explicit AssetRef(std::shared_ptr<T> asset, std::string name = {})
        : m_Asset(std::move(asset)), m_Name(std::move(name)) {}

    T* Get() const { return m_Asset.get(); }
    T* operator->() const { return m_Asset.get(); }
    T& operator*() const { return *m_Asset; }
    explicit operator bool() const { return m_Asset != nullptr; }
    const std::shared_ptr<T>& Shared() const { return m_Asset; }
    // The path it was read from; empty for an asset made in code.
    const std::string& Name() const { return m_Name; }

    // The scene loader's hook for this field kind.
    void ReadSceneValue(const boost::json::value& v, FieldContext& ctx) {
        if (v.is_null()) {
            *this = AssetRef();
            return;
        }
        if (!v.is_string()) {
            ctx.Fail("expected an asset path, got " + std::string(JsonKindName(v)));
        }
        std::string name(v.as_string());
        boost::json::value tree = AssetDetail::ReadJson(name, ctx);
        auto asset = std::make_shared<T>();
        AssetDetail::AssetContext inner(name, ctx);
        ReadDescribed(*asset, tree, inner);
        *this = AssetRef(std::move(asset), std::move(name));
    }

private:
    std::shared_ptr<T> m_Asset;
    std::string m_Name;
};

} // namespace Engine
