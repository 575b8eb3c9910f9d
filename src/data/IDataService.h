#pragma once
// The key/value store every persisted value goes through. Objects are stored as the JSON text
// of the store's JSON service.
#include "data/IJsonService.h"

#include <functional>
#include <string>
#include <string_view>

namespace Tovik {

class IDataService {
public:
    virtual ~IDataService() = default;

    virtual void SetInt(std::string_view key, int value) = 0;
    virtual void SetBool(std::string_view key, bool value) = 0;
    virtual void SetFloat(std::string_view key, float value) = 0;
    virtual void SetString(std::string_view key, std::string_view value) = 0;
    template <class T> void SetObject(std::string_view key, const T& value) {
        SetObjectJson(key, JsonService().ToJson(value));
    }
    virtual int GetInt(std::string_view key, int defaultValue) = 0;
    virtual bool GetBool(std::string_view key, bool defaultValue) = 0;
    virtual float GetFloat(std::string_view key, float defaultValue) = 0;
    virtual std::string GetString(std::string_view key, std::string_view defaultValue) = 0;
    // The default when nothing (or empty text) is stored; text that is not JSON of T throws
    // std::invalid_argument with the reader's error.
    template <class T> T GetObject(std::string_view key, T defaultValue) {
        std::optional<T> value = JsonService().template FromJson<T>(GetObjectJson(key));
        return value ? std::move(*value) : std::move(defaultValue);
    }
    virtual void Save() = 0;
    // Brings the store up to date; meant for a remote store. The local stores never call back.
    virtual void Load(std::function<void()> callback) = 0;
    virtual bool HasKey(std::string_view key) = 0;

    // The JSON text behind SetObject and GetObject (empty text when nothing is stored).
    virtual void SetObjectJson(std::string_view key, std::string_view json) = 0;
    virtual std::string GetObjectJson(std::string_view key) = 0;
    virtual const IJsonService& JsonService() const = 0;
};

} // namespace Tovik
