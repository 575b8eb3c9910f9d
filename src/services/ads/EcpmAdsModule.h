#pragma once
// A default ad source and a waterfall of further sources (highest eCPM first) behind one
// source. Per placement, either everything goes to the default source, or (eCPM mode) loading
// walks the waterfall one source every 2.5 real seconds until one holds an ad, and showing
// picks the loaded source with the highest eCPM. Main thread only.
#include "engine/scene/Component.h"
#include "engine/core/Object.h"
#include "services/ads/IAdsService.h"

#include <map>
#include <memory>
#include <vector>

namespace Tovik {

class EcpmAdsModule final : public IAdsService {
public:
    static constexpr double LOAD_STEP_SECONDS = 2.5;

    // The sources are shared with whoever built them; the load routine runs on loadRunner.
    EcpmAdsModule(Engine::Component* loadRunner, std::shared_ptr<IAdsService> defaultAds,
                  std::vector<std::shared_ptr<IAdsService>> listEcpmAds);
    ~EcpmAdsModule() override;
    EcpmAdsModule(const EcpmAdsModule&) = delete;
    EcpmAdsModule& operator=(const EcpmAdsModule&) = delete;

    void SetUseEcpm(AdsEnum adsType, bool isUseEcpm) { m_IsUseEcpm[adsType] = isUseEcpm; }
    bool IsUseEcpm(AdsEnum adsType) const;

    std::string GetInfo(AdsEnum adsType) override { return m_DefaultAds->GetInfo(adsType); }
    bool IsAcceptGDPR() override { return m_DefaultAds->IsAcceptGDPR(); }
    // In eCPM mode the callback is dropped: the walk reports through IsLoaded only.
    void Load(AdsEnum adsType, AdsCallback loadCallback) override;
    void Show(AdsEnum adsType, AdsCallback showCallback) override;
    void SetOnClick(AdsEnum adsType, std::function<void()> clickCallback) override;
    bool IsLoaded(AdsEnum adsType) override;
    void Hide(AdsEnum adsType) override;
    double GetEcpm(AdsEnum adsType) override { return m_DefaultAds->GetEcpm(adsType); }
    float GetBannerHeight() override { return m_DefaultAds->GetBannerHeight(); }
    std::string ToString() const override { return "Tovik.EcpmAdsModule"; }

    void OnApplicationPause(bool) {}
    void OnApplicationQuit() {}

    bool IsLoadRunning() const { return static_cast<bool>(m_LoadRoutine); }

    using SourceList = std::vector<std::shared_ptr<IAdsService>>;
    // One step of the eCPM-mode load walk at waterfall position i, without the wait: pass over a
    // source without a unit, end because a better or earlier ad is already held, or load source i.
    // Pure over the sources' answers, so a simulation of the walk on its own clock takes the same steps.
    struct WalkStep {
        enum class Kind { Skip, DefaultBetter, LoadedBefore, Loaded, Load };
        Kind kind = Kind::Skip;
        double ecpm = 0; // the eCPM the step's log line names
    };
    static WalkStep StepWalk(AdsEnum adsType, IAdsService& defaultAds, const SourceList& list, size_t i);
    // The source an eCPM-mode show goes to: the loaded one with the highest eCPM, ties to the
    // earlier; the default source when nothing is loaded.
    static IAdsService& ChooseBest(AdsEnum adsType, IAdsService& defaultAds, const SourceList& list);

private:
    Engine::Routine LoadRoutine(AdsEnum adsType, int serial);
    void EndLoadRoutine(int serial);

    std::vector<std::shared_ptr<IAdsService>> m_ListEcpmAds;
    std::shared_ptr<IAdsService> m_DefaultAds;
    Engine::Ref<Engine::Component> m_LoadRunner;
    Engine::RoutineId m_LoadRoutine;
    std::map<AdsEnum, bool> m_IsUseEcpm;
    // Tells the running walk from one that was replaced, also when it ends inside its own start.
    int m_LoadSerial = 0;
    int m_LiveSerial = 0;
};

} // namespace Tovik
