#pragma once
// The engine's render/ module in one include: the renderer interface, graphics, camera, sprites,
// particles.
#include "engine/render/Camera.h"
#include "engine/render/Graphics.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/Renderer.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/render/SpriteSystem.h"
#include "engine/render/TextAnchor.h"
#include "engine/render/WorldDrawable.h"
