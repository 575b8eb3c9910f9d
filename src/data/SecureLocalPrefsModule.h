/*
 * Declares a data service whose objects carry just a reference to the JSON service; keys and
 * entries belong to static code, so all instances see the same ones.
 */
#pragma once
// The secure store on a device: hashed key names and enciphered values (SecurityLocalPrefs);
// every value is stored as text.
#include "data/IDataService.h"

namespace Tovik {

class SecureLocalPrefsModule : public IDataService {
public:
    explicit SecureLocalPrefsModule(const IJsonService& json) : jsonService(json) {}

    void SetInt(std::string_view key, int value) override;
    void SetBool(std::string_view key, bool value) override;
    void SetFloat(std::string_view key, float value) override;
    void SetString(std::string_view key, std::string_view value) override;
    int GetInt(std::string_view key, int defaultValue) override;
    bool GetBool(std::string_view key, bool defaultValue) override;
    float GetFloat(std::string_view key, float defaultValue) override;
    std::string GetString(std::string_view key, std::string_view defaultValue) override;
    void Save() override;
    void Load(std::function<void()> callback) override;
    bool HasKey(std::string_view key) override;

    // Takes text that is already serialised and stores it unparsed in the same form as SetString,
    // so the two share one entry per key.
    void SetObjectJson(std::string_view key, std::string_view json) override;
    std::string GetObjectJson(std::string_view key) override;
    const IJsonService& JsonService() const override { return jsonService; }

private:
    // Borrowed, not owned: the service given to the constructor has to outlive this module.
    const IJsonService& jsonService;
};

} // namespace Tovik
