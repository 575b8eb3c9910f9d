/*
 * Derives two lists from the configuration on demand: the ad waterfall and the remote configs.
 * Both functions change the object's own vectors and return references to them, so a caller's
 * edits stay in the configuration.
 */
#include "services/ServicesConfig.h"

#include <algorithm>
#include <utility>

std::vector<Tovik::EcpmAdConfig>& ServicesConfig::GetEcpmAdsWaterfall() {
    if (m_IsWaterfallEcpmAds) {
        if (!EcpmAds.empty()) {
            return EcpmAds;
        }
    } else if (!EcpmAdsWaterfall.empty()) {
        return EcpmAdsWaterfall;
    }
    m_IsWaterfallEcpmAds = true;
    // Pairwise exchange: each later record with a higher eCPM swaps in; ties stay.
    for (size_t i = 0; i + 1 < EcpmAds.size(); ++i) {
        for (size_t j = i + 1; j < EcpmAds.size(); ++j) {
            // Values of 1, 3, 2 become 3, 1, 2 in the first round and 3, 2, 1 in the second.
            if (EcpmAds[i].Ecpm < EcpmAds[j].Ecpm) {
                std::swap(EcpmAds[i], EcpmAds[j]);
            }
        }
    }
    return EcpmAds;
}

std::vector<Tovik::RemoteConfigData>& ServicesConfig::GetRemoteConfigs() {
    if (!remoteConfigs) {
        remoteConfigs.emplace();
    }
    if (remoteCustomEventFirebase) {
        const auto& wanted = *remoteCustomEventFirebase;
        // Without this test each call would append the record again.
        bool present = std::any_of(remoteConfigs->begin(), remoteConfigs->end(), [&](const auto& r) {
            return r.keyName == wanted.keyName && r.remoteKeyAndroid == wanted.remoteKeyAndroid &&
                   r.remoteKeyIOS == wanted.remoteKeyIOS && r.testValue == wanted.testValue;
        });
        if (!present) {
            remoteConfigs->push_back(wanted);
        }
    }
    return *remoteConfigs;
}
