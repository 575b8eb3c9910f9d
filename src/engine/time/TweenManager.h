#pragma once
// Tweens: values driven over time along an easing curve, with string ids, sequences, loops,
// delays, scaled or unscaled time and completion callbacks. Main thread only. The frame advances
// every tween once, after the routines; a tween started before that pass moves by that frame's
// delta. A tween whose target (or linked object) is destroyed is killed without completing.
#include "engine/time/Ease.h"
#include "engine/core/Object.h"
#include "engine/core/Vector.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace Engine {

class CanvasGroup;
class GameObject;
class RectTransform;
class TweenManager;

enum class LoopType { Restart, Yoyo };

// Names one tween or sequence; stale for good once it is killed or complete.
struct TweenId {
    uint32_t index = UINT32_MAX;
    uint32_t generation = 0;
    bool operator==(const TweenId&) const = default;
};

// A handle to a tween; setters chain and do nothing once the tween is gone.
class Tween {
public:
    Tween() = default;

    Tween& SetEase(Ease ease);
    Tween& SetId(std::string_view id);
    // loops: cycles to play in all (1 by default), -1 for ever; Yoyo plays every second one backwards.
    Tween& SetLoops(int loops, LoopType type = LoopType::Restart);
    Tween& SetDelay(float seconds);
    // true: advanced by unscaled time, so it runs on while the time scale is 0.
    Tween& SetUpdate(bool unscaledTime);
    // Runs once when the tween (every loop of it) is complete, or when killed with complete.
    Tween& OnComplete(std::function<void()> callback);
    // Also killed, without completing, once `object` is destroyed.
    Tween& SetLink(const Object& object);
    // Starts from this value instead of reading the target when the tween starts.
    Tween& From(Vector3 value);
    Tween& From(float value) { return From(Vector3(value, 0, 0)); }

    bool IsActive() const;
    // Kills this tween; complete: jump to the end and run the completion callback first.
    void Kill(bool complete = false);
    TweenId Id() const { return m_Id; }

protected:
    friend class TweenManager;
    friend class Sequence;
    Tween(TweenManager* manager, TweenId id) : m_Manager(manager), m_Id(id) {}
    TweenManager* m_Manager = nullptr;
    TweenId m_Id;
};

// Tweens played one after another as one tween with its own id, loops and completion.
class Sequence : public Tween {
public:
    Sequence() = default;
    // `tween` must be new (not yet advanced, not in another sequence); the sequence owns it now.
    Sequence& Append(Tween tween);
    // Plays `tween` alongside the one appended last.
    Sequence& Join(Tween tween);
    Sequence& AppendInterval(float seconds);
    Sequence& AppendCallback(std::function<void()> callback);

private:
    friend class TweenManager;
    Sequence(TweenManager* manager, TweenId id) : Tween(manager, id) {}
};

class TweenManager {
public:
    // How a value tween reads and writes its target; plain functions, so a frame allocates nothing.
    using Read = Vector3 (*)(Object& target);
    using Write = void (*)(Object& target, const Vector3& value);

    TweenManager();
    ~TweenManager();
    TweenManager(const TweenManager&) = delete;
    TweenManager& operator=(const TweenManager&) = delete;

    // The current world's manager, advanced by its frame.
    static TweenManager& Current();

    // Drives `target` from its value when the tween starts (`read`) to `to` over `duration`.
    Tween To(Object& target, Read read, Write write, Vector3 to, float duration);
    // A float handed to `setter`, from `from` to `to`; SetLink ties it to an object's life.
    Tween Float(float from, float to, float duration, std::function<void(float)> setter);
    Sequence NewSequence();

    // Kills the top-level tweens and sequences that carry `id`; returns how many.
    int Kill(std::string_view id, bool complete = false);
    int KillAll(bool complete = false);
    bool IsTweening(std::string_view id) const;
    // Top-level tweens and sequences that are alive.
    size_t ActiveCount() const;

    void Update(float scaledDelta, float unscaledDelta);
    // Forgets every tween without completing any (end of run, between tests).
    void Clear();

private:
    friend class Tween;
    friend class Sequence;
    enum class Kind : uint8_t { Value, Sequence, Interval, Callback };
    static constexpr uint32_t NONE = UINT32_MAX;

    struct Slot {
        // What every pass reads of every slot first, together at the front.
        uint32_t generation = 0;
        uint32_t parent = NONE;
        std::vector<uint32_t> children;
        bool used = false;
        bool killed = false;
        bool started = false;
        bool finished = false;
        bool fired = false;     // a callback step ran (or a child's completion ran) this cycle
        bool skipFrame = false; // made during a tween pass: starts with the next one
        bool fromSet = false;
        bool hasTarget = false;
        bool hasLink = false;
        bool unscaled = false;
        Kind kind = Kind::Value;
        Ease ease = Ease::OutQuad;
        LoopType loopType = LoopType::Restart;
        int loops = 1;
        int lastCycle = 0;
        float duration = 0;
        float delay = 0;
        float seqStart = 0;   // inside a sequence: when it starts
        float seqLength = 0;  // a sequence: the length of one cycle
        float lastAppend = 0; // a sequence: where the last appended step starts (for Join)
        double elapsed = 0;
        Vector3 from, to;
        Ref<Object> target;
        Ref<Object> link;
        Read read = nullptr;
        Write write = nullptr;
        std::function<void(float)> setter;
        std::function<void()> onComplete;
        std::string id;
    };

    uint32_t NewSlot(Kind kind);
    Slot* Find(TweenId id);
    const Slot* Find(TweenId id) const;
    TweenId IdOf(uint32_t index) const { return {index, m_Slots[index].generation}; }
    void AddToSequence(TweenId sequence, Tween tween, bool join);
    bool TargetsAlive(uint32_t index) const;
    // Shows slot `index` at `time` since its own start (delay included); true once past its end.
    bool Show(uint32_t index, double time, bool forceEnd);
    void ResetFired(uint32_t index);
    static double CycleLength(const Slot& slot);
    void ApplyValue(Slot& slot, float fraction);
    void Complete(uint32_t index);
    void KillSlot(uint32_t index, bool complete);
    void Sweep();
    void FreeSlot(uint32_t index);

    // A deque: a callback that starts a tween must not move the slot that is running it.
    std::deque<Slot> m_Slots;
    std::vector<uint32_t> m_Free;
    int m_Busy = 0; // inside a pass or a callback: slots are freed when it ends
    bool m_Updating = false;
    bool m_NeedSweep = false;
    bool m_MadeInPass = false; // a slot made during the pass waits for the next: cleared after it
};

// The tweens the framework uses, on the engine's manager.
namespace Tweens {
// The object's local scale.
Tween Scale(GameObject& object, Vector3 to, float duration);
// A canvas group's opacity.
Tween Fade(CanvasGroup& group, float to, float duration);
// A UI element's anchored position.
Tween AnchorPos(RectTransform& rect, Vector2 to, float duration);
Tween Float(float from, float to, float duration, std::function<void(float)> setter);
Sequence NewSequence();
int Kill(std::string_view id, bool complete = false);
int KillAll(bool complete = false);
bool IsTweening(std::string_view id);
} // namespace Tweens

} // namespace Engine
