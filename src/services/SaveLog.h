#pragma once
// The log messages of the run, kept for the support mail. Thread-safe: messages logged on any
// thread are appended. The list is bounded (the build setting "support.log_max_entries",
// 10,000 by default): the oldest messages are dropped, and a snapshot then opens with one line
// saying how many.
#include "services/Logs.h"

#include <cstddef>
#include <vector>

class SaveLog {
public:
    static constexpr size_t DEFAULT_MAX_ENTRIES = 10000;
    // The most support.log_max_entries takes.
    static constexpr size_t MAX_ENTRIES = 1000000;

    static void AddLog(Logs log);
    // A copy of the kept messages, oldest first.
    static std::vector<Logs> GetLog();
    static size_t DroppedCount();

    // Starts keeping every message the logger lets through; once per program, later calls do
    // nothing. The bound is read from the build settings here.
    static void InstallHandler();
    static void SetMaxEntries(size_t maxEntries);
    // Forgets the messages and removes the handler (the test host does, between worlds).
    static void Reset();
};
