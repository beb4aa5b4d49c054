/*
 * Plays one complete remote call in a single Lua state, acting as client and server in turn. Each
 * message is an encoded header and an encoded body, joined and then packed together, and the
 * receiver unpacks and splits them.
 */
#include <gtest/gtest.h>

#include "luamods/sproto/SprotoLua.h"
#include "luamods/sproto/SprotoSchemaBuilder.h"

namespace sprototest {
namespace {

// The request/response round the Lua host library builds on these calls: a packed package
// header followed by the body, split again by the header's byte count.
TEST_F(SprotoLua, RequestAndResponseTravelBehindAPackageHeader) {
    // Only package is loaded as a global, where it replaces Lua's own package table; the dotted
    // names could not be assigned that way.
    loadSchema(SchemaBuilder()
                   .type("package", {{"type", 0, "integer"}, {"session", 1, "integer"}})
                   .type("login.request", {{"user", 0, "string"}, {"token", 1, "binary"}})
                   .type("login.response", {{"ok", 0, "boolean"}, {"motd", 1, "string"}})
                   .protocol("login", 5, "login.request", "login.response")
                   .build(),
               {"package"});
    // decode returns the bytes it consumed as its second result, so the body starts at used + 1.
    // The header's type is a tag, which core.protocol turns back into the name and both body
    // types.
    auto r = run(R"(
        local tag, req, resp = core.protocol(sp, "login")
        local request = core.pack(core.encode(package, {type = tag, session = 9}) ..
                                  core.encode(req, {user = "lin", token = "\0\1"}))

        local bin = core.unpack(request)
        local h, used = core.decode(package, bin)
        local name, serverReq, serverResp = core.protocol(sp, h.type)
        local body = core.decode(serverReq, bin:sub(used + 1))
        local reply = core.pack(core.encode(package, {session = h.session}) ..
                                core.encode(serverResp, {ok = true, motd = "welcome"}))

        local rbin = core.unpack(reply)
        local rh, rused = core.decode(package, rbin)
        return name, diff(body, {user = "lin", token = "\0\1"}),
               diff(rh, {session = 9}), diff(core.decode(resp, rbin:sub(rused + 1)),
                                             {ok = true, motd = "welcome"})
    )");
    // Each empty string is a diff that found no difference.
    EXPECT_EQ(r, (std::vector<std::string>{"login", "", "", ""}));
}

}  // namespace
}  // namespace sprototest
