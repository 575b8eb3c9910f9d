#pragma once
// Per-object records keyed by object id, with removed records recycled through a pool and the
// id list cached until the next change.
#include "framework/ComponentPool.h"
#include "framework/IComponentMap.h"

#include <memory>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

namespace Tovik {

template <typename TComponent> class ComponentMap : public IComponentMap {
public:
    // The returned record stays owned by the map.
    TComponent& AddNew(int objID) {
        if (m_Map.contains(objID)) {
            throw std::invalid_argument("An item with the same key has already been added. Key: " +
                                        std::to_string(objID));
        }
        auto record = m_Pool.Get();
        TComponent& ref = *record;
        m_Map.emplace(objID, std::move(record));
        MarkChanged();
        return ref;
    }

    void Add(int objID, std::unique_ptr<TComponent> component) {
        if (m_Map.contains(objID)) {
            throw std::invalid_argument("An item with the same key has already been added. Key: " +
                                        std::to_string(objID));
        }
        m_Map.emplace(objID, std::move(component));
        MarkChanged();
    }

    TComponent& Get(int objID) {
        auto it = m_Map.find(objID);
        if (it == m_Map.end()) {
            throw std::out_of_range("The given key '" + std::to_string(objID) +
                                    "' was not present in the map.");
        }
        return *it->second;
    }

    bool IsContain(int objID) const override { return m_Map.contains(objID); }

    void Remove(int objID) override {
        auto it = m_Map.find(objID);
        if (it == m_Map.end()) {
            return;
        }
        m_Pool.Free(std::move(it->second));
        m_Map.erase(it);
        MarkChanged();
    }

    void RemoveAll() override {
        for (int id : GetListObjID()) {
            m_Pool.Free(std::move(m_Map[id]));
        }
        m_Map.clear();
        MarkChanged();
    }

    std::shared_ptr<const std::vector<int>> GetArrayObjID() override {
        if (m_IsArrayChanged) {
            m_ArrayObjID = std::make_shared<std::vector<int>>();
            m_ArrayObjID->reserve(m_Map.size());
            for (const auto& [id, record] : m_Map) {
                m_ArrayObjID->push_back(id);
            }
            m_IsArrayChanged = false;
        }
        return m_ArrayObjID;
    }

    // One list for the map's life, refilled in place after a change.
    const std::vector<int>& GetListObjID() {
        if (m_IsListChanged) {
            m_ListObjID.clear();
            for (const auto& [id, record] : m_Map) {
                m_ListObjID.push_back(id);
            }
            m_IsListChanged = false;
        }
        return m_ListObjID;
    }

    size_t Count() const { return m_Map.size(); }
    const ComponentPool<TComponent>& GetPool() const { return m_Pool; }

private:
    void MarkChanged() {
        m_IsArrayChanged = true;
        m_IsListChanged = true;
    }

    std::unordered_map<int, std::unique_ptr<TComponent>> m_Map;
    // A fresh array per rebuild, so an array read before a change is never altered under its reader.
    std::shared_ptr<std::vector<int>> m_ArrayObjID = std::make_shared<std::vector<int>>();
    std::vector<int> m_ListObjID;
    bool m_IsArrayChanged = true;
    bool m_IsListChanged = true;
    ComponentPool<TComponent> m_Pool;
};

} // namespace Tovik
