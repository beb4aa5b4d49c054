#pragma once

#include <string>
#include <vector>

namespace city {

// A job for the worker thread: its kind and its parameters.
struct ThreadEvent {
    std::string Key;
    std::vector<std::string> evParams;
};

}  // namespace city
