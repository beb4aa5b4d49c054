#pragma once

#include <string>
#include <typeindex>
#include <typeinfo>
#include <vector>

#include "engine/scene/Object.h"

namespace city {

// The game's managers, process-wide. C++ reaches a manager by its type:
// `Services::get<ResourceManager>()`. Scripts and the start-up list know them
// by name ("ResourceManager", "TimeManager"), so each one is also kept under
// the name it was added with. The first live manager of a type answers for it.
class Services {
public:
    template <class T>
    static T* get() {
        return static_cast<T*>(find(std::type_index(typeid(T))));
    }

    // The live manager of exactly that type, or null.
    static engine::Object* find(std::type_index type);
    // The live manager under a script-visible name, or null.
    static engine::Object* find(const std::string& name);
    // Records the object under a name not yet taken by a live manager; it
    // answers for its type unless a live manager of that type already does.
    static void add(const std::string& name, engine::Object& object);
    // Forgets the name and destroys the manager when it is a component.
    // Unknown names are ignored.
    static void remove(const std::string& name);
    // Names in alphabetical order.
    static std::vector<std::string> names();
    // Forgets every manager (a new runtime, tests).
    static void clear();
};

}  // namespace city
