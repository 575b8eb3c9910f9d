// One frame of the world, in its fixed order (World.h), and the work left to its end.
#include "engine/scene/World.h"

#include "engine/core/Context.h"
#include "engine/core/Guarded.h"
#include "engine/core/MainThreadDispatcher.h"
#include "engine/input/Input.h"
#include "engine/input/Physics2D.h"
#include "engine/render/Graphics.h"
#include "engine/render/SpriteSystem.h"
#include "engine/replay/Replay.h"
#include "engine/store/PlayerPrefs.h"
#include "engine/time/Time.h"
#include "engine/time/TweenManager.h"
#include "engine/ui/UISystem.h"

#include <algorithm>
#include <cassert>

namespace Engine {

void World::RunAtEndOfFrame(std::function<void()> action) {
    if (!m_InFrame) {
        action();
        return;
    }
    m_EndOfFrameActions.push_back(std::move(action));
}

template <typename F> void World::RunPass(PassList& list, uint8_t need, F&& call) {
    list.ForEach([&](const PassList::Entry& e) {
        if ((m_Switches[e.slot] & need) == need) {
            Guarded([&] { call(*e.component); });
        }
    });
}

void World::PostEvent(InputEvent event) {
    m_PostedEvents.push_back(std::move(event));
}
void World::PostPause(bool paused) {
    PostEvent(InputEvent::Of(paused ? InputEventType::Pause : InputEventType::Resume));
}
void World::PostQuit() {
    PostEvent(InputEvent::Of(InputEventType::Quit));
}

int World::AddFrameHook(FramePhase phase, std::function<void()> hook) {
    m_Hooks.push_back({m_NextHookId, phase, std::move(hook)});
    return m_NextHookId++;
}

void World::RemoveFrameHook(int id) {
    std::erase_if(m_Hooks, [id](const Hook& h) { return h.id == id; });
}

void World::RunHooks(FramePhase phase) {
    for (size_t i = 0; i < m_Hooks.size(); ++i) {
        if (m_Hooks[i].phase == phase) {
            Guarded([&] { m_Hooks[i].fn(); });
        }
    }
}

bool World::ApplyEvents() {
    // The primary pointer is the one pressed while no other was: it alone drives the pointer
    // state. With multi-touch off, the frame does not see the other touches at all.
    const bool multiTouch = Input::MultiTouchEnabled();
    bool quit = false;
    size_t kept = 0;
    for (size_t i = 0; i < m_FrameEvents.size(); ++i) {
        const InputEvent& e = m_FrameEvents[i];
        bool drop = false;
        switch (e.type) {
        case InputEventType::PointerDown:
        case InputEventType::PointerUp:
        case InputEventType::PointerMove: {
            if (e.type == InputEventType::PointerDown && m_PrimaryPointer < 0) {
                m_PrimaryPointer = e.pointerId;
            }
            // A pointer moving with none pressed (a mouse hovering) is the primary one too.
            if (m_PrimaryPointer >= 0 && e.pointerId != m_PrimaryPointer) {
                drop = !multiTouch;
                break;
            }
            Input::SetMousePosition(e.position);
            if (e.type != InputEventType::PointerMove) {
                Input::SetMouseButton(e.button, e.type == InputEventType::PointerDown);
            }
            if (e.type == InputEventType::PointerUp) {
                m_PrimaryPointer = -1;
            }
            break;
        }
        case InputEventType::KeyDown:
        case InputEventType::KeyUp:
            Input::SetKey(e.key, e.type == InputEventType::KeyDown);
            break;
        case InputEventType::Text:
        case InputEventType::Wheel:
            break;
        case InputEventType::Pause:
        case InputEventType::Resume: {
            const bool pause = e.type == InputEventType::Pause;
            RunPass(m_Behaviours, kEnabled, [pause](Component& c) { c.OnApplicationPause(pause); });
            break;
        }
        case InputEventType::Quit:
            quit = true;
            break;
        }
        if (!drop) {
            if (kept != i) {
                m_FrameEvents[kept] = std::move(m_FrameEvents[i]);
            }
            ++kept;
        }
    }
    m_FrameEvents.resize(kept);
    return quit;
}

void World::RunFixedSteps() {
    m_FixedAccumulator += Time::DeltaTime();
    const double step = Time::FixedDeltaTime();
    // A hitch runs at most the maximum frame time's worth of steps; the rest is dropped, never owed.
    m_FixedAccumulator = std::min<double>(m_FixedAccumulator, Time::MaximumDeltaTime());
    while (m_FixedAccumulator >= step) {
        m_FixedAccumulator -= step;
        Time::SetInFixedStep(true);
        RunPass(m_FixedUpdates, kEnabled | kStarted, [](Component& c) { c.FixedUpdate(); });
        Time::SetInFixedStep(false);
    }
}

void World::Frame() {
    TOVIK_ASSERT_MAIN_THREAD("World::Frame");
    if (m_Quitting) {
        return;
    }
    m_InFrame = true;
    Time::BeginFrame();

    // Events posted since the last frame come first, then what the platform reports now.
    m_FrameEvents.swap(m_PostedEvents);
    m_PostedEvents.clear();
    if (m_Platform) {
        m_Platform->PollEvents(m_FrameEvents);
    }
    Replay::Events(m_FrameEvents);
    if (ApplyEvents()) {
        RunPass(m_Behaviours, kEnabled, [](Component& c) { c.OnApplicationQuit(); });
        // The quit callbacks saved: fold the settings log into the file while the process lives.
        PlayerPrefs::Checkpoint();
        m_Quitting = true;
        m_FrameEvents.clear();
        m_InFrame = false;
        return;
    }
    RunHooks(FramePhase::Early);
    MainThreadDispatcher::ExecutePending();

    RunFixedSteps();
    if (!m_ToStart.Empty()) {
        bool startedAny = false;
        RunPass(m_ToStart, kEnabled, [&](Component& c) {
            if (!c.m_StartCalled) {
                SetStartCalled(c);
                startedAny = true;
                c.Start();
            }
        });
        if (startedAny) {
            m_ToStart.EraseIf([](const Component& c) { return c.m_StartCalled; }, [](uint32_t) {});
        }
    }
    // Presses in the world reach their colliders before the frame's Update sees the pointer.
    m_Physics->DispatchPointer();
    RunPass(m_Updates, kEnabled | kStarted, [](Component& c) { c.Update(); });
    m_Routines.RunPass(WaitPhase::AfterUpdate);
    m_Tweens->Update(Time::DeltaTime(), Time::UnscaledDeltaTime());
    RunHooks(FramePhase::Tweens);
    RunPass(m_LateUpdates, kEnabled | kStarted, [](Component& c) { c.LateUpdate(); });
    RunHooks(FramePhase::BeforeRender);
    m_Ui->Layout();

    m_Draws.Clear();
    // Nothing to draw into without a renderer: the passes are skipped, the layout above is not.
    if (m_Renderer) {
        m_Sprites->Draw(m_Draws);
    }
    RunHooks(FramePhase::DrawWorld);
    if (m_Renderer) {
        m_Ui->Draw(m_Draws, m_Sprites.get());
    }
    RunHooks(FramePhase::DrawCanvases);
    if (m_Renderer) {
        m_Renderer->BeginFrame(m_ClearColor);
        m_Renderer->Draw(m_Draws);
    }
    RunPass(m_Guis, kEnabled | kStarted, [](Component& c) { c.OnGUI(); });
    RunHooks(FramePhase::Gui);
    if (m_Renderer) {
        m_Renderer->Present();
    }
    RunHooks(FramePhase::AfterGui);
    m_Audio.Pump(Time::UnscaledDeltaTime(), Time::IsManualClock());
    m_Gfx->EndFrame();

    m_Routines.RunPass(WaitPhase::EndOfFrame);
    EndFrameWork();
    m_FrameEvents.clear();
    m_InFrame = false;
}

void World::EndFrameWork() {
    // Deferred destroys, then work that waited for the frame's end (scene loads).
    for (size_t i = 0; i < m_DestroyQueue.size(); ++i) {
        if (Object* o = m_DestroyQueue[i].Get()) {
            DestroyNow(o);
        }
    }
    m_DestroyQueue.clear();
    while (!m_EndOfFrameActions.empty()) {
        auto actions = std::move(m_EndOfFrameActions);
        m_EndOfFrameActions.clear();
        for (auto& action : actions) {
            Guarded(action);
        }
    }
    // Every list drops the same dead entries here, so a freed slot is referred to by none.
    for (PassList* list : {&m_ToStart, &m_FixedUpdates, &m_Updates, &m_LateUpdates, &m_Guis}) {
        list->Compact();
    }
    m_Behaviours.Compact([this](uint32_t slot) {
        m_Switches[slot] = 0;
        m_FreeSlots.push_back(slot);
    });
    ReleaseGraveyard();
}

} // namespace Engine
