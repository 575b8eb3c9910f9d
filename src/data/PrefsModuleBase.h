#pragma once
// What the three local stores share: the JSON service, flags as the integers 1 and 0 read
// with -1 as "nothing stored", and a Load that has nothing to bring up to date.
#include "data/IDataService.h"

namespace Tovik {

class PrefsModuleBase : public IDataService {
public:
    explicit PrefsModuleBase(const IJsonService& json) : jsonService(json) {}

    void SetBool(std::string_view key, bool value) override { SetInt(key, value ? 1 : 0); }
    // The integer read with -1 as its default: -1 gives defaultValue, any other (value != 0).
    bool GetBool(std::string_view key, bool defaultValue) override {
        int value = GetInt(key, -1);
        return value == -1 ? defaultValue : value != 0;
    }
    // Never calls back.
    void Load(std::function<void()>) override {}
    const IJsonService& JsonService() const override { return jsonService; }

protected:
    const IJsonService& jsonService;
};

} // namespace Tovik
