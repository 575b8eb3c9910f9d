/*
 * Holds everything in one string-keyed map whose variant remembers the kind of the last write.
 * Bools share the int slot as 0 or 1, and object JSON shares the text slot, so the getters end in
 * one typed lookup. Nothing reaches disk: Save raises a public counter that a test can read, and
 * Load returns without calling its callback.
 */
#pragma once
// An in-memory store for service tests: values by key, each in the slot of its kind, objects as
// JSON text through the real JSON service; it counts saves.
#include "data/IDataService.h"
#include "data/JsonDotNetModule.h"

#include <map>
#include <string>
#include <variant>

namespace ServiceTest {

class MemoryDataService final : public Tovik::IDataService {
public:
    void SetInt(std::string_view key, int value) override { m_Values[std::string(key)] = value; }
    void SetBool(std::string_view key, bool value) override { SetInt(key, value ? 1 : 0); }
    void SetFloat(std::string_view key, float value) override { m_Values[std::string(key)] = value; }
    void SetString(std::string_view key, std::string_view value) override {
        m_Values[std::string(key)] = std::string(value);
    }
    int GetInt(std::string_view key, int defaultValue) override { return Get(key, defaultValue); }
    bool GetBool(std::string_view key, bool defaultValue) override {
        // SetBool writes 0 or 1, so -1 can mark a key with no int. An int of -1 stored through
        // SetInt therefore also reads as the default.
        int value = GetInt(key, -1);
        return value == -1 ? defaultValue : value != 0;
    }
    float GetFloat(std::string_view key, float defaultValue) override { return Get(key, defaultValue); }
    std::string GetString(std::string_view key, std::string_view defaultValue) override {
        // The default is turned into a std::string so that T is deduced as a type the variant
        // holds.
        return Get(key, std::string(defaultValue));
    }
    void Save() override { ++saves; }
    void Load(std::function<void()>) override {}
    bool HasKey(std::string_view key) override { return m_Values.contains(std::string(key)); }
    void SetObjectJson(std::string_view key, std::string_view json) override { SetString(key, json); }
    std::string GetObjectJson(std::string_view key) override { return GetString(key, ""); }
    const Tovik::IJsonService& JsonService() const override { return m_Json; }

    int saves = 0;

private:
    using Value = std::variant<int, float, std::string>;

    // A value of another kind counts as absent and is not converted: after SetInt("k", 3),
    // GetFloat("k", 0.5f) gives 0.5.
    template <class T> T Get(std::string_view key, T defaultValue) const {
        auto it = m_Values.find(std::string(key));
        if (it == m_Values.end() || !std::holds_alternative<T>(it->second)) {
            return defaultValue;
        }
        return std::get<T>(it->second);
    }

    std::map<std::string, Value> m_Values;
    Tovik::JsonDotNetModule m_Json;
};

} // namespace ServiceTest
