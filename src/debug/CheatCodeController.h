#pragma once
// The game's debug entries: the player-data resets, "Set Level" and the level-end events, the
// "Services" fault switches, the game data record's field entries on every opening, the opening
// and unlocking analytics events, and the arrow keys that change the level on desktop builds
// (left alone while a GUI text field has the keyboard). Main thread only.
#include "framework/IEventBehaviour.h"
#include "framework/_BaseBehaviour.h"

#include <boost/describe.hpp>

#include <cstdint>
#include <optional>
#include <string_view>

namespace Tovik {

class CheatCodeController : public _BaseBehaviour,
                            public IController,
                            public IEventListener,
                            public IEventStart,
                            public IEventUpdate {
public:
    void LocateController() override;
    bool IsActive() override { return gameObject().activeSelf(); }
    void BehaviourStart() override;
    void BehaviourUpdate(float deltaTime) override;
    void OnEventRaise(std::string_view gameEvent, const EventParam& param) override;

    // A whole number, white space around it and a sign allowed; beyond the 32-bit range it
    // saturates at the range's end. Nothing for anything else.
    static std::optional<int> ParseLevel(std::string_view text);
    // level + step, kept within 1 and the largest level.
    static int StepLevel(int level, int step);

    BOOST_DESCRIBE_CLASS(CheatCodeController, (), (), (), ())

private:
    void AddEntries();
};

} // namespace Tovik
