/*
 * Declares the font setting's rule during static initialisation and fetches the current context's
 * GUI state.
 */
#include "engine/gui/GuiState.h"

namespace Engine {
namespace {

const bool s_Rules = BuildSettings::Declare("gui.font_file", SettingRule::File(MAX_FONT_BYTES));

} // namespace

GuiState& CurrentGuiState() {
    return Context::Current().Extension<GuiState>();
}

} // namespace Engine
