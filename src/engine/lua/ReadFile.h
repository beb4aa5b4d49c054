#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

#include "engine/io/InputFile.h"
#include "engine/scene/Log.h"

namespace engine::lua {

// No script or schema the runtime loads comes near this.
constexpr std::size_t kMaxScriptBytes = std::size_t(64) << 20;

// The whole content of a script file; none when it is missing, is not a
// regular file or is too large, with `error` saying which.
inline std::optional<std::string> readFile(const std::string& path, std::string* error = nullptr) {
    return io::InputFile::readText(path, error, kMaxScriptBytes);
}

// readFile for a search over folders: a missing file is no error, but one
// that is there and cannot be read (a folder in its place) is logged.
inline std::optional<std::string> readCandidate(const std::string& path) {
    std::string error;
    std::optional<std::string> text = readFile(path, &error);
    std::error_code ec;
    if (!text && std::filesystem::exists(path, ec)) log::error("cannot load script {}", error);
    return text;
}

}  // namespace engine::lua
