// `cityclient script` runs reach the engine layers the app wires in.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

namespace fs = std::filesystem;

namespace {

// Runs `cityclient script FILE` and returns its exit status and both streams.
std::pair<int, std::string> runScript(const fs::path& file) {
    // The single quotes keep a path with spaces in one piece, and `2>&1` folds standard error into
    // the one stream that popen can read.
    const std::string command =
        std::string("'") + CITYCLIENT_BINARY + "' script --frames 2 '" + file.string() + "' 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return {-1, "popen failed"};
    std::string output;
    char buffer[4096];
    // fread returns 0 at end of file, which ends the loop. Reading to the end before pclose also
    // keeps the child from blocking on a full pipe.
    while (size_t n = fread(buffer, 1, sizeof buffer, pipe))
        output.append(buffer, n);
    const int status = pclose(pipe);
    // A child ended by a signal has no exit status, so it is reported as -1, which a normal exit
    // cannot produce.
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}

TEST(EngineLayersScript, AddsLayerComponentsByTypeNameAndReadsThemBack) {
    const fs::path file = fs::temp_directory_path() /
                          ("cityclient-layers-" + std::to_string(std::random_device()()) + ".lua");
    // The temporary stream closes at the end of this statement, so the script is on disk before
    // the client starts. In the script, a 4 by 2 box centred on the origin reaches x 2 and y 1, so
    // the point (1.5, 0.5) hits it, while a 1 by 1 box would be missed.
    std::ofstream(file) << R"(
        local block = GameObject('Block')
        block.tag = 'MainCamera'
        local camera = block:AddComponent('Camera')
        camera.orthographicSize = 2.5
        local sprite = block:AddComponent('SpriteRenderer')
        sprite.sortingOrder = 7
        local box = block:AddComponent('BoxCollider2D')
        box.size = Vector2(4, 2)
        local hit = Physics2D.OverlapPoint(Vector2(1.5, 0.5))
        print('camera', Camera.main.orthographicSize, 'order', sprite.sortingOrder,
              'box', box.size.x, box.size.y, 'hit', hit == box)
        UpdateBeat:Add(function() print('frame', Time.frameCount, camera.pixelHeight > 0) end))";
    const auto [status, output] = runScript(file);
    fs::remove(file);
    EXPECT_EQ(status, 0) << output;
    // Lua's print puts a tab between its arguments, hence the tabs in the expected text.
    EXPECT_NE(output.find("camera\t2.5\torder\t7\tbox\t4\t2\thit\ttrue"), std::string::npos)
        << output;
    EXPECT_NE(output.find("frame\t2\ttrue"), std::string::npos) << output;
}

}  // namespace
