#pragma once
// Spare records for reuse. Records are not reset: a reused one keeps its old values.
#include <memory>
#include <vector>

namespace Tovik {

template <typename TComponent> class ComponentPool {
public:
    std::unique_ptr<TComponent> Get() {
        if (m_Pool.empty()) {
            return std::make_unique<TComponent>();
        }
        auto record = std::move(m_Pool.back());
        m_Pool.pop_back();
        return record;
    }
    void Free(std::unique_ptr<TComponent> component) {
        if (component) {
            m_Pool.push_back(std::move(component));
        }
    }
    size_t SpareCount() const { return m_Pool.size(); }

private:
    std::vector<std::unique_ptr<TComponent>> m_Pool;
};

} // namespace Tovik
