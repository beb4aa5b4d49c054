#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "DemoServer.h"
#include "OutRecorder.h"
#include "net/Event.h"
#include "net/MinaClient.h"

namespace nettest {

// A Mina client on an empty event queue, its inbox drained into `recorder`.
// `server`, when a test starts one, stops after the client and before the
// recorder.
class ClientFixture : public ::testing::Test {
protected:
    void SetUp() override {
        Mina::Event::clear();
        Mina::Event::clearFiredEvents();
        recorder = std::make_unique<OutRecorder>();
        client = Mina::MinaClient::create();
    }
    void TearDown() override {
        if (Mina::MinaClient::app()) Mina::MinaClient::app()->destroy();
        client.reset();
        server.reset();
        recorder.reset();
        Mina::Event::clear();
        Mina::Event::clearFiredEvents();
    }

    // Connects to the local `port` and drains until the connection is reported.
    void connectTo(int port) {
        const std::size_t before = recorder->statuses.size();
        client->ConnectServer("127.0.0.1", port);
        ASSERT_TRUE(pumpUntil([&] { return recorder->statuses.size() > before; }));
        ASSERT_TRUE(recorder->statuses.back());
    }

    std::unique_ptr<OutRecorder> recorder;
    std::shared_ptr<Mina::MinaClient> client;
    std::unique_ptr<city::demo::DemoServer> server;
};

}  // namespace nettest
