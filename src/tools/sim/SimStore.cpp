#include "tools/sim/SimStore.h"

#include "data/JsonDotNetModule.h"

namespace Tovik::Sim {

const IJsonService& SimStore::JsonService() const {
    // Stateless, so every player on every thread may share it.
    static const JsonDotNetModule json;
    return json;
}

} // namespace Tovik::Sim
