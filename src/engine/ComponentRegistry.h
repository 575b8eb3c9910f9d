#pragma once
// Component classes by name, with their scene fields, so scene files can create them.
#include "engine/Component.h"
#include "engine/SceneFields.h"

#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace Engine {

class ComponentRegistry {
public:
    struct Entry {
        std::string name;
        std::function<std::shared_ptr<Component>()> create;
        // Reads the component's fields from a scene file's object (its "type" and "enabled" aside).
        std::function<void(Component&, const boost::json::object&, FieldContext&)> readFields;
    };

    template <typename T> static void Register(std::string name) {
        Entry entry;
        entry.name = name;
        entry.create = [] {
            return std::make_shared<T>();
        };
        entry.readFields = [](Component& component, const boost::json::object& fields, FieldContext& ctx) {
            auto& self = static_cast<T&>(component);
            if constexpr (FieldKindOf<T> == FieldKind::Record) {
                ReadDescribed(self, boost::json::value(fields), ctx);
            } else if (!fields.empty()) {
                ctx.fieldPath = std::string(fields.begin()->key());
                ctx.Fail("unknown field");
            }
        };
        Table()[name] = std::move(entry);
    }

    static const Entry* Find(std::string_view name);
    static bool Contains(std::string_view name) { return Find(name) != nullptr; }

private:
    static std::map<std::string, Entry, std::less<>>& Table();
};

} // namespace Engine
