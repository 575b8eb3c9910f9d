/*
 * Routes each placement either straight to the default source or, in eCPM mode, across the default
 * and the waterfall together. Load starts a coroutine that asks StepWalk what to do at each
 * position, and Show asks ChooseBest; both read the sources' current answers instead of keeping a
 * copy. One walk runs at a time for the whole module, and its serial number tells it from the
 * walks it replaced.
 */
#include "services/ads/EcpmAdsModule.h"

#include "data/NumberText.h"
#include "services/ads/AdsStateData.h"

namespace Tovik {

namespace {
// Adds no spaces of its own, so callers put them in the text.
std::string Line(AdsEnum adsType, std::string_view text, double ecpm) {
    std::string line = AdsEnumName(adsType);
    line += text;
    line += NumberText::Format(ecpm);
    return line;
}
} // namespace

EcpmAdsModule::EcpmAdsModule(Engine::Component* loadRunner, std::shared_ptr<IAdsService> defaultAds,
                             std::vector<std::shared_ptr<IAdsService>> listEcpmAds)
    : m_ListEcpmAds(std::move(listEcpmAds)), m_DefaultAds(std::move(defaultAds)), m_LoadRunner(loadRunner) {}

EcpmAdsModule::~EcpmAdsModule() {
    // The routine refers to this module: it must not outlive it.
    if (m_LoadRoutine) {
        if (Engine::Component* runner = m_LoadRunner.Get()) {
            runner->StopCoroutine(m_LoadRoutine);
        }
    }
}

// A placement that was never set counts as off; find is used because operator[] would insert an
// entry.
bool EcpmAdsModule::IsUseEcpm(AdsEnum adsType) const {
    auto it = m_IsUseEcpm.find(adsType);
    return it != m_IsUseEcpm.end() && it->second;
}

void EcpmAdsModule::Load(AdsEnum adsType, AdsCallback loadCallback) {
    if (!IsUseEcpm(adsType)) {
        m_DefaultAds->Load(adsType, std::move(loadCallback));
        return;
    }
    Engine::Component* runner = m_LoadRunner.Get();
    // A new eCPM load ends the running walk even if that one was for another placement.
    if (m_LoadRoutine && runner) {
        runner->StopCoroutine(m_LoadRoutine);
    }
    m_LoadRoutine = {};
    m_LiveSerial = 0;
    // Without a runner nothing is loaded, and the state cleared above makes IsLoadRunning false.
    if (!runner) {
        return;
    }
    const int serial = ++m_LoadSerial;
    m_LiveSerial = serial;
    Engine::RoutineId id = runner->StartCoroutine(LoadRoutine(adsType, serial));
    // StartCoroutine may run the walk to its end before it returns, for instance when an ad is
    // already loaded. EndLoadRoutine has then set m_LiveSerial to 0, and storing the id would make
    // a finished walk look as if it were running.
    if (m_LiveSerial == serial) {
        m_LoadRoutine = id;
    }
}

// A walk that has been replaced carries an older serial and must not clear the state of its
// successor.
void EcpmAdsModule::EndLoadRoutine(int serial) {
    if (m_LiveSerial == serial) {
        m_LiveSerial = 0;
        m_LoadRoutine = {};
    }
}

EcpmAdsModule::WalkStep EcpmAdsModule::StepWalk(AdsEnum adsType, IAdsService& defaultAds, const SourceList& list,
                                                size_t i) {
    using Kind = WalkStep::Kind;
    IAdsService& source = *list[i];
    if (source.GetInfo(adsType).empty()) {
        return {Kind::Skip, 0};
    }
    // Strictly greater: at equal eCPM the walk goes on to the waterfall source.
    if (defaultAds.IsLoaded(adsType) && defaultAds.GetEcpm(adsType) > source.GetEcpm(adsType)) {
        return {Kind::DefaultBetter, defaultAds.GetEcpm(adsType)};
    }
    // Earlier sources are asked again at each position, because a load started there may have
    // finished during the wait.
    for (size_t j = 0; j < i; ++j) {
        IAdsService& before = *list[j];
        if (!before.GetInfo(adsType).empty() && before.IsLoaded(adsType)) {
            return {Kind::LoadedBefore, before.GetEcpm(adsType)};
        }
    }
    if (source.IsLoaded(adsType)) {
        return {Kind::Loaded, source.GetEcpm(adsType)};
    }
    return {Kind::Load, source.GetEcpm(adsType)};
}

// With three sources that never fill, loads start at about 0, 2.5 and 5 seconds and the walk ends
// at about 7.5, since the wait follows the last load too. It does not start over.
Engine::Routine EcpmAdsModule::LoadRoutine(AdsEnum adsType, int serial) {
    for (size_t i = 0; i < m_ListEcpmAds.size(); ++i) {
        const WalkStep step = StepWalk(adsType, *m_DefaultAds, m_ListEcpmAds, i);
        switch (step.kind) {
        case WalkStep::Kind::Skip:
            // Continues the for loop, not the switch, so a source without a unit costs no wait.
            continue;
        case WalkStep::Kind::DefaultBetter:
            AdsStateData::DebugLog(Line(adsType, " Already Loaded default ads better ecpm: ", step.ecpm));
            EndLoadRoutine(serial);
            co_return;
        case WalkStep::Kind::LoadedBefore:
        case WalkStep::Kind::Loaded:
            AdsStateData::DebugLog(Line(adsType, " Already Loaded ads ecpm: ", step.ecpm));
            EndLoadRoutine(serial);
            co_return;
        case WalkStep::Kind::Load:
            AdsStateData::DebugLog(Line(adsType, " Load ads ecpm:", step.ecpm));
            // No callback is needed: the next step learns the result through IsLoaded.
            m_ListEcpmAds[i]->Load(adsType, nullptr);
            co_await Engine::WaitRealtime{LOAD_STEP_SECONDS};
            break;
        }
    }
    EndLoadRoutine(serial);
}

// The first pass finds a loaded source to start from, because the second compares eCPM against the
// candidate without asking whether that one is loaded. With an unloaded default at 5 and loaded
// sources at 3 and 4, the candidate becomes 3, then 4; starting from the default, neither would
// beat 5.
IAdsService& EcpmAdsModule::ChooseBest(AdsEnum adsType, IAdsService& defaultAds, const SourceList& list) {
    IAdsService* candidate = &defaultAds;
    if (!defaultAds.IsLoaded(adsType)) {
        for (const auto& source : list) {
            if (source->IsLoaded(adsType)) {
                candidate = source.get();
                break;
            }
        }
    }
    for (const auto& source : list) {
        if (source->GetEcpm(adsType) > candidate->GetEcpm(adsType) && source->IsLoaded(adsType)) {
            candidate = source.get();
        }
    }
    return *candidate;
}

void EcpmAdsModule::Show(AdsEnum adsType, AdsCallback showCallback) {
    if (!IsUseEcpm(adsType)) {
        m_DefaultAds->Show(adsType, std::move(showCallback));
        return;
    }
    // If nothing is loaded this is the default source, which then reports the outcome itself.
    IAdsService& best = ChooseBest(adsType, *m_DefaultAds, m_ListEcpmAds);
    AdsStateData::DebugLog(Line(adsType, " Show Best Ecpm: ", best.GetEcpm(adsType)));
    best.Show(adsType, std::move(showCallback));
}

// Each source gets its own copy, since any of them may be the one shown; the default comes last so
// that the original can be moved into it.
void EcpmAdsModule::SetOnClick(AdsEnum adsType, std::function<void()> clickCallback) {
    if (IsUseEcpm(adsType)) {
        for (const auto& source : m_ListEcpmAds) {
            source->SetOnClick(adsType, clickCallback);
        }
    }
    m_DefaultAds->SetOnClick(adsType, std::move(clickCallback));
}

bool EcpmAdsModule::IsLoaded(AdsEnum adsType) {
    if (IsUseEcpm(adsType)) {
        for (const auto& source : m_ListEcpmAds) {
            if (source->IsLoaded(adsType)) {
                return true;
            }
        }
    }
    return m_DefaultAds->IsLoaded(adsType);
}

// Which source was shown is not remembered, so in eCPM mode all of them are told to hide.
void EcpmAdsModule::Hide(AdsEnum adsType) {
    if (IsUseEcpm(adsType)) {
        for (const auto& source : m_ListEcpmAds) {
            source->Hide(adsType);
        }
    }
    m_DefaultAds->Hide(adsType);
}

} // namespace Tovik
