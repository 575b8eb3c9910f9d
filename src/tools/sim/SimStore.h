/*
 * Keeps typed values by string key in one in-memory map. The setters go through Put and the
 * getters through Get, with bools stored as ints and JSON objects as strings. A value is found
 * again only under the type it was stored as; otherwise the caller's default comes back.
 */
#pragma once
// A simulated player's plain store: the framework's counters, retention ticks and A/B values
// live here as on a device, in memory. Not thread-safe; one per player.
#include "data/IDataService.h"

#include <map>
#include <string>
#include <variant>

namespace Tovik::Sim {

class SimStore final : public IDataService {
public:
    void SetInt(std::string_view key, int value) override { Put(key, value); }
    // Stored as int 1 or 0, so GetInt on the same key reads it too.
    void SetBool(std::string_view key, bool value) override { Put(key, value ? 1 : 0); }
    void SetFloat(std::string_view key, float value) override { Put(key, value); }
    void SetString(std::string_view key, std::string_view value) override { Put(key, std::string(value)); }
    int GetInt(std::string_view key, int defaultValue) override { return Get(key, defaultValue); }
    bool GetBool(std::string_view key, bool defaultValue) override { return Get(key, defaultValue ? 1 : 0) != 0; }
    float GetFloat(std::string_view key, float defaultValue) override { return Get(key, defaultValue); }
    std::string GetString(std::string_view key, std::string_view defaultValue) override {
        return Get(key, std::string(defaultValue));
    }
    // Nothing to flush: the map is the only storage and goes with the object.
    void Save() override {}
    void Load(std::function<void()>) override {}
    bool HasKey(std::string_view key) override { return m_Values.find(key) != m_Values.end(); }
    void SetObjectJson(std::string_view key, std::string_view json) override { SetString(key, json); }
    std::string GetObjectJson(std::string_view key) override { return GetString(key, ""); }
    const IJsonService& JsonService() const override;

private:
    using Value = std::variant<int, float, std::string>;

    // The latest write also sets the type: SetFloat over an int key makes GetInt return its
    // default from then on.
    template <class T> void Put(std::string_view key, T value) {
        auto it = m_Values.find(key);
        if (it == m_Values.end()) {
            m_Values.emplace(std::string(key), std::move(value));
        } else {
            it->second = std::move(value);
        }
    }
    template <class T> T Get(std::string_view key, T defaultValue) const {
        auto it = m_Values.find(key);
        // Checking the held type first keeps std::get from throwing on a mismatch.
        if (it == m_Values.end() || !std::holds_alternative<T>(it->second)) {
            return defaultValue;
        }
        return std::get<T>(it->second);
    }

    // std::less<> lets find take a string_view without building a std::string.
    std::map<std::string, Value, std::less<>> m_Values;
};

} // namespace Tovik::Sim
