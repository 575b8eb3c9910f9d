#pragma once
// The plain store: values in clear in the engine's stored settings, each kind in its own slot.
#include "data/PrefsModuleBase.h"

namespace Tovik {

class LocalPrefsModule : public PrefsModuleBase {
public:
    explicit LocalPrefsModule(const IJsonService& json) : PrefsModuleBase(json) {}

    void SetInt(std::string_view key, int value) override;
    void SetFloat(std::string_view key, float value) override;
    void SetString(std::string_view key, std::string_view value) override;
    int GetInt(std::string_view key, int defaultValue) override;
    float GetFloat(std::string_view key, float defaultValue) override;
    std::string GetString(std::string_view key, std::string_view defaultValue) override;
    void Save() override;
    bool HasKey(std::string_view key) override;

    void SetObjectJson(std::string_view key, std::string_view json) override;
    std::string GetObjectJson(std::string_view key) override;
};

} // namespace Tovik
