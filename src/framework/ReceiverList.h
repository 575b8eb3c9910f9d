#pragma once
// A fixed list of receivers walked on every forward. Each entry is a weak handle; the walk uses
// plain pointers refreshed from the handles only after something was destroyed, so a delivery
// costs what a hand-written loop costs and never touches a destroyed receiver.
#include "engine/core/Object.h"

#include <vector>

namespace Tovik {

template <typename I> class ReceiverList {
public:
    void Add(I* receiver, const Engine::Object* owner) {
        m_Refs.emplace_back(receiver, owner);
        m_Fast.push_back(receiver);
    }
    void Clear() {
        m_Refs.clear();
        m_Fast.clear();
    }
    size_t Size() const { return m_Fast.size(); }

    // Calls f(receiver) for each live receiver whose IsActive() answers true now.
    template <typename F> void ForEachActive(F&& f) {
        // Never resized once built, so the bounds hold across nested deliveries.
        I* const* data = m_Fast.data();
        const size_t count = m_Fast.size();
        for (size_t i = 0; i < count; ++i) {
            if (m_Generation != Engine::Object::DestroyGeneration()) {
                Refresh();
            }
            I* receiver = data[i];
            if (receiver && receiver->IsActive()) {
                f(receiver);
            }
        }
    }

private:
    void Refresh() {
        for (size_t i = 0; i < m_Refs.size(); ++i) {
            m_Fast[i] = m_Refs[i].Get();
        }
        m_Generation = Engine::Object::DestroyGeneration();
    }

    std::vector<Engine::Ref<I>> m_Refs;
    std::vector<I*> m_Fast;
    uint64_t m_Generation = Engine::Object::DestroyGeneration();
};

} // namespace Tovik
