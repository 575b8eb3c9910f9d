/*
 * Connects the services folder to the rest of the framework. Registration installs a reset hook,
 * gives the event and data controllers a way to reach the services hub, adds a finder for the
 * notification module, and registers the component classes by name. The hub is looked up when a
 * callback runs, not at registration, so the callbacks can be installed before any hub exists.
 */
#include "services/ServicesComponents.h"

#include "engine/core/Context.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/GameObject.h"
#include "data/DataController.h"
#include "framework/Controllers.h"
#include "framework/EventController.h"
#include "framework/ModuleController.h"
#include "services/SaveLog.h"
#include "services/ServiceFaults.h"
#include "services/ServicesController.h"
#include "services/abtest/ABTestController.h"
#include "services/ads/AdsController.h"
#include "services/ads/BannerAds.h"
#include "services/ads/BannerAdsUI.h"
#include "services/consent/ConsentController.h"
#include "services/notifications/NotificationBehaviour.h"
#include "services/notifications/NotificationController.h"

namespace Tovik {

void RegisterServicesComponents() {
    // A function-local static is initialised once, so repeated registration adds the hook a single
    // time.
    static const int s_ResetHook = Engine::Context::AddResetHook(&ResetServicesStatics);
    (void)s_ResetHook;
    // Answers null while there is no hub, so the receiver must cope with a missing configuration.
    EventController::SetServicesConfigSource([]() -> const ServicesConfig* {
        Engine::Ref<ServicesController> hub = Controllers::Get<ServicesController>();
        return hub ? hub->config.Get() : nullptr;
    });
    // Asks for the hub on each call and keeps no pointer, so a replaced hub is picked up and a
    // destroyed one is not held. Without a hub the answer is null.
    DataController::SetSecureStoreSource([]() -> IDataService* {
        Engine::Ref<ServicesController> hub = Controllers::Get<ServicesController>();
        return hub ? hub->DataSecure() : nullptr;
    });
    ModuleController::AddModuleFinder([](ModuleController& holder) {
        // The search starts at the module holder's own object, so the behaviour has to sit on it
        // or below it in the scene.
        ModuleController::SetNotificationBehaviour(Engine::Ref<_TovikModules::NotificationBehaviour>(
            holder.gameObject().GetComponentInChildren<_TovikModules::NotificationBehaviour>(true)));
    });
    using Engine::ComponentRegistry;
    // The texts are the names scene files use, so changing one breaks the scenes that mention it,
    // even if the class keeps its name.
    ComponentRegistry::Register<ServicesController>("ServicesController");
    ComponentRegistry::Register<ABTestController>("ABTestController");
    ComponentRegistry::Register<BannerAds>("BannerAds");
    ComponentRegistry::Register<BannerAdsUI>("BannerAdsUI");
    ComponentRegistry::Register<_TovikModules::NotificationBehaviour>("NotificationBehaviour");
    ComponentRegistry::Register<NotificationController>("NotificationController");
    ComponentRegistry::Register<AdsController>("AdsController");
    ComponentRegistry::Register<ConsentController>("ConsentController");
    ComponentRegistry::Register<AppTrackingTransparencyExample>("AppTrackingTransparencyExample");
}

void ResetServicesStatics() {
    // This also removes the log handler, so the logger's messages are collected again only after
    // another SaveLog::InstallHandler call.
    SaveLog::Reset();
    ServiceFaults::Reset();
}

} // namespace Tovik
