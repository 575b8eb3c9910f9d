/*
 * Acts only in the editor: flags the asset first, so the save handler sees it dirty.
 */
#include "framework/BaseConfig.h"

#include "engine/core/Application.h"

namespace Tovik {

void BaseConfig::SetDirtyAndSave() {
    if (!Engine::Application::IsEditor()) {
        return;
    }
    m_IsDirty = true;
    if (m_SaveHandler) {
        m_SaveHandler(*this);
    }
}

} // namespace Tovik
