/*
 * Writes the last play time as local text and reads it back, with the present moment as the
 * fallback.
 */
#include "data/PlayerSecret.h"

namespace Tovik {

void PlayerSecret::SaveLastPlayTime() {
    lastPlayTime = DateTime::Now().Format(DATE_TIME_FORMAT);
}

DateTime PlayerSecret::GetLastPlayDateTime() const {
    if (lastPlayTime) {
        if (auto parsed = DateTime::Parse(*lastPlayTime)) {
            return *parsed;
        }
    }
    return DateTime::Now();
}

} // namespace Tovik
