#include "kit/FrameworkRegistry.h"

#include "data/DataController.h"
#include "debug/CheatCode.h"
#include "debug/CheatCodeController.h"
#include "debug/TestController.h"
#include "debug/FpsDisplay.h"
#include "debug/LogViewer.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/core/Context.h"
#include "engine/scene/EngineComponents.h"
#include "framework/BaseBehaviour.h"
#include "framework/CameraHelper.h"
#include "framework/CommonButton.h"
#include "framework/Controllers.h"
#include "framework/EventController.h"
#include "framework/ModuleController.h"
#include "framework/Pool.h"
#include "framework/StaticObjectsContainer.h"
#include "framework/Templates.h"
#include "game/GameController.h"
#include "game/GamePlayGroup.h"
#include "video/Knob.h"
#include "video/MyVideoPlayer.h"
#include "video/TouchRotate.h"
#include "video/VideoLevelController.h"
#include "services/SaveLog.h"
#include "services/ServiceFaults.h"
#include "services/ServicesController.h"
#include "services/abtest/ABTestController.h"
#include "services/ads/AdStandIn.h"
#include "services/ads/AdsController.h"
#include "services/ads/BannerAds.h"
#include "services/ads/BannerAdsUI.h"
#include "services/consent/ConsentController.h"
#include "services/notifications/NotificationBehaviour.h"
#include "services/notifications/NotificationController.h"
#include "ui/BasePopup.h"
#include "ui/ConfettiGroup.h"
#include "ui/EffectUI.h"
#include "ui/ScreenInGame.h"
#include "ui/ScreenLevelLose.h"
#include "ui/ScreenLevelWin.h"
#include "ui/ScreenUI.h"
#include "video/ScreensPreviewController.h"
#include "ui/UIController.h"
#include "ui/UIGroup.h"

namespace Tovik {

void RegisterFrameworkComponents() {
    // Every new engine context (a test host, the game's run) starts with cleared framework statics.
    static const int s_ResetHook = Engine::Context::AddResetHook(&ResetFrameworkStatics);
    (void)s_ResetHook;
    using Engine::ComponentRegistry;
    Engine::RegisterEngineComponents();
    ComponentRegistry::Register<EventController>("EventController");
    ComponentRegistry::Register<StaticObjectsContainer>("StaticObjectsContainer");
    ComponentRegistry::Register<ModuleController>("ModuleController");
    ComponentRegistry::Register<_EmptyController>("_EmptyController");
    ComponentRegistry::Register<_EmptyGroup>("_EmptyGroup");
    ComponentRegistry::Register<ServicesController>("ServicesController");
    ComponentRegistry::Register<DataController>("DataController");
    ComponentRegistry::Register<ABTestController>("ABTestController");
    ComponentRegistry::Register<BannerAds>("BannerAds");
    ComponentRegistry::Register<BannerAdsUI>("BannerAdsUI");
    ComponentRegistry::Register<AdStandIn>("AdStandIn");
    ComponentRegistry::Register<_TovikModules::CheatCode>("CheatCode");
    ComponentRegistry::Register<_TovikModules::LogViewer>("LogViewer");
    ComponentRegistry::Register<CheatCodeController>("CheatCodeController");
    ComponentRegistry::Register<TestController>("TestController");
    ComponentRegistry::Register<_TovikModules::FpsDisplay>("FpsDisplay");
    ComponentRegistry::Register<_TovikModules::NotificationBehaviour>("NotificationBehaviour");
    ComponentRegistry::Register<NotificationController>("NotificationController");
    ComponentRegistry::Register<CommonButton>("CommonButton");
    ComponentRegistry::Register<GamePlayGroup>("GamePlayGroup");
    ComponentRegistry::Register<GameController>("GameController");
    ComponentRegistry::Register<AdsController>("AdsController");
    ComponentRegistry::Register<TouchRotate>("TouchRotate");
    ComponentRegistry::Register<MyVideoPlayer>("MyVideoPlayer");
    ComponentRegistry::Register<Knob>("Knob");
    ComponentRegistry::Register<VideoLevelController>("VideoLevelController");
    ComponentRegistry::Register<EffectUI>("EffectUI");
    ComponentRegistry::Register<ScreenUI>("ScreenUI");
    ComponentRegistry::Register<BasePopup>("BasePopup");
    ComponentRegistry::Register<ScreenInGame>("ScreenInGame");
    ComponentRegistry::Register<ScreenLevelWin>("ScreenLevelWin");
    ComponentRegistry::Register<ScreenLevelLose>("ScreenLevelLose");
    ComponentRegistry::Register<UIGroup>("UIGroup");
    ComponentRegistry::Register<UIController>("UIController");
    ComponentRegistry::Register<ConfettiGroup>("ConfettiGroup");
    ComponentRegistry::Register<ScreensPreviewController>("ScreensPreviewController");
    ComponentRegistry::Register<ConsentController>("ConsentController");
    ComponentRegistry::Register<AppTrackingTransparencyExample>("AppTrackingTransparencyExample");
}

void ResetFrameworkStatics() {
    EventController::ResetStatics();
    ModuleController::ResetStatics();
    _TovikModules::CheatCode::ResetStatics();
    Controllers::Clear();
    Pool::ClearAll();
    BaseBehaviour::ClearFindCache();
    CameraHelper::SetMainCam(nullptr);
    SaveLog::Reset();
    ServiceFaults::Reset();
}

} // namespace Tovik
