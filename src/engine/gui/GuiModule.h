#pragma once
// The engine's gui/ module in one include: the immediate GUI (Dear ImGui; target
// tovik::engine_gui).
#include "engine/gui/Gui.h"
#include "engine/gui/GuiRenderer.h"
