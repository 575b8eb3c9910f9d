#include "engine/gui/GuiState.h"

namespace Engine {

GuiState& CurrentGuiState() {
    return Context::Current().Extension<GuiState>();
}

} // namespace Engine
