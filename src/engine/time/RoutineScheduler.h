#pragma once
// Runs the world's routines; main thread only. Starting, stopping and stopping all of one
// component's routines cost the same however many routines run; a pass walks the routines in
// start order and asks each one's wait.
#include "engine/core/Object.h"
#include "engine/time/Routine.h"

#include <coroutine>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

namespace Engine {

class Component;

class RoutineScheduler {
public:
    RoutineScheduler();
    ~RoutineScheduler();
    RoutineScheduler(const RoutineScheduler&) = delete;
    RoutineScheduler& operator=(const RoutineScheduler&) = delete;

    // Runs the routine at once up to its first wait. None when it ended there, was stopped,
    // or its owner is inactive (logged).
    RoutineId Start(Component& owner, Routine routine);
    void Stop(RoutineId id);
    void StopAll(const Component& owner);
    size_t Count() const { return m_Live; }

    // Resumes, in start order, the routines whose wait of this phase is over; stops those
    // whose owner is gone or inactive. Routines started meanwhile wait for the next pass.
    void RunPass(WaitPhase phase);
    // Stops every routine (end of run, between tests).
    void Clear();

private:
    friend class RoutineWait;
    friend class RoutineWake;
    static constexpr uint32_t kNone = UINT32_MAX;

    enum class State : uint8_t {
        Free,
        Live,
        Stopping, // stopped while on the stack: ends as soon as it suspends
        Retired,  // ended; its place in the start order is dropped at the next compaction
    };
    struct Slot {
        std::coroutine_handle<> root;    // owned
        std::coroutine_handle<> current; // the innermost awaiting routine, resumed next
        RoutineWait* wait = nullptr;     // lives in the suspended frame
        Ref<Component> owner;
        int64_t ownerKey = 0;
        int64_t waitFrame = 0;
        uint32_t generation = 0;
        uint32_t stamp = 0; // counts suspensions, so a late wake cannot end a later wait
        uint32_t prevOfOwner = kNone;
        uint32_t nextOfOwner = kNone;
        uint32_t nextFree = kNone;
        State state = State::Free;
        bool running = false;
        bool woken = false;
    };
    struct OwnerList {
        uint32_t head = kNone;
        uint32_t tail = kNone;
    };

    void Suspended(uint32_t slot, std::coroutine_handle<> h, RoutineWait& wait);
    RoutineWake MakeWake(uint32_t slot, uint32_t stamp) const;
    void Wake(uint32_t slot, uint32_t stamp);

    uint32_t Allocate();
    void Link(uint32_t slot);
    void Unlink(uint32_t slot);
    // Runs the routine from its current suspension until it suspends again or ends.
    void RunSlice(uint32_t slot);
    void StopSlot(uint32_t slot);
    // Cancels the wait and destroys the frame; the slot is not touched after that.
    void Finish(uint32_t slot);
    void Compact();
    static RoutineId IdOf(uint32_t slot, uint32_t generation);

    std::vector<Slot> m_Slots;
    std::vector<uint32_t> m_Order; // slots in start order; retired ones until compaction
    std::unordered_map<int64_t, OwnerList> m_Owners;
    uint32_t m_FreeHead = kNone;
    size_t m_Live = 0;
    size_t m_Retired = 0;
    int m_PassDepth = 0;
    std::shared_ptr<RoutineScheduler*> m_Life; // wake tokens watch it
};

} // namespace Engine
