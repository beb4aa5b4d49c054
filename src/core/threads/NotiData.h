#pragma once

#include <any>
#include <string>

namespace city {

// A notification of the worker thread: a name and one parameter of any kind.
struct NotiData {
    NotiData(std::string name, std::any param)
        : evName(std::move(name)), evParam(std::move(param)) {}

    std::string evName;
    std::any evParam;
};

}  // namespace city
