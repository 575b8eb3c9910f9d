#pragma once
// What a deep clone made of what: each object and component of the original to its copy, so
// references inside the cloned tree point into the copy, and references outside it stay.
// Main thread only.
#include "engine/core/Object.h"

#include <boost/describe.hpp>
#include <boost/mp11.hpp>
#include <optional>
#include <type_traits>
#include <unordered_map>
#include <vector>

namespace Engine {

class CloneMap {
public:
    void Add(const Object& original, Object& copy) { m_Copies[&original] = &copy; }
    Object* CopyOf(const Object* original) const {
        auto it = m_Copies.find(original);
        return it == m_Copies.end() ? nullptr : it->second;
    }

    template <typename U> Ref<U> Remap(const Ref<U>& ref) const {
        U* target = ref.Get();
        if (!target) {
            return {};
        }
        const Object* owner = dynamic_cast<const Object*>(target);
        Object* copy = CopyOf(owner);
        if (!copy) {
            return ref; // outside the cloned tree
        }
        U* cast = dynamic_cast<U*>(copy);
        return cast ? Ref<U>(cast, copy) : Ref<U>();
    }

private:
    std::unordered_map<const Object*, Object*> m_Copies;
};

template <typename T> struct IsCloneRef : std::false_type {};
template <typename U> struct IsCloneRef<Ref<U>> : std::true_type {};
template <typename T> struct IsCloneVector : std::false_type {};
template <typename U, typename A> struct IsCloneVector<std::vector<U, A>> : std::true_type {};
template <typename T> struct IsCloneOptional : std::false_type {};
template <typename U> struct IsCloneOptional<std::optional<U>> : std::true_type {};

// Copies one field of a component onto its clone, remapping references into the cloned tree.
template <typename T> void CloneField(T& dst, const T& src, const CloneMap& map) {
    if constexpr (IsCloneRef<T>::value) {
        dst = map.Remap(src);
    } else if constexpr (requires { dst.CloneFrom(src, map); }) {
        dst.CloneFrom(src, map);
    } else if constexpr (IsCloneVector<T>::value) {
        dst.clear();
        dst.resize(src.size());
        for (size_t i = 0; i < src.size(); ++i) {
            CloneField(dst[i], src[i], map);
        }
    } else if constexpr (IsCloneOptional<T>::value) {
        if (src) {
            dst.emplace();
            CloneField(*dst, *src, map);
        } else {
            dst.reset();
        }
    } else if constexpr (boost::describe::has_describe_members<T>::value && !std::is_base_of_v<Object, T>) {
        using Members = boost::describe::describe_members<T, boost::describe::mod_any_access |
                                                                 boost::describe::mod_inherited>;
        boost::mp11::mp_for_each<Members>([&](auto D) { CloneField(dst.*D.pointer, src.*D.pointer, map); });
    } else if constexpr (std::is_copy_assignable_v<T>) {
        dst = src;
    }
}

} // namespace Engine
