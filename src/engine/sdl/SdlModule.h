#pragma once
// The engine's sdl/ module in one include: the SDL back end: window, offscreen renderer, the back-
// end choice and the game's run (target tovik::engine_sdl).
#include "engine/sdl/Backend.h"
#include "engine/sdl/GameRunner.h"
#include "engine/sdl/SdlGraphics.h"
#include "engine/sdl/SdlPlatform.h"
#include "engine/sdl/SdlRenderer.h"
