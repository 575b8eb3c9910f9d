/*
 * Ties each built-in component type to the string it is looked up by, one registry call per type.
 * Nothing here runs by itself, so RegisterEngineComponents has to be called before a scene file
 * that uses these names is read.
 */
#include "engine/scene/EngineComponents.h"

#include "engine/render/Camera.h"
#include "engine/input/Collider2D.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/Pulse.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/ui/AspectRatioFitter.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

namespace Engine {

void RegisterEngineComponents() {
    // The string is what scene files refer to, apart from the C++ name: a class can be renamed
    // while its string stays, but changing the string breaks the scene files that use the old one.
    ComponentRegistry::Register<Camera>("Camera");
    ComponentRegistry::Register<ParticleSystem>("ParticleSystem");
    ComponentRegistry::Register<SpriteRenderer>("SpriteRenderer");
    ComponentRegistry::Register<Pulse>("Pulse");
    ComponentRegistry::Register<BoxCollider2D>("BoxCollider2D");
    ComponentRegistry::Register<CircleCollider2D>("CircleCollider2D");
    ComponentRegistry::Register<RectTransform>("RectTransform");
    ComponentRegistry::Register<Canvas>("Canvas");
    ComponentRegistry::Register<CanvasScaler>("CanvasScaler");
    ComponentRegistry::Register<CanvasGroup>("CanvasGroup");
    ComponentRegistry::Register<Image>("Image");
    ComponentRegistry::Register<Text>("Text");
    ComponentRegistry::Register<Button>("Button");
    ComponentRegistry::Register<EventSystem>("EventSystem");
    ComponentRegistry::Register<AspectRatioFitter>("AspectRatioFitter");
}

} // namespace Engine
