#pragma once
// Told of each change to the object tree, the objects' own active flags and their local places as
// it happens, so that a digest of the world can be kept up to date without walking it. Main
// thread only; a watcher must not change what it watches.
namespace Engine {

class GameObject;

// What of an object changes.
enum class ObjectChange { Parent, Name, Active, Place };

class ObjectWatcher {
public:
    virtual ~ObjectWatcher() = default;
    // Made (its parent already set), or about to be marked destroyed (children before parents).
    virtual void Added(const GameObject& object) = 0;
    virtual void Removed(const GameObject& object) = 0;
    // Around one change of its parent, its name, its own active flag or its local place: Changing
    // sees the object as it was, Changed as it is.
    virtual void Changing(const GameObject& object, ObjectChange what) = 0;
    virtual void Changed(const GameObject& object, ObjectChange what) = 0;
};

} // namespace Engine
