#pragma once

#include "Gate.h"
#include "LoopbackServer.h"
#include "engine/scene/Log.h"
#include "engine/web/DownloadHandlerBuffer.h"
#include "engine/web/WebClient.h"
#include "engine/web/WebRequest.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace engine::test {

std::vector<uint8_t> bytesOf(std::string_view text);
std::string textOf(const std::vector<uint8_t>& bytes);
// Deterministic content where every position differs from its neighbours.
std::string patternText(size_t length);
// Captured lines that begin with `prefix`.
size_t linesStartingWith(const log::CaptureSink& log, std::string_view prefix);

// A loopback server, a web client and frame pumping, as the main loop would do it.
class WebFixture : public testing::Test {
protected:
    void TearDown() override { gate.openAll(); }

    // Pumps frames until the condition holds; false if it never does (a safety
    // bound against hanging, not a measure of speed).
    bool pumpUntil(const std::function<bool()>& condition);
    void pumpUntilDone(const WebRequestPtr& request);
    // Sends with a memory handler.
    WebRequestPtr sendBuffered(WebRequestPtr request);
    static std::string bodyOf(const WebRequestPtr& request);

    Gate gate;
    LoopbackServer server;
    WebClient client;
};

}  // namespace engine::test
