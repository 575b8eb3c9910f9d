/*
 * Drives started coroutines through reusable slots: a slot is taken at the start, run slice by
 * slice, retired when its routine ends, and freed once compaction drops it from the start order. A
 * suspension records its wait here, a wake only flags the slot, and a later matching pass resumes
 * it. Code run from here can itself start or stop routines, so slots are found by index, and a
 * routine that is executing is marked first and destroyed later.
 */
#include "engine/time/RoutineScheduler.h"

#include "engine/scene/Component.h"
#include "engine/core/Debug.h"
#include "engine/scene/GameObject.h"
#include "engine/core/Guarded.h"
#include "engine/time/Time.h"

#include <algorithm>
#include <exception>
#include <string>

namespace Engine {
namespace {

bool OwnerActive(const Component* owner) {
    return owner && owner->GetGameObject() && owner->GetGameObject()->activeInHierarchy();
}

// A wait's own code failing ends its routine as a failing routine body would.
void LogRoutineFailure() {
    try {
        throw;
    } catch (const std::exception& e) {
        Debug::LogException(std::string("Routine failed: ") + e.what());
    } catch (...) {
        Debug::LogException("Routine failed with an unknown exception");
    }
}

} // namespace

RoutineScheduler::RoutineScheduler() : m_Life(std::make_shared<RoutineScheduler*>(this)) {}

RoutineScheduler::~RoutineScheduler() {
    Clear();
}

// The generation fills the upper 32 bits and slot plus one the lower, so slot 0 of generation 0
// gives 1 and 0 stays free for none. Slot 2 of generation 3 gives 3 * 4294967296 + 3 =
// 12884901891.
RoutineId RoutineScheduler::IdOf(uint32_t slot, uint32_t generation) {
    return {
        static_cast<int64_t>((static_cast<uint64_t>(generation) << 32) | (static_cast<uint64_t>(slot) + 1))};
}

RoutineId RoutineScheduler::Start(Component& owner, Routine routine) {
    Routine::Handle handle = routine.Release();
    if (!handle) {
        return {};
    }
    if (owner.IsDestroyed() || !OwnerActive(&owner)) {
        Debug::LogError("Coroutine couldn't be started because the game object '" +
                        (owner.GetGameObject() ? owner.GetGameObject()->GetName() : std::string("?")) +
                        "' is inactive!");
        handle.destroy();
        return {};
    }
    // Bounds the list when many short routines start between passes. A pass walks m_Order by
    // position, so it must not shrink during one. With 65 retired and 10 live it compacts; with 65
    // and 65 it does not.
    if (m_PassDepth == 0 && m_Retired > 64 && m_Retired > m_Live) {
        Compact();
    }
    const uint32_t index = Allocate();
    Slot& slot = m_Slots[index];
    slot.root = handle;
    slot.current = handle;
    slot.wait = nullptr;
    slot.owner = Ref<Component>(&owner);
    slot.ownerKey = owner.GetInstanceID();
    slot.state = State::Live;
    slot.woken = false;
    const uint32_t generation = slot.generation;
    Link(index);
    m_Order.push_back(index);
    ++m_Live;
    handle.promise().scheduler = this;
    handle.promise().slot = index;
    RunSlice(index);
    const Slot& after = m_Slots[index];
    // The first slice may have ended the routine, and destroying its frame may have started
    // another in the same slot; the generation tells them apart.
    if (after.state != State::Live || after.generation != generation) {
        return {};
    }
    return IdOf(index, generation);
}

// Reuses a freed slot before growing the vector. Growth can move the slots, so a Slot reference
// must not be used after a call that may start a routine.
uint32_t RoutineScheduler::Allocate() {
    if (m_FreeHead != kNone) {
        const uint32_t index = m_FreeHead;
        m_FreeHead = m_Slots[index].nextFree;
        m_Slots[index].nextFree = kNone;
        return index;
    }
    m_Slots.emplace_back();
    return static_cast<uint32_t>(m_Slots.size() - 1);
}

void RoutineScheduler::Link(uint32_t index) {
    Slot& slot = m_Slots[index];
    OwnerList& list = m_Owners[slot.ownerKey];
    slot.prevOfOwner = list.tail;
    slot.nextOfOwner = kNone;
    if (list.tail != kNone) {
        m_Slots[list.tail].nextOfOwner = index;
    } else {
        list.head = index;
    }
    list.tail = index;
}

void RoutineScheduler::Unlink(uint32_t index) {
    Slot& slot = m_Slots[index];
    auto it = m_Owners.find(slot.ownerKey);
    if (it == m_Owners.end()) {
        return;
    }
    OwnerList& list = it->second;
    if (slot.prevOfOwner != kNone) {
        m_Slots[slot.prevOfOwner].nextOfOwner = slot.nextOfOwner;
    } else {
        list.head = slot.nextOfOwner;
    }
    if (slot.nextOfOwner != kNone) {
        m_Slots[slot.nextOfOwner].prevOfOwner = slot.prevOfOwner;
    } else {
        list.tail = slot.prevOfOwner;
    }
    slot.prevOfOwner = slot.nextOfOwner = kNone;
    if (list.head == kNone) {
        m_Owners.erase(it);
    }
}

void RoutineScheduler::RunSlice(uint32_t index) {
    std::coroutine_handle<> current;
    {
        Slot& slot = m_Slots[index];
        slot.running = true;
        // Resuming ends the current wait, so the pointer is cleared first; clearing it afterwards
        // would wipe out the next wait recorded by Suspended.
        slot.wait = nullptr;
        slot.woken = false;
        current = slot.current;
    }
    current.resume();
    // The routine may have started others meanwhile: the slot is looked up again.
    Slot& slot = m_Slots[index];
    slot.running = false;
    // The root decides, because an awaited routine that ends passes control to its caller within
    // the same resume.
    if (slot.state == State::Stopping || slot.root.done()) {
        Finish(index);
    }
}

void RoutineScheduler::Stop(RoutineId id) {
    const uint64_t raw = static_cast<uint64_t>(id.value);
    // Undoes IdOf: 12884901891 has 3 in both halves, giving slot 2 and generation 3. A lower half
    // of 0 wraps to a huge index and fails the range check.
    const uint64_t index = (raw & 0xffffffffu) - 1;
    if (id.value == 0 || index >= m_Slots.size()) {
        return;
    }
    const Slot& slot = m_Slots[index];
    if (slot.state != State::Live || slot.generation != static_cast<uint32_t>(raw >> 32)) {
        return;
    }
    StopSlot(static_cast<uint32_t>(index));
}

void RoutineScheduler::StopAll(const Component& owner) {
    const int64_t key = owner.GetInstanceID();
    for (;;) {
        auto it = m_Owners.find(key);
        if (it == m_Owners.end()) {
            return;
        }
        // Each stop takes the routine off the owner's list, so this ends.
        StopSlot(it->second.head);
    }
}

void RoutineScheduler::StopSlot(uint32_t index) {
    Slot& slot = m_Slots[index];
    if (slot.running) {
        // On the stack: destroyed once it suspends.
        slot.state = State::Stopping;
        // Leaving the owner's list now lets StopAll move on, and Finish skips this bookkeeping
        // because the state is no longer Live.
        Unlink(index);
        --m_Live;
        return;
    }
    Finish(index);
}

void RoutineScheduler::Finish(uint32_t index) {
    Slot& slot = m_Slots[index];
    if (slot.state == State::Live) {
        Unlink(index);
        --m_Live;
    }
    RoutineWait* wait = slot.wait;
    std::coroutine_handle<> root = slot.root;
    const bool cancel = wait && !root.done();
    slot.root = {};
    slot.current = {};
    slot.wait = nullptr;
    slot.owner.Reset();
    slot.woken = false;
    // Not yet Free: m_Order still holds this index, and reuse before compaction would list it
    // twice.
    slot.state = State::Retired;
    ++slot.generation;
    ++m_Retired;
    // Both may run code that starts or stops routines; nothing of the slot is used after this.
    if (cancel) {
        // Comes before the destroy because the wait lives inside the frame.
        Guarded([&] { wait->Cancel(); }, "unknown exception in a routine wait's cancel");
    }
    if (root) {
        root.destroy();
    }
}

void RoutineScheduler::Suspended(uint32_t index, std::coroutine_handle<> h, RoutineWait& wait) {
    Slot& slot = m_Slots[index];
    slot.current = h;
    slot.wait = &wait;
    slot.waitFrame = Time::FrameCount();
    slot.woken = false;
    // Stamped before Begin, where the wait may already take a token; a completion that fires
    // inside Begin then sets woken and is not lost.
    wait.m_Stamp = ++slot.stamp;
    try {
        wait.Begin();
    } catch (...) {
        LogRoutineFailure();
        StopSlot(index); // running: it ends right after this suspension
    }
}

RoutineWake RoutineScheduler::MakeWake(uint32_t slot, uint32_t stamp) const {
    return RoutineWake(m_Life, slot, stamp);
}

void RoutineScheduler::Wake(uint32_t index, uint32_t stamp) {
    if (index >= m_Slots.size()) {
        return;
    }
    Slot& slot = m_Slots[index];
    if (slot.state == State::Live && slot.wait && slot.stamp == stamp) {
        slot.woken = true;
    }
}

void RoutineScheduler::RunPass(WaitPhase phase) {
    ++m_PassDepth;
    const int64_t frame = Time::FrameCount();
    // Fixed at entry, so routines started during the pass are appended beyond its end.
    const size_t count = m_Order.size();
    for (size_t i = 0; i < count; ++i) {
        const uint32_t index = m_Order[i];
        Slot& slot = m_Slots[index];
        if (slot.state != State::Live || slot.running) {
            continue;
        }
        // Tested before the phase, so a routine with an inactive owner ends at whichever pass
        // reaches it first.
        if (!OwnerActive(slot.owner.Get())) {
            StopSlot(index);
            continue;
        }
        RoutineWait* wait = slot.wait;
        if (wait && wait->Phase() != phase) {
            continue;
        }
        // A WaitSeconds begun in frame 10 is first asked in frame 11, even for 0 seconds.
        // EndOfFrame waits skip this test and can resume in frame 10.
        if (wait && phase == WaitPhase::AfterUpdate && slot.waitFrame >= frame) {
            continue; // no wait resumes in the frame it began
        }
        bool ready = !wait || slot.woken;
        if (!ready && wait->Mode() == WaitMode::Poll) {
            // The condition may stop this very routine; its frame must outlive the call.
            slot.running = true;
            try {
                ready = wait->Ready();
            } catch (...) {
                LogRoutineFailure();
                // The running flag is set, so this only marks the slot; the check below finishes
                // it.
                StopSlot(index);
            }
            Slot& again = m_Slots[index];
            again.running = false;
            if (again.state == State::Stopping) {
                Finish(index);
                continue;
            }
        }
        if (ready) {
            RunSlice(index);
        }
    }
    if (--m_PassDepth == 0) {
        Compact();
    }
}

void RoutineScheduler::Compact() {
    if (m_Retired == 0) {
        return;
    }
    // Survivors keep their start order. Freed slots form a stack: if 3 and then 5 are dropped
    // here, 5 is handed out first.
    std::erase_if(m_Order, [this](uint32_t index) {
        Slot& slot = m_Slots[index];
        if (slot.state != State::Retired) {
            return false;
        }
        slot.state = State::Free;
        slot.nextFree = m_FreeHead;
        m_FreeHead = index;
        return true;
    });
    m_Retired = 0;
}

void RoutineScheduler::Clear() {
    // Destructors run by a stop may start routines of their own: repeat until none is left.
    while (m_Live > 0) {
        // The size is read again each round, so routines appended meanwhile are reached too.
        for (size_t i = 0; i < m_Order.size(); ++i) {
            const uint32_t index = m_Order[i];
            if (m_Slots[index].state == State::Live) {
                StopSlot(index);
            }
        }
        if (m_PassDepth == 0) {
            Compact();
        }
    }
    if (m_PassDepth == 0) {
        Compact();
    }
}

} // namespace Engine
