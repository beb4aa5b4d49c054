#pragma once

#include <gtest/gtest.h>
#include <lua.hpp>

#include <memory>
#include <string>
#include <vector>

namespace city::luamods::pbc::test {

// The descriptor set protoc built from proto/*.proto.
std::string testDescriptorSet();
// A set of just the named files of the test set, in the given order.
std::string descriptorSubset(const std::vector<std::string>& files);

// Wire bytes <-> protobuf text format, through libprotobuf as an independent
// reference encoder and decoder.
std::string wireFromText(const std::string& type, const std::string& text);
std::string textFromWire(const std::string& type, const std::string& bytes);

std::string toHex(const std::string& bytes);

// A LuaJIT state with protobuf.c open and, in globals: c (the module), env
// (an environment holding the test set), hex(s) / unhex(h), and the set's
// bytes as SCHEMAS.
class PbcTest : public ::testing::Test {
protected:
    void SetUp() override;

    // Runs a chunk; returns "" on success, else the error message.
    std::string exec(const std::string& code);
    // Runs a chunk expected to raise; returns the message without its
    // "chunk:line: " position.
    std::string errorOf(const std::string& code);
    // Runs a chunk and returns tostring of its first result (or "error: ...").
    std::string eval(const std::string& code);
    void setGlobalBytes(const char* name, const std::string& bytes);

    struct Closer {
        void operator()(lua_State* L) const { lua_close(L); }
    };
    std::unique_ptr<lua_State, Closer> state_;
    lua_State* L = nullptr;
};

}  // namespace city::luamods::pbc::test
