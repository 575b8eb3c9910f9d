#pragma once
// One ad source of a simulated player, for one placement: a load reports after the model's
// load time and fills by the source's chance; a show takes the held ad. It answers the eCPM
// module's questions (unit, loaded, eCPM) as a network source would. Not thread-safe.
#include "services/ads/IAdsService.h"
#include "tools/sim/SimModel.h"

namespace Tovik::Sim {

class SimRandom;

class SimAdSource final : public IAdsService {
public:
    // now: the player's clock, in whole seconds since the launch.
    SimAdSource(AdsEnum placement, const AdSourceModel& model, int64_t loadSeconds, const int64_t& now,
                SimRandom& random)
        : m_Placement(placement), m_Model(model), m_Micros(model.MicrosPerImpression()), m_LoadSeconds(loadSeconds),
          m_Now(now), m_Random(random) {}

    // A fresh launch: the network's cache is gone.
    void Reset() {
        m_Loaded = false;
        m_Loading = false;
    }
    // Delivers a load outcome due at this second.
    void Deliver(int64_t now);
    // Takes the held ad; false when none is held (the show fails).
    bool TakeAd();
    int64_t MicrosPerImpression() const { return m_Micros; }

    std::string GetInfo(AdsEnum adsType) override { return adsType == m_Placement ? m_Model.name : std::string(); }
    bool IsAcceptGDPR() override { return true; }
    void Load(AdsEnum adsType, AdsCallback loadCallback) override;
    void Show(AdsEnum, AdsCallback) override {}
    void SetOnClick(AdsEnum, std::function<void()>) override {}
    bool IsLoaded(AdsEnum adsType) override { return adsType == m_Placement && m_Loaded; }
    void Hide(AdsEnum) override {}
    double GetEcpm(AdsEnum adsType) override { return adsType == m_Placement ? m_Model.ecpm : 0.0; }
    float GetBannerHeight() override { return 0; }
    std::string ToString() const override { return "Tovik.Sim.SimAdSource"; }

private:
    AdsEnum m_Placement;
    const AdSourceModel& m_Model;
    int64_t m_Micros;
    int64_t m_LoadSeconds;
    const int64_t& m_Now;
    SimRandom& m_Random;
    bool m_Loaded = false;
    bool m_Loading = false;
    int64_t m_LoadDoneAt = 0;
};

} // namespace Tovik::Sim
