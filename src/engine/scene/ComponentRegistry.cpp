/*
 * Holds the process-wide tables of component classes and looks entries up by name, by run-time
 * class or by method. The class table gives only a name, so each lookup ends in the one name table
 * that owns the entries.
 */
#include "engine/scene/ComponentRegistry.h"

namespace Engine {

std::map<std::string, ComponentRegistry::Entry, std::less<>>& ComponentRegistry::Table() {
    // Built on first use, so a Register call made during static initialization in another file
    // finds it ready.
    static std::map<std::string, Entry, std::less<>> table;
    return table;
}

const ComponentRegistry::Entry* ComponentRegistry::Find(std::string_view name) {
    auto& table = Table();
    // The transparent comparator in the map's type lets a string_view be looked up without
    // building a std::string.
    auto it = table.find(name);
    return it == table.end() ? nullptr : &it->second;
}

std::unordered_map<std::type_index, std::string>& ComponentRegistry::ByType() {
    static std::unordered_map<std::type_index, std::string> byType;
    return byType;
}

const ComponentRegistry::Entry* ComponentRegistry::FindByType(const std::type_info& type) {
    auto it = ByType().find(std::type_index(type));
    return it == ByType().end() ? nullptr : Find(it->second);
}

const ComponentRegistry::Method* ComponentRegistry::FindMethod(std::string_view typeName,
                                                               std::string_view method) {
    const Entry* entry = Find(typeName);
    if (!entry) {
        return nullptr;
    }
    auto it = entry->methods.find(method);
    return it == entry->methods.end() ? nullptr : &it->second;
}

std::string_view JsonKindName(const boost::json::value& v) {
    switch (v.kind()) {
    case boost::json::kind::null:
        return "null";
    case boost::json::kind::bool_:
        return "a boolean";
    case boost::json::kind::int64:
    case boost::json::kind::uint64:
        return "an integer";
    case boost::json::kind::double_:
        return "a real number";
    case boost::json::kind::string:
        return "a string";
    case boost::json::kind::array:
        return "an array";
    case boost::json::kind::object:
        return "an object";
    }
    // Reached only by a value outside the enumeration, as the switch covers every named kind.
    return "a value";
}

} // namespace Engine
