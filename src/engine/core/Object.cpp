#include "engine/core/Object.h"

#include <atomic>

namespace Engine {
namespace {
std::atomic<int64_t> s_NextInstanceId{1};
}

Object::Object() : m_InstanceId(s_NextInstanceId++), m_Life(std::make_shared<char>(0)) {}

int64_t Object::NextInstanceID() {
    return s_NextInstanceId.load();
}

Object::~Object() {
    // Freed without being destroyed (an object the scenes never held): holders of plain
    // pointers must look again all the same.
    if (m_Life) {
        ++s_DestroyGeneration;
    }
}

} // namespace Engine
