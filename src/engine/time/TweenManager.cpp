/*
 * Plays values, waits and callbacks along a timeline, keeping each as a slot in one pool that
 * handles address by index and generation. Setters on a handle edit its slot; AddToSequence gives
 * a slot a parent, and from then on it is moved by the parent's Show instead of by Update. Update
 * adds the frame's delta to the live top-level slots, Show turns elapsed time into a cycle and a
 * fraction, and Complete follows once Show reports the end. Ending a tween only marks its slot
 * killed. Sweep frees marked slots when m_Busy is back to 0, so a slot outlives a callback running
 * from it.
 */
#include "engine/time/TweenManager.h"

#include "engine/core/Assert.h"
#include "engine/scene/GameObject.h"
#include "engine/core/Guarded.h"
#include "engine/scene/World.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/RectTransform.h"

#include <algorithm>
#include <cmath>

namespace Engine {

// ---- handles ---------------------------------------------------------------------------------

Tween& Tween::SetEase(Ease ease) {
    if (auto* s = m_Manager ? m_Manager->Find(m_Id) : nullptr) {
        s->ease = ease;
    }
    return *this;
}

Tween& Tween::SetId(std::string_view id) {
    if (auto* s = m_Manager ? m_Manager->Find(m_Id) : nullptr) {
        s->id.assign(id);
    }
    return *this;
}

Tween& Tween::SetLoops(int loops, LoopType type) {
    if (auto* s = m_Manager ? m_Manager->Find(m_Id) : nullptr) {
        // Any negative count is stored as -1, and 0 becomes 1, so a stored count is never 0.
        s->loops = loops < 0 ? -1 : std::max(1, loops);
        s->loopType = type;
    }
    return *this;
}

Tween& Tween::SetDelay(float seconds) {
    if (auto* s = m_Manager ? m_Manager->Find(m_Id) : nullptr) {
        // An infinite delay would never be passed, so a value that is not finite counts as no
        // delay.
        s->delay = std::isfinite(seconds) ? std::max(0.0f, seconds) : 0.0f;
    }
    return *this;
}

Tween& Tween::SetUpdate(bool unscaledTime) {
    if (auto* s = m_Manager ? m_Manager->Find(m_Id) : nullptr) {
        s->unscaled = unscaledTime;
    }
    return *this;
}

Tween& Tween::OnComplete(std::function<void()> callback) {
    if (auto* s = m_Manager ? m_Manager->Find(m_Id) : nullptr) {
        s->onComplete = std::move(callback);
    }
    return *this;
}

Tween& Tween::SetLink(const Object& object) {
    if (auto* s = m_Manager ? m_Manager->Find(m_Id) : nullptr) {
        s->link = Ref<Object>(const_cast<Object*>(&object), &object);
        s->hasLink = true;
    }
    return *this;
}

Tween& Tween::From(Vector3 value) {
    if (auto* s = m_Manager ? m_Manager->Find(m_Id) : nullptr) {
        s->from = value;
        // Keeps Show from reading the target over this value when the tween starts.
        s->fromSet = true;
    }
    return *this;
}

bool Tween::IsActive() const {
    return m_Manager && m_Manager->Find(m_Id) != nullptr;
}

// Inside a pass or a callback the Sweep here does nothing; the slot is already marked killed, so
// handles read it as gone, and it is freed when the outermost work ends.
void Tween::Kill(bool complete) {
    auto* s = m_Manager ? m_Manager->Find(m_Id) : nullptr;
    // A step of a sequence goes with its sequence.
    if (!s || s->parent != TweenManager::NONE) {
        return;
    }
    m_Manager->KillSlot(m_Id.index, complete);
    m_Manager->Sweep();
}

Sequence& Sequence::Append(Tween tween) {
    if (m_Manager) {
        m_Manager->AddToSequence(m_Id, tween, false);
    }
    return *this;
}

Sequence& Sequence::Join(Tween tween) {
    if (m_Manager) {
        m_Manager->AddToSequence(m_Id, tween, true);
    }
    return *this;
}

Sequence& Sequence::AppendInterval(float seconds) {
    // The sequence is looked up before a slot is made. Otherwise AddToSequence would turn the new
    // slot away and leave it at top level, where Update would play it on its own.
    if (m_Manager && m_Manager->Find(m_Id)) {
        uint32_t index = m_Manager->NewSlot(TweenManager::Kind::Interval);
        m_Manager->m_Slots[index].duration = std::isfinite(seconds) ? std::max(0.0f, seconds) : 0.0f;
        // The interval counts as the last appended step, so a Join after it starts together with
        // the interval, not with the tween before it.
        m_Manager->AddToSequence(m_Id, Tween(m_Manager, m_Manager->IdOf(index)), false);
    }
    return *this;
}

Sequence& Sequence::AppendCallback(std::function<void()> callback) {
    // As with intervals, no slot is made for a sequence that is gone; a stray callback slot would
    // fire at the next Update.
    if (m_Manager && m_Manager->Find(m_Id)) {
        uint32_t index = m_Manager->NewSlot(TweenManager::Kind::Callback);
        m_Manager->m_Slots[index].onComplete = std::move(callback);
        m_Manager->AddToSequence(m_Id, Tween(m_Manager, m_Manager->IdOf(index)), false);
    }
    return *this;
}

// ---- manager ---------------------------------------------------------------------------------

TweenManager::TweenManager() {
    m_Free.reserve(64);
}

TweenManager::~TweenManager() = default;

TweenManager& TweenManager::Current() {
    return World::Get().Tweens();
}

// Takes a freed slot if there is one, else grows the pool. The slot is reset to defaults except
// for its generation, which must survive so that handles to an earlier user of the index stay
// stale.
uint32_t TweenManager::NewSlot(Kind kind) {
    uint32_t index;
    if (!m_Free.empty()) {
        index = m_Free.back();
        m_Free.pop_back();
    } else {
        index = static_cast<uint32_t>(m_Slots.size());
        m_Slots.emplace_back();
        // Freeing a slot then never grows the free list inside a frame.
        if (m_Free.capacity() < m_Slots.size()) {
            m_Free.reserve(m_Slots.size() * 2);
        }
    }
    Slot& s = m_Slots[index];
    const uint32_t generation = s.generation;
    s = Slot{};
    s.generation = generation;
    s.used = true;
    s.kind = kind;
    // A reused index can lie ahead of the running pass, so the end bound taken in Update is not
    // enough to hold a new tween back; this flag is.
    s.skipFrame = m_Updating;
    m_MadeInPass = m_MadeInPass || m_Updating;
    return index;
}

TweenManager::Slot* TweenManager::Find(TweenId id) {
    if (id.index >= m_Slots.size()) {
        return nullptr;
    }
    Slot& s = m_Slots[id.index];
    // A killed slot is reported as gone before it is freed, so setters called from its own
    // completion callback have no effect.
    return s.used && !s.killed && s.generation == id.generation ? &s : nullptr;
}

const TweenManager::Slot* TweenManager::Find(TweenId id) const {
    return const_cast<TweenManager*>(this)->Find(id);
}

// The start value is not read here but when Show first gets past the delay, so changes to the
// target until then are taken into account.
Tween TweenManager::To(Object& target, Read read, Write write, Vector3 to, float duration) {
    uint32_t index = NewSlot(Kind::Value);
    Slot& s = m_Slots[index];
    s.target = Ref<Object>(&target);
    s.hasTarget = true;
    s.read = read;
    s.write = write;
    s.to = to;
    s.duration = std::isfinite(duration) ? std::max(0.0f, duration) : 0.0f;
    return Tween(this, IdOf(index));
}

Tween TweenManager::Float(float from, float to, float duration, std::function<void(float)> setter) {
    uint32_t index = NewSlot(Kind::Value);
    Slot& s = m_Slots[index];
    // A single float travels in x, and ApplyValue hands x to the setter. There is no read
    // function, so the start value has to be marked as set.
    s.from = Vector3(from, 0, 0);
    s.fromSet = true;
    s.to = Vector3(to, 0, 0);
    s.setter = std::move(setter);
    s.duration = std::isfinite(duration) ? std::max(0.0f, duration) : 0.0f;
    return Tween(this, IdOf(index));
}

Sequence TweenManager::NewSequence() {
    return Sequence(this, IdOf(NewSlot(Kind::Sequence)));
}

// Length of one cycle without delay or loops. A callback, and a sequence with no steps, has length
// 0, which Show treats as finished as soon as it is reached.
double TweenManager::CycleLength(const Slot& slot) {
    switch (slot.kind) {
    case Kind::Value:
    case Kind::Interval:
        return slot.duration;
    case Kind::Sequence:
        return slot.seqLength;
    case Kind::Callback:
        return 0.0;
    }
    return 0.0;
}

// Places a step on the sequence's timeline. Append A of 1 s starts it at 0; Join B of 2 s also
// starts at 0 and stretches the length to 2; Append C of 0.5 s starts at 2 and makes it 2.5. The
// step's length is measured here once, so its delay and loops, and the steps of a nested sequence,
// must be set before it is added.
void TweenManager::AddToSequence(TweenId sequence, Tween tween, bool join) {
    Slot* seq = Find(sequence);
    Slot* child = Find(tween.m_Id);
    // Find searches this manager's slots, so a handle from another manager could match one by
    // chance; comparing the managers rules that out.
    if (!seq || !child || tween.m_Manager != this) {
        return;
    }
    TOVIK_ASSERT(child->parent == NONE && !child->started && tween.m_Id.index != sequence.index &&
                     child->elapsed == 0.0,
                 "a tween joins a sequence before it first plays, and only one sequence");
    // Inside a sequence a step plays its loops once through; an endless one would never end it.
    if (child->loops < 0) {
        child->loops = 1;
    }
    child->parent = sequence.index;
    const float start = join ? seq->lastAppend : seq->seqLength;
    child->seqStart = start;
    // The delay counts once and the loops multiply only the cycle: a delay of 0.5 s and two loops
    // of 1 s take 2.5 s.
    const float length = child->delay + static_cast<float>(CycleLength(*child)) * child->loops;
    seq->lastAppend = start;
    // A joined step shorter than what is already there must not shorten the sequence, hence the
    // maximum.
    seq->seqLength = std::max(seq->seqLength, start + length);
    seq->children.push_back(tween.m_Id.index);
}

// One lost target or link anywhere below makes the whole sequence count as dead. The has flags
// tell a reference that was never set from one whose object is gone.
bool TweenManager::TargetsAlive(uint32_t index) const {
    const Slot& s = m_Slots[index];
    if ((s.hasTarget && !s.target) || (s.hasLink && !s.link)) {
        return false;
    }
    for (uint32_t child : s.children) {
        if (!TargetsAlive(child)) {
            return false;
        }
    }
    return true;
}

void TweenManager::Update(float scaledDelta, float unscaledDelta) {
    if (m_Slots.empty()) {
        return;
    }
    // Holds back Sweep for the whole pass, so no slot is freed and handed out again while the loop
    // or a callback still refers to it.
    ++m_Busy;
    m_Updating = true;
    // Tweens started by a callback during this pass wait for the next one.
    const size_t count = m_Slots.size();
    for (size_t i = 0; i < count; ++i) {
        Slot& s = m_Slots[i];
        if (!s.used || s.killed || s.parent != NONE || s.skipFrame) {
            continue;
        }
        const auto index = static_cast<uint32_t>(i);
        // A single tween's targets are checked here; a sequence's steps by the walk.
        const bool alive = s.children.empty() ? (!s.hasTarget || s.target) && (!s.hasLink || s.link)
                                              : TargetsAlive(index);
        if (!alive) {
            KillSlot(index, false);
            continue;
        }
        s.elapsed += s.unscaled ? unscaledDelta : scaledDelta;
        // A setter or callback run by Show may have killed this tween; then it must not complete
        // as well.
        if (Show(index, s.elapsed, false) && !s.killed) {
            Complete(index);
        }
    }
    if (m_MadeInPass) {
        m_MadeInPass = false;
        for (auto& s : m_Slots) {
            s.skipFrame = false;
        }
    }
    m_Updating = false;
    --m_Busy;
    // Frees what was killed or completed in the pass, now that m_Busy has been lowered again.
    Sweep();
}

// Lets callback steps and step completions run again in a new cycle, down through nested
// sequences.
void TweenManager::ResetFired(uint32_t index) {
    for (uint32_t child : m_Slots[index].children) {
        m_Slots[child].fired = false;
        ResetFired(child);
    }
}

// Works from absolute time rather than from the last frame, so a long frame lands where several
// short ones would. With delay 0.5, duration 1 and two yoyo loops, time 1.75 gives local 1.25,
// cycle 1 and 0.25 into it; that cycle runs backward, so the fraction is 0.75. From time 2.5 on it
// is finished, at fraction 0.
bool TweenManager::Show(uint32_t index, double time, bool forceEnd) {
    Slot& s = m_Slots[index];
    const double local = time - s.delay;
    if (local < 0 && !forceEnd) {
        // Not reached yet; a step that played before (a restarted or yoyo sequence) goes back
        // to its start.
        if (s.started && s.kind == Kind::Value) {
            ApplyValue(s, 0.0f);
        }
        return false;
    }
    if (!s.started) {
        s.started = true;
        // The start value is read once, when the delay has passed, and kept for later cycles.
        // Reading it again at a restart would start from wherever the last cycle ended.
        if (s.kind == Kind::Value && !s.fromSet && s.read) {
            if (Object* target = s.target.Get()) {
                s.from = s.read(*target);
            }
        }
    }
    const double cycle = CycleLength(s);
    int64_t k = 0;
    double inCycle = 0;
    bool finished = false;
    if (forceEnd) {
        // A forced end goes to the end of the last loop. An endless tween has none, so it goes to
        // the end of the cycle it is in.
        k = s.loops > 0 ? s.loops - 1
                        : (cycle > 0 ? static_cast<int64_t>(std::floor(std::max(0.0, local) / cycle)) : 0);
        inCycle = cycle;
        finished = true;
    } else if (cycle <= 0) {
        // With no length, all loops pass at once. Taking the last loop's index still matters for
        // yoyo: with two loops the value ends at its start. An endless tween of length 0 finishes
        // too, instead of dividing by zero below.
        k = std::max(s.loops, 1) - 1;
        finished = true;
    } else if (s.loops > 0 && local >= cycle * s.loops) {
        // The last cycle is pinned at its full length, so a frame that overshoots still shows the
        // exact end.
        k = s.loops - 1;
        inCycle = cycle;
        finished = true;
    } else {
        k = static_cast<int64_t>(std::floor(local / cycle));
        inCycle = local - static_cast<double>(k) * cycle;
        // A frame landing on a cycle's end shows that end, not the next cycle's start.
        if (k > 0 && inCycle <= 0) {
            // With duration 1 and three loops, local 2.0 gives cycle 2 at 0; it is shown as cycle
            // 1 at 1.0 instead.
            --k;
            inCycle = cycle;
        }
    }
    const bool backward = s.loopType == LoopType::Yoyo && (k % 2) == 1;
    double fraction = cycle > 0 ? std::clamp(inCycle / cycle, 0.0, 1.0) : 1.0;
    if (backward) {
        fraction = 1.0 - fraction;
    }

    switch (s.kind) {
    case Kind::Value:
        ApplyValue(s, static_cast<float>(fraction));
        break;
    case Kind::Interval:
        break;
    case Kind::Callback:
        if (!s.fired) {
            // Marked before the call and left set until the sequence enters another cycle, so
            // later frames of the same cycle don't run it again. The function stays in the slot
            // for those later cycles.
            s.fired = true;
            if (s.onComplete) {
                ++m_Busy;
                Guarded([&] { s.onComplete(); });
                --m_Busy;
            }
        }
        break;
    case Kind::Sequence: {
        // A new cycle makes its steps due again. The first cycle is 0, which is also the initial
        // lastCycle, so nothing is reset then.
        if (k != s.lastCycle) {
            s.lastCycle = static_cast<int>(k);
            ResetFired(index);
        }
        const double seqTime = fraction * cycle;
        // Steps not reached go back to their start first, the last one first, so that where
        // two steps drive one value the steps reached win.
        for (size_t j = s.children.size(); j-- > 0;) {
            const uint32_t c = s.children[j];
            if (seqTime - m_Slots[c].seqStart - m_Slots[c].delay < 0) {
                Show(c, seqTime - m_Slots[c].seqStart, false);
            }
        }
        // A callback may kill this sequence, and the remaining steps are then left out.
        for (size_t j = 0; j < s.children.size() && !s.killed; ++j) {
            const uint32_t c = s.children[j];
            Slot& child = m_Slots[c];
            const double childTime = seqTime - child.seqStart;
            if (childTime - child.delay < 0) {
                // Steps not reached yet were dealt with in the loop above.
                continue;
            }
            if (Show(c, childTime, false) && !child.fired && child.kind != Kind::Callback) {
                // A step stays finished on each later frame of the cycle, so its completion is
                // recorded before it runs and is not repeated.
                child.fired = true;
                if (child.onComplete) {
                    ++m_Busy;
                    Guarded([&] { child.onComplete(); });
                    --m_Busy;
                }
            }
        }
        break;
    }
    }
    return finished;
}

// Blends linearly between the ends by the eased fraction: from 10 to 20 at an eased 0.25 gives
// 12.5. The target is looked up again for each write, since a callback earlier in the pass may
// have destroyed it.
void TweenManager::ApplyValue(Slot& s, float fraction) {
    const float eased = EaseValue(s.ease, fraction);
    const Vector3 value = s.from + (s.to - s.from) * eased;
    if (s.write) {
        if (Object* target = s.target.Get()) {
            s.write(*target, value);
        }
    } else if (s.setter) {
        ++m_Busy;
        Guarded([&] { s.setter(value.x); });
        --m_Busy;
    }
}

// Final end of a top-level tween; steps of a sequence complete inside Show instead.
void TweenManager::Complete(uint32_t index) {
    Slot& s = m_Slots[index];
    if (s.killed) {
        return;
    }
    // Dead before its callback runs: a Kill by id from inside the callback passes it by.
    s.finished = true;
    s.killed = true;
    m_NeedSweep = true;
    // Moved out of the slot, as a top-level completion runs only once; a callback step keeps its
    // function because it can run in every cycle.
    std::function<void()> callback = std::move(s.onComplete);
    s.onComplete = nullptr;
    if (callback) {
        ++m_Busy;
        Guarded(callback);
        --m_Busy;
    }
}

// With complete, shows the end state first and then runs the completion. If something called by
// Show kills the tween meanwhile, Complete sees the mark and returns, so the completion is not
// run.
void TweenManager::KillSlot(uint32_t index, bool complete) {
    Slot& s = m_Slots[index];
    if (!s.used || s.killed) {
        return;
    }
    if (complete) {
        ++m_Busy;
        // Show runs under a raised m_Busy, so a Kill made from a setter or step cannot free this
        // slot before Complete uses it.
        Show(index, s.elapsed, true);
        --m_Busy;
        Complete(index);
    } else {
        s.killed = true;
        m_NeedSweep = true;
    }
}

// Ids on steps inside a sequence are passed over. Raising m_Busy around the loop puts off freeing,
// so completion callbacks cannot recycle a slot that the loop just killed.
int TweenManager::Kill(std::string_view id, bool complete) {
    int killed = 0;
    ++m_Busy;
    const size_t count = m_Slots.size();
    for (size_t i = 0; i < count; ++i) {
        const Slot& s = m_Slots[i];
        if (s.used && !s.killed && s.parent == NONE && s.id == id) {
            KillSlot(static_cast<uint32_t>(i), complete);
            ++killed;
        }
    }
    --m_Busy;
    Sweep();
    return killed;
}

int TweenManager::KillAll(bool complete) {
    int killed = 0;
    ++m_Busy;
    // Slots that completion callbacks add at the end of the pool lie past this count and are left
    // running.
    const size_t count = m_Slots.size();
    for (size_t i = 0; i < count; ++i) {
        const Slot& s = m_Slots[i];
        if (s.used && !s.killed && s.parent == NONE) {
            KillSlot(static_cast<uint32_t>(i), complete);
            ++killed;
        }
    }
    --m_Busy;
    Sweep();
    return killed;
}

// A tween no longer counts once its completion callback is running, because Complete marks it
// killed first.
bool TweenManager::IsTweening(std::string_view id) const {
    return std::any_of(m_Slots.begin(), m_Slots.end(),
                       [&](const Slot& s) { return s.used && !s.killed && s.parent == NONE && s.id == id; });
}

size_t TweenManager::ActiveCount() const {
    return static_cast<size_t>(std::count_if(m_Slots.begin(), m_Slots.end(), [](const Slot& s) {
        return s.used && !s.killed && s.parent == NONE;
    }));
}

// Looks only for killed top-level slots, since steps are released through their sequence. Calls
// nested in a pass or callback return early and leave m_NeedSweep set for the outermost one.
void TweenManager::Sweep() {
    if (m_Busy > 0 || !m_NeedSweep) {
        return;
    }
    m_NeedSweep = false;
    for (size_t i = 0; i < m_Slots.size(); ++i) {
        const Slot& s = m_Slots[i];
        if (s.used && s.killed && s.parent == NONE) {
            FreeSlot(static_cast<uint32_t>(i));
        }
    }
}

// Frees steps before their sequence. The new generation makes every handle to the old tween stale,
// and clearing the functions releases what they captured now rather than at the next reuse.
void TweenManager::FreeSlot(uint32_t index) {
    Slot& s = m_Slots[index];
    for (uint32_t child : s.children) {
        FreeSlot(child);
    }
    s.used = false;
    s.killed = false;
    ++s.generation;
    s.target.Reset();
    s.link.Reset();
    s.setter = nullptr;
    s.onComplete = nullptr;
    s.children.clear();
    m_Free.push_back(index);
}

void TweenManager::Clear() {
    // Slots stay, with new generations, so a handle from before reads as gone.
    m_Free.clear();
    // Walks backward so that index 0 ends up last in the free list, which NewSlot takes from
    // first.
    for (size_t i = m_Slots.size(); i-- > 0;) {
        Slot& s = m_Slots[i];
        // A slot that is already free got its new generation in FreeSlot.
        if (s.used) {
            ++s.generation;
        }
        const uint32_t generation = s.generation;
        s = Slot{};
        s.generation = generation;
        m_Free.push_back(static_cast<uint32_t>(i));
    }
    m_NeedSweep = false;
    m_Busy = 0;
    m_Updating = false;
    m_MadeInPass = false;
}

// ---- shorthands ------------------------------------------------------------------------------

namespace Tweens {

Tween Scale(GameObject& object, Vector3 to, float duration) {
    // These lambdas capture nothing, so they convert to the plain Read and Write pointers. The
    // downcast holds because the slot's target is the very object passed in here.
    return TweenManager::Current().To(
        object, [](Object& o) { return static_cast<GameObject&>(o).transform().localScale; },
        [](Object& o, const Vector3& v) { static_cast<GameObject&>(o).transform().localScale = v; }, to,
        duration);
}

Tween Fade(CanvasGroup& group, float to, float duration) {
    return TweenManager::Current().To(
        group, [](Object& o) { return Vector3(static_cast<CanvasGroup&>(o).alpha, 0, 0); },
        [](Object& o, const Vector3& v) { static_cast<CanvasGroup&>(o).alpha = v.x; }, Vector3(to, 0, 0),
        duration);
}

Tween AnchorPos(RectTransform& rect, Vector2 to, float duration) {
    return TweenManager::Current().To(
        rect,
        [](Object& o) {
            const Vector2 p = static_cast<RectTransform&>(o).anchoredPosition;
            // Positions are two-dimensional; z stays 0 at both ends and is dropped on write.
            return Vector3(p.x, p.y, 0);
        },
        [](Object& o, const Vector3& v) {
            static_cast<RectTransform&>(o).anchoredPosition = Vector2(v.x, v.y);
        },
        Vector3(to.x, to.y, 0), duration);
}

Tween Float(float from, float to, float duration, std::function<void(float)> setter) {
    return TweenManager::Current().Float(from, to, duration, std::move(setter));
}

Sequence NewSequence() {
    return TweenManager::Current().NewSequence();
}

int Kill(std::string_view id, bool complete) {
    return TweenManager::Current().Kill(id, complete);
}

int KillAll(bool complete) {
    return TweenManager::Current().KillAll(complete);
}

bool IsTweening(std::string_view id) {
    return TweenManager::Current().IsTweening(id);
}

} // namespace Tweens

} // namespace Engine
