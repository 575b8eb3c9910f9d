#pragma once
// An event list: listeners bound in scene data (a method of a component, by object path, class
// and method name, published in the class's description) and listeners added by code, called in
// the order they were added. Main thread only.
//
// Scene data: [{"target": "Canvas/Screens/Win", "method": "ScreenLevelWin.TestShow"},
//              {"target": "Canvas/Fx", "method": "ParticleSystem.Stop", "arg": true}]
// A method may take no argument or one bool: the event's own bool, or "arg" when it has none.
#include "engine/scene/CloneMap.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/core/Guarded.h"
#include "engine/core/Object.h"
#include "engine/scene/SceneFields.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Engine {

template <typename... Args> class SceneEvent {
    static_assert(sizeof...(Args) == 0 || (sizeof...(Args) == 1 && (std::is_same_v<Args, bool> && ...)),
                  "event lists carry no argument or one bool");

public:
    using Listener = std::function<void(Args...)>;

    // Returns an id for RemoveListener.
    int AddListener(Listener listener) {
        m_Listeners.push_back({m_NextId, std::move(listener), nullptr});
        return m_NextId++;
    }
    void RemoveListener(int id) {
        std::erase_if(m_Listeners, [id](const Entry& e) { return e.id == id; });
    }
    // Every listener, those bound in the scene data too.
    void RemoveAllListeners() { m_Listeners.clear(); }
    size_t ListenerCount() const { return m_Listeners.size(); }

    // Calls the listeners there were when it began; one that throws ends only itself.
    void Invoke(Args... args) {
        if (m_Listeners.empty()) {
            return;
        }
        const std::vector<Entry> listeners = m_Listeners;
        for (const Entry& e : listeners) {
            if (e.fn) {
                Guarded([&] { e.fn(args...); }, "unknown exception in an event listener");
            }
        }
    }

    // A clone's event list: the bindings of the scene data, their targets inside the cloned tree
    // moved to the copies; listeners added by code are not carried over.
    void CloneFrom(const SceneEvent& src, const CloneMap& map) {
        m_Listeners.clear();
        for (const Entry& e : src.m_Listeners) {
            if (e.binding) {
                auto binding = std::make_shared<Binding>(*e.binding);
                binding->target = map.Remap(e.binding->target);
                AddBinding(std::move(binding));
            }
        }
    }

    void ReadSceneValue(const boost::json::value& v, FieldContext& ctx) {
        if (!v.is_array()) {
            ctx.Fail("expected an array of bound methods, got " + std::string(JsonKindName(v)));
        }
        m_Listeners.clear();
        const std::string field = ctx.fieldPath;
        const auto& items = v.as_array();
        for (size_t i = 0; i < items.size(); ++i) {
            ctx.fieldPath = field + "[" + std::to_string(i) + "]";
            ReadBinding(items[i], ctx);
        }
        ctx.fieldPath = field;
    }

private:
    struct Binding;
    struct Entry {
        int id;
        Listener fn;
        std::shared_ptr<Binding> binding; // set for a listener bound in scene data
    };
    struct Binding {
        Ref<Component> target;
        const ComponentRegistry::Method* method = nullptr;
        std::optional<bool> arg;
        void Call(Args... args) const {
            Component* c = target.Get();
            if (!c || !method) {
                return;
            }
            if constexpr (sizeof...(Args) == 1) {
                if (method->callBool) {
                    method->callBool(*c, arg.value_or(args...));
                    return;
                }
            } else {
                if (method->callBool && arg) {
                    method->callBool(*c, *arg);
                    return;
                }
            }
            if (method->call) {
                method->call(*c);
            }
        }
    };

    void ReadBinding(const boost::json::value& v, FieldContext& ctx) {
        if (!v.is_object()) {
            ctx.Fail("expected {\"target\": path, \"method\": \"Class.Method\"}, got " +
                     std::string(JsonKindName(v)));
        }
        const auto& obj = v.as_object();
        for (const auto& member : obj) {
            if (member.key() != "target" && member.key() != "method" && member.key() != "arg") {
                ctx.Fail("unknown key '" + std::string(member.key()) + "' in a bound method");
            }
        }
        const auto* target = obj.if_contains("target");
        const auto* method = obj.if_contains("method");
        if (!target || !target->is_string() || !method || !method->is_string()) {
            ctx.Fail("a bound method needs \"target\" (an object path) and \"method\" (\"Class.Method\")");
        }
        auto binding = std::make_shared<Binding>();
        if (const auto* arg = obj.if_contains("arg")) {
            if (!arg->is_bool()) {
                ctx.Fail("\"arg\" must be a boolean");
            }
            binding->arg = arg->as_bool();
        }
        const std::string name(method->as_string());
        const size_t dot = name.rfind('.');
        if (dot == std::string::npos || dot == 0 || dot + 1 == name.size()) {
            ctx.Fail("method '" + name + "' is not \"Class.Method\"");
        }
        const std::string typeName = name.substr(0, dot);
        const std::string methodName = name.substr(dot + 1);
        const ComponentRegistry::Entry* entry = ComponentRegistry::Find(typeName);
        if (!entry) {
            ctx.Fail("unknown class '" + typeName + "'");
        }
        const ComponentRegistry::Method* found = ComponentRegistry::FindMethod(typeName, methodName);
        if (!found) {
            ctx.Fail("class '" + typeName + "' publishes no method '" + methodName +
                     "' taking nothing or one bool");
        }
        if constexpr (sizeof...(Args) == 0) {
            if (!found->call && !binding->arg) {
                ctx.Fail("method '" + name + "' takes a bool: give it with \"arg\"");
            }
        }
        binding->method = found;
        const std::string path(target->as_string());
        const std::string field = ctx.fieldPath;
        FieldContext* context = &ctx;
        ctx.Defer([binding, path, field, context, entry] {
            context->fieldPath = field;
            GameObject* go = context->Resolve(path);
            if (!go) {
                context->Fail("reference to missing object '" + path + "'");
            }
            for (const auto& c : go->Components()) {
                if (entry->isInstance(*c)) {
                    binding->target = Ref<Component>(c.get());
                    return;
                }
            }
            context->Fail("object '" + path + "' has no " + entry->name);
        });
        AddBinding(std::move(binding));
    }

    void AddBinding(std::shared_ptr<Binding> binding) {
        Binding* b = binding.get();
        m_Listeners.push_back({m_NextId++, [b](Args... args) { b->Call(args...); }, std::move(binding)});
    }

    std::vector<Entry> m_Listeners;
    int m_NextId = 1;
};

using BoolEvent = SceneEvent<bool>;

} // namespace Engine
