/*
 * Resets the build settings before the keys derived from them, both before and after a test, so a
 * changed salt cannot leak into the next one.
 */
#pragma once
// A fresh settings file per test, and the secure store's key material derived anew.
#include "common/TempDir.h"
#include "data/SecurityLocalPrefs.h"
#include "data/StringCipher.h"
#include "engine/store/BuildSettings.h"
#include "engine/store/PlayerPrefs.h"

#include <gtest/gtest.h>

class StoreFixture : public ::testing::Test {
protected:
    void SetUp() override {
        Engine::BuildSettings::Reset();
        SecurityLocalPrefs::ResetKeys();
        Tovik::StringCipher::ResetKey();
        Engine::PlayerPrefs::Open(m_Dir / "settings.db");
    }
    void TearDown() override {
        Engine::PlayerPrefs::Close();
        Engine::BuildSettings::Reset();
        SecurityLocalPrefs::ResetKeys();
        Tovik::StringCipher::ResetKey();
    }
    // Closes and opens the same file, so that later reads show what was really saved.
    void Reopen() {
        Engine::PlayerPrefs::Close();
        Engine::PlayerPrefs::Open(m_Dir / "settings.db");
    }

    // Outlives TearDown, so the store is closed before its directory goes.
    TestSupport::TempDir m_Dir;
};
