/*
 * Saves the current screen image as a PNG through a temporary neighbour file; it draws nothing
 * itself, so a frame must have been rendered first.
 */
#include "engine/render/ScreenCapture.h"

#include <fstream>

#include "engine/render/RenderSystem.h"

namespace engine {

bool ScreenCapture::writePng(RenderSystem& render, const std::filesystem::path& file,
                             std::string* error) {
    const std::vector<uint8_t> png = render.screen().encodeToPng();
    if (png.empty()) {
        if (error) *error = "the screen image is empty";
        return false;
    }
    // Write beside the target and rename, so a failed write leaves no half file.
    const std::filesystem::path partial = file.string() + ".partial";
    {
        // The inner scope closes the stream before the rename below.
        std::ofstream out(partial, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(png.data()),
                  static_cast<std::streamsize>(png.size()));
        if (!out) {
            if (error) *error = "cannot write '" + file.string() + "'";
            // A failed clean-up is ignored so that the caller hears of the write error.
            std::error_code ignored;
            std::filesystem::remove(partial, ignored);
            return false;
        }
    }
    std::error_code renameError;
    std::filesystem::rename(partial, file, renameError);
    if (renameError) {
        if (error) *error = "cannot write '" + file.string() + "': " + renameError.message();
        // The message has already been copied out, so the error code can be reused here.
        std::filesystem::remove(partial, renameError);
        return false;
    }
    return true;
}

}  // namespace engine
