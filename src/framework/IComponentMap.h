#pragma once
#include <memory>
#include <vector>

namespace Tovik {

class IComponentMap {
public:
    virtual ~IComponentMap() = default;
    // The same array until the map changes; a holder keeps an older one alive.
    virtual std::shared_ptr<const std::vector<int>> GetArrayObjID() = 0;
    virtual bool IsContain(int objID) const = 0;
    virtual void Remove(int objID) = 0;
    virtual void RemoveAll() = 0;
};

} // namespace Tovik
