/*
 * Registers the component types the title's scenes use, starting with the shared framework and
 * engine video sets and ending with its own.
 */
#include "titles/video/VideoTitle.h"

#include "engine/scene/ComponentRegistry.h"
#include "engine/video/VideoComponents.h"
#include "kit/FrameworkRegistry.h"
#include "titles/video/Knob.h"
#include "titles/video/MyVideoPlayer.h"
#include "titles/video/ScreensPreviewController.h"
#include "titles/video/TouchRotate.h"

namespace Tovik {

void RegisterVideoTitleComponents() {
    RegisterFrameworkComponents();
    Engine::RegisterVideoComponents();
    using Engine::ComponentRegistry;
    // The string is the name scenes refer to the type by, so it has to stay the same even if the
    // class is renamed.
    ComponentRegistry::Register<TouchRotate>("TouchRotate");
    ComponentRegistry::Register<MyVideoPlayer>("MyVideoPlayer");
    ComponentRegistry::Register<Knob>("Knob");
    ComponentRegistry::Register<ScreensPreviewController>("ScreensPreviewController");
}

} // namespace Tovik
