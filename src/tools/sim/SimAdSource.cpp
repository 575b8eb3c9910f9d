#include "tools/sim/SimAdSource.h"

#include "tools/sim/SimRandom.h"

namespace Tovik::Sim {

void SimAdSource::Load(AdsEnum adsType, AdsCallback) {
    // A held ad stays held, and a load in flight is not asked twice.
    if (adsType != m_Placement || m_Loaded || m_Loading) {
        return;
    }
    m_Loading = true;
    m_LoadDoneAt = m_Now + m_LoadSeconds;
}

void SimAdSource::Deliver(int64_t now) {
    if (m_Loading && now >= m_LoadDoneAt) {
        m_Loading = false;
        m_Loaded = m_Random.Chance(m_Model.fill);
    }
}

bool SimAdSource::TakeAd() {
    if (!m_Loaded) {
        return false;
    }
    m_Loaded = false;
    return true;
}

} // namespace Tovik::Sim
