#pragma once
// Component classes by name, with their scene fields, so scene files can create them.
#include "engine/scene/CloneMap.h"
#include "engine/scene/Component.h"
#include "engine/scene/SceneFields.h"

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>

namespace Engine {

class ComponentRegistry {
public:
    // A public method published in the class's description, callable from scene data.
    struct Method {
        std::function<void(Component&)> call;           // void()
        std::function<void(Component&, bool)> callBool; // void(bool)
    };

    struct Entry {
        std::string name;
        std::function<bool(const Component&)> isInstance;
        std::map<std::string, Method, std::less<>> methods;
        std::function<std::shared_ptr<Component>()> create;
        // Reads the component's fields from a scene file's object (its "type" and "enabled" aside).
        std::function<void(Component&, const boost::json::object&, FieldContext&)> readFields;
        // Copies the described fields of `src` onto `dst` (both of this class) for a clone.
        std::function<void(Component& dst, const Component& src, const CloneMap&)> cloneFields;
    };

    template <typename T> static void Register(std::string name) {
        Entry entry;
        entry.name = name;
        entry.create = [] {
            return Component::Make<T>();
        };
        entry.isInstance = [](const Component& c) {
            return dynamic_cast<const T*>(&c) != nullptr;
        };
        entry.cloneFields = [](Component& dst, const Component& src, const CloneMap& map) {
            if constexpr (boost::describe::has_describe_members<T>::value) {
                using Members = boost::describe::describe_members<T, boost::describe::mod_any_access |
                                                                         boost::describe::mod_inherited>;
                auto& to = static_cast<T&>(dst);
                const auto& from = static_cast<const T&>(src);
                boost::mp11::mp_for_each<Members>(
                    [&](auto D) { CloneField(to.*D.pointer, from.*D.pointer, map); });
            }
        };
        if constexpr (boost::describe::has_describe_members<T>::value) {
            using Functions = boost::describe::describe_members<T, boost::describe::mod_public |
                                                                       boost::describe::mod_function |
                                                                       boost::describe::mod_inherited>;
            boost::mp11::mp_for_each<Functions>(
                [&](auto D) { AddMethod<T>(entry.methods, D.name, D.pointer); });
        }
        entry.readFields = [](Component& component, const boost::json::object& fields, FieldContext& ctx) {
            auto& self = static_cast<T&>(component);
            if constexpr (FieldKindOf<T> == FieldKind::Record) {
                ReadDescribed(self, boost::json::value(fields), ctx);
            } else if (!fields.empty()) {
                ctx.fieldPath = std::string(fields.begin()->key());
                ctx.Fail("unknown field");
            }
        };
        ByType()[std::type_index(typeid(T))] = name;
        Table()[name] = std::move(entry);
    }

    static const Entry* Find(std::string_view name);
    // The entry registered for exactly this run-time class; null when it was never registered.
    static const Entry* FindByType(const std::type_info& type);
    static bool Contains(std::string_view name) { return Find(name) != nullptr; }

    // A published method of a registered class by their names; null when either is unknown.
    static const Method* FindMethod(std::string_view typeName, std::string_view method);

private:
    template <typename T, typename C>
    static void AddMethod(std::map<std::string, Method, std::less<>>& methods, const char* name,
                          void (C::*fn)()) {
        methods[name].call = [fn](Component& c) {
            (static_cast<T&>(c).*fn)();
        };
    }
    template <typename T, typename C>
    static void AddMethod(std::map<std::string, Method, std::less<>>& methods, const char* name,
                          void (C::*fn)(bool)) {
        methods[name].callBool = [fn](Component& c, bool b) {
            (static_cast<T&>(c).*fn)(b);
        };
    }
    // Other shapes cannot be bound from scene data.
    template <typename T, typename P>
    static void AddMethod(std::map<std::string, Method, std::less<>>&, const char*, P) {}

    static std::map<std::string, Entry, std::less<>>& Table();
    static std::unordered_map<std::type_index, std::string>& ByType();
};

} // namespace Engine
