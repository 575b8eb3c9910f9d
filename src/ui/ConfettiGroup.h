#pragma once
// The confetti after a won level: each direct child with a particle effect fires in turn, half a
// second apart, at random spots of an area that keep apart from each other. Pooled under its own
// type. Main thread only.
#include "engine/time/Routine.h"
#include "engine/core/Vector.h"
#include "framework/IEventBehaviour.h"
#include "framework/_BaseBehaviour.h"

#include <boost/describe.hpp>
#include <vector>

namespace Tovik {

class ConfettiGroup : public _BaseBehaviour, public IGroup {
public:
    Engine::Vector2 areaX{-2, 2}; // (min, max), the group's local units
    Engine::Vector2 areaY{-3, 3};
    float radiusNoOverlap = 1.0f;

    // Starts a show as a routine on the group; shows started one after another run side by side.
    void ShowConfetti();
    // The show itself, for callers that start it as their own routine on the group.
    Engine::Routine ShowConfettiRoutine();
    // Ends every running show and stops every child's particle effect.
    void StopConfetti();
    void LocateGroup() override;

    BOOST_DESCRIBE_CLASS(ConfettiGroup, (), (areaX, areaY, radiusNoOverlap, ShowConfetti, StopConfetti), (),
                         ())

private:
    Engine::Vector3 ChoosePosition(const std::vector<Engine::Vector3>& used) const;
};

} // namespace Tovik
