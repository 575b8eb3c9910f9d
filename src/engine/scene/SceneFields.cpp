/*
 * Joins the field path where a read began with the path walked since, for error messages.
 */
#include "engine/scene/SceneFields.h"

namespace Engine::SceneFieldsDetail {

std::string JoinFieldPath(const std::string& base, const FieldPath& path) {
    std::string tail = path.Text();
    if (base.empty() || tail.empty()) {
        return base.empty() ? tail : base;
    }
    // "items" and "[2]" give "items[2]"; "pos" and "x" give "pos.x".
    return tail.front() == '[' ? base + tail : base + "." + tail;
}

} // namespace Engine::SceneFieldsDetail
