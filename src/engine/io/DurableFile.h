#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace engine::io {

// Writes that survive a crash or power loss: a file is written whole and forced
// to disk before the caller renames it over the old one, and the folder is
// synced after the rename so the new name itself is durable. Any thread.
class DurableFile {
public:
    // Creates or truncates `file`, writes every byte and fsyncs it. False with
    // `error` set (the system's reason) when any step fails; the caller removes
    // the partial file.
    static bool write(const std::filesystem::path& file, std::string_view bytes,
                      std::string* error);
    // Makes a rename inside `folder` durable; failure only weakens crash safety.
    static void syncFolder(const std::filesystem::path& folder);
};

}  // namespace engine::io
