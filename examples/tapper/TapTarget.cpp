/*
 * Forwards a press to the referenced level, and drops it when the reference yields null.
 */
#include "TapTarget.h"

#include "TapperGame.h"

namespace Tapper {

void TapTarget::OnMouseDown() {
    if (TapperGame* level = game.Get()) {
        level->OnTargetTapped();
    }
}

} // namespace Tapper
