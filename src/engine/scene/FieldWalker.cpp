/*
 * Words fields for messages: a phrase for each kind, and the written path to a nested value. Path
 * links point only upwards, so the text is gathered from the leaf and written in reverse.
 */
#include "engine/scene/FieldWalker.h"

namespace Engine {

std::string_view FieldKindName(FieldKind kind) {
    switch (kind) {
    case FieldKind::Boolean:
        return "a boolean";
    case FieldKind::Integer:
        return "an integer";
    case FieldKind::Real:
        return "a number";
    case FieldKind::Text:
        return "a string";
    case FieldKind::Enumeration:
        return "an enumeration value";
    case FieldKind::Record:
        return "a record";
    case FieldKind::List:
        return "a list";
    case FieldKind::Map:
        return "a map";
    case FieldKind::Optional:
        return "an optional value";
    case FieldKind::Pointer:
        return "a pointer";
    case FieldKind::Reference:
        return "a reference";
    case FieldKind::Other:
        break;
    }
    return "a value";
}

std::string FieldPath::Text() const {
    std::vector<const FieldPath*> chain;
    // Stops short of the root, which has no name. For items, index 2, name, the chain holds name,
    // 2, items and reads back as "items[2].name".
    for (const FieldPath* p = this; p && p->m_Parent; p = p->m_Parent) {
        chain.push_back(p);
    }
    std::string text;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        if ((*it)->m_IsIndex) {
            text += '[' + std::to_string((*it)->m_Index) + ']';
        } else {
            // A dot goes only between parts, never first.
            if (!text.empty()) {
                text += '.';
            }
            text += (*it)->m_Name;
        }
    }
    return text;
}

} // namespace Engine
