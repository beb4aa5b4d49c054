/*
 * Gives each test a fresh Lua state with the module open and the test schemas registered, and
 * keeps a libprotobuf codec over the same descriptor set to compare against. SetUp publishes the
 * descriptor bytes and then runs the prelude, which needs them. Tests then run Lua chunks through
 * exec, eval or errorOf, which hand results back as C++ strings and leave the Lua stack as they
 * found it.
 */
#include "PbcFixture.h"

#include <google/protobuf/descriptor.h>
#include <google/protobuf/descriptor.pb.h>
#include <google/protobuf/dynamic_message.h>
#include <google/protobuf/text_format.h>

#include <fstream>
#include <sstream>

#include "luamods/protobuf_c/luaopen_protobuf_c.h"

namespace city::luamods::pbc::test {

namespace pb = google::protobuf;

namespace {

// SCHEMAS must be set before this runs. The extra parentheses around gsub drop its second result,
// the match count, and unhex strips whitespace first so that hex may be written in groups.
const char* kPrelude = R"lua(
c = protobuf.c
function hex(s)
    return (s:gsub('.', function(ch) return string.format('%02X', ch:byte()) end))
end
function unhex(h)
    h = h:gsub('%s', '')
    return (h:gsub('..', function(x) return string.char(tonumber(x, 16)) end))
end
env = c._env_new()
collector = c._gc(env)
c._env_register(env, SCHEMAS)
)lua";

// pool is declared before factory, which holds a pointer to it, so it is built first and destroyed
// last.
struct Reference {
    pb::DescriptorPool pool;
    pb::DynamicMessageFactory factory{&pool};
    Reference() {
        pb::FileDescriptorSet set;
        set.ParseFromString(testDescriptorSet());
        // BuildFile needs a file's imports in the pool already, so this relies on the set listing
        // dependencies first.
        for (const auto& file : set.file())
            pool.BuildFile(file);
    }
    std::unique_ptr<pb::Message> make(const std::string& type) {
        const pb::Descriptor* d = pool.FindMessageTypeByName(type);
        if (!d) return nullptr;
        return std::unique_ptr<pb::Message>(factory.GetPrototype(d)->New());
    }
};

Reference& reference() {
    static Reference r;
    return r;
}

}  // namespace

std::string testDescriptorSet() {
    std::ifstream in(PBC_TEST_DESCRIPTORS, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string descriptorSubset(const std::vector<std::string>& files) {
    pb::FileDescriptorSet all, out;
    all.ParseFromString(testDescriptorSet());
    // Looping over the names on the outside gives the requested order; a name that matches no file
    // adds nothing.
    for (const auto& name : files)
        for (const auto& file : all.file())
            if (file.name() == name) *out.add_file() = file;
    return out.SerializeAsString();
}

std::string wireFromText(const std::string& type, const std::string& text) {
    auto message = reference().make(type);
    pb::TextFormat::Parser parser;
    // Required fields may be missing, so that tests can spell out just the fields they care about.
    parser.AllowPartialMessage(true);
    if (!message || !parser.ParseFromString(text, message.get())) return "<bad text>";
    return message->SerializePartialAsString();
}

std::string textFromWire(const std::string& type, const std::string& bytes) {
    auto message = reference().make(type);
    if (!message || !message->ParsePartialFromString(bytes)) return "<unparsable>";
    return message->ShortDebugString();
}

std::string toHex(const std::string& bytes) {
    static const char* digits = "0123456789ABCDEF";
    std::string out;
    // The bytes must be unsigned, or values from 0x80 up could give a negative index. 0xAC splits
    // into 10 and 12, giving "AC".
    for (unsigned char b : bytes) {
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

void PbcTest::SetUp() {
    state_.reset(luaL_newstate());
    L = state_.get();
    luaL_openlibs(L);
    lua_pushcfunction(L, luaopen_protobuf_c);
    lua_call(L, 0, 0);
    setGlobalBytes("SCHEMAS", testDescriptorSet());
    ASSERT_EQ(exec(kPrelude), "");
}

std::string PbcTest::exec(const std::string& code) {
    int top = lua_gettop(L);
    std::string result;
    // A failed load and a failed call both leave their message on top of the stack. It is copied
    // before settop drops it.
    if (luaL_loadbuffer(L, code.data(), code.size(), "=test") || lua_pcall(L, 0, 0, 0))
        result = lua_tostring(L, -1) ? lua_tostring(L, -1) : "<non-string error>";
    lua_settop(L, top);
    return result;
}

std::string PbcTest::errorOf(const std::string& code) {
    std::string error = exec(code);
    const std::string chunk = "test:";
    if (error.rfind(chunk, 0) == 0) {
        // The search starts after "test:" to find the end of the line number: in "test:1: x" it
        // stops at index 6, and the text from index 8 is returned.
        size_t colon = error.find(": ", chunk.size());
        if (colon != std::string::npos) return error.substr(colon + 2);
    }
    return error.empty() ? "<no error>" : error;
}

std::string PbcTest::eval(const std::string& code) {
    int top = lua_gettop(L);
    std::string result;
    if (luaL_loadbuffer(L, code.data(), code.size(), "=test") || lua_pcall(L, 0, 1, 0)) {
        result = std::string("error: ") + (lua_tostring(L, -1) ? lua_tostring(L, -1) : "?");
    } else {
        // The function has to sit below its argument, so tostring is pushed and then moved under
        // the result. The text is read as a C string that ends at a zero byte, so binary results
        // should go through hex first.
        lua_getglobal(L, "tostring");
        lua_insert(L, -2);
        lua_call(L, 1, 1);
        result = lua_tostring(L, -1);
    }
    lua_settop(L, top);
    return result;
}

void PbcTest::setGlobalBytes(const char* name, const std::string& bytes) {
    lua_pushlstring(L, bytes.data(), bytes.size());
    lua_setglobal(L, name);
}

}  // namespace city::luamods::pbc::test
