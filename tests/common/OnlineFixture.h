#pragma once
// A headless world with the development server on a free loopback port, the game's endpoint
// settings pointed at it, a component to run routines and a fixed wall clock (UTC+2).
#include "common/LoopbackServer.h"

#include "data/JsonDotNetModule.h"
#include "engine/store/BuildSettings.h"
#include "engine/scene/Component.h"
#include "engine/play/HeadlessHost.h"
#include "engine/time/WallClock.h"
#include "engine/scene/World.h"

#include <gtest/gtest.h>

#include <chrono>

namespace OnlineTest {

class Runner : public Engine::Component {};

class OnlineFixture : public ::testing::Test {
protected:
    explicit OnlineFixture(Tovik::DevServerOptions options = {}) : m_Server(std::move(options)) {
        using namespace std::chrono;
        m_Server.PointSettingsHere();
        // Faults that stall or flood are bounded well inside a test's patience.
        Engine::BuildSettings::Set("web.timeout_ms", "400");
        Engine::BuildSettings::Set("web.max_body_bytes", "65536");
        Engine::WallClock::SetManual(sys_days(year{2024} / January / 1) + hours{10}, hours{2});
        m_RunnerObject = &Engine::World::Get().CreateGameObject("Services");
        m_Runner = &m_RunnerObject->AddComponent<Runner>();
    }
    ~OnlineFixture() override { Engine::WallClock::UseSystem(); }

    int Requests(std::string_view path) {
        int count = 0;
        for (const std::string& line : m_Server->Records()) {
            count += line.find("\"path\":\"" + std::string(path) + "\"") != std::string::npos;
        }
        return count;
    }

    // The server outlives the host, so the client's connections close first.
    TestSupport::LoopbackServer m_Server;
    Engine::HeadlessHost m_Host;
    Tovik::JsonDotNetModule m_Json;
    Engine::GameObject* m_RunnerObject = nullptr;
    Runner* m_Runner = nullptr;
};

// Every fault kind the server can inject, as the tests name them.
inline const char* const FAULT_KINDS[] = {"500", "garbage", "null", "slow:3000", "drop", "huge"};

} // namespace OnlineTest
