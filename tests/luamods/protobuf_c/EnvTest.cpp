/*
 * Covers the environment that holds registered schemas: its function table, type and enum lookups,
 * registration, stored errors and ownership. The fixture supplies env with SCHEMAS and a collector
 * that owns it; tests that need other contents make an environment of their own and delete it or
 * give it to a new collector. Failures surface in different ways, as a raise, a missing result or
 * a text kept for _last_error, and the checks tell these apart.
 */
#include "PbcFixture.h"

namespace city::luamods::pbc::test {
namespace {

using PbcEnvTest = PbcTest;

TEST_F(PbcEnvTest, RegistersGlobalTableWithAllFunctions) {
    // The global table, package.loaded and require must give the same table object, or scripts
    // reaching it by different routes could see different functions.
    EXPECT_EQ(eval("return protobuf.c == package.loaded['protobuf.c'] and "
                   "protobuf.c == require('protobuf.c')"),
              "true");
    const char* names[] = {
        "_env_new",
        "_env_delete",
        "_env_register",
        "_env_type",
        "_env_enum_id",
        "_last_error",
        "_gc",
        "_add_pattern",
        "_add_rmessage",
        "_rmessage_new",
        "_rmessage_delete",
        "_rmessage_integer",
        "_rmessage_int32",
        "_rmessage_int64",
        "_rmessage_int52",
        "_rmessage_uint52",
        "_rmessage_real",
        "_rmessage_string",
        "_rmessage_message",
        "_rmessage_size",
        "_wmessage_new",
        "_wmessage_delete",
        "_wmessage_integer",
        "_wmessage_real",
        "_wmessage_string",
        "_wmessage_message",
        "_wmessage_int32",
        "_wmessage_int64",
        "_wmessage_int52",
        "_wmessage_uint52",
        "_wmessage_buffer",
        "_wmessage_buffer_string",
        "_pattern_new",
        "_pattern_size",
        "_pattern_pack",
        "_pattern_unpack",
        "_pattern_delete",
        "_decode",
    };
    for (const char* name : names)
        EXPECT_EQ(eval(std::string("return type(c.") + name + ")"), "function") << name;
    // The loop above proves that the listed names exist; this count proves that there are no
    // others. A new function needs both its name in the list and a higher number here.
    EXPECT_EQ(eval("local n = 0 for _ in pairs(c) do n = n + 1 end return n"), "38");
}

TEST_F(PbcEnvTest, NewEnvKnowsDescriptorMessages) {
    // Even before any registration, the environment must know the descriptor types. Code 6 + 128
    // marks a repeated message field. Without a field name, _env_type answers true or false
    // instead of a code.
    EXPECT_EQ(exec(R"(
        local e = c._env_new()
        assert(c._env_type(e, 'google.protobuf.FileDescriptorSet') == true)
        local code, sub = c._env_type(e, 'google.protobuf.FileDescriptorSet', 'file')
        assert(code == 6 + 128 and sub == 'google.protobuf.FileDescriptorProto', code)
        assert(c._env_type(e, 'tutorial.Person') == false)
        c._env_delete(e)
    )"),
              "");
}

// A null typeName means that the second result of _env_type is expected to be nil, as for plain
// scalars and unknown fields.
struct CodeCase {
    const char* type;
    const char* field;
    int code;
    const char* typeName;
};

TEST_F(PbcEnvTest, FieldTypeCodes) {
    // Several wire kinds share a code: i32 and s32 are both 1, f32 and sf32 both 8. A repeated
    // field adds 128, so ints is 1 + 128 = 129, packed_s64 is 10 + 128 = 138 and phone is 6 + 128
    // = 134. Extensions are looked up by their full name, such as extra.level. An unknown field or
    // type gives 0.
    const CodeCase cases[] = {
        {"kit.Scalars", "i32", 1, nullptr},
        {"kit.Scalars", "s32", 1, nullptr},
        {"kit.Scalars", "u32", 11, nullptr},
        {"kit.Scalars", "i64", 10, nullptr},
        {"kit.Scalars", "s64", 10, nullptr},
        {"kit.Scalars", "u64", 11, nullptr},
        {"kit.Scalars", "f32", 8, nullptr},
        {"kit.Scalars", "sf32", 8, nullptr},
        {"kit.Scalars", "f64", 7, nullptr},
        {"kit.Scalars", "sf64", 7, nullptr},
        {"kit.Scalars", "dbl", 2, nullptr},
        {"kit.Scalars", "flt", 2, nullptr},
        {"kit.Scalars", "flag", 3, nullptr},
        {"kit.Scalars", "text", 5, nullptr},
        {"kit.Scalars", "blob", 9, nullptr},
        {"kit.Scalars", "colour", 4, "kit.Colour"},
        {"kit.Scalars", "child", 6, "kit.Scalars"},
        {"kit.Scalars", "ints", 129, nullptr},
        {"kit.Scalars", "packed_s64", 138, nullptr},
        {"kit.Scalars", "colours", 132, "kit.Colour"},
        {"tutorial.Person", "phone", 134, "tutorial.Person.PhoneNumber"},
        {"tutorial.Person.PhoneNumber", "type", 4, "tutorial.Person.PhoneType"},
        {"tutorial.Person", "extra.level", 1, nullptr},
        {"tutorial.Person", "extra.Scope.title", 5, nullptr},
        {"game.Player", "counts", 134, "game.Player.CountsEntry"},
        {"kit.Scalars", "missing", 0, nullptr},
        {"kit.Nothing", "i32", 0, nullptr},
    };
    for (const auto& c : cases) {
        std::string call = std::string("c._env_type(env, '") + c.type + "', '" + c.field + "')";
        EXPECT_EQ(eval("return " + call), std::to_string(c.code)) << c.type << "." << c.field;
        EXPECT_EQ(eval("return select(2, " + call + ")"), c.typeName ? c.typeName : "nil")
            << c.type << "." << c.field;
    }
}

TEST_F(PbcEnvTest, EnumIds) {
    EXPECT_EQ(eval("return c._env_enum_id(env, 'kit.Colour', 'GREEN')"), "5");
    EXPECT_EQ(eval("return c._env_enum_id(env, 'tutorial.Person.PhoneType', 'WORK')"), "2");
    // An unknown name or an unknown enum gives no result at all, not nil, so the scripts count
    // results with select('#').
    EXPECT_EQ(eval("return select('#', c._env_enum_id(env, 'kit.Colour', 'PINK'))"), "0");
    EXPECT_EQ(eval("return select('#', c._env_enum_id(env, 'kit.Hue', 'RED'))"), "0");
}

TEST_F(PbcEnvTest, RegisteringAFileTwiceIsSilentlySkipped) {
    EXPECT_EQ(exec("c._env_register(env, SCHEMAS)"), "");
    // The second registration must leave the entries of the first intact, not only avoid an error.
    EXPECT_EQ(eval("return c._env_type(env, 'tutorial.Person', 'phone')"), "134");
}

TEST_F(PbcEnvTest, FilesWaitForTheirDependencies) {
    // extras.proto depends on addressbook.proto but is listed first, so it can be registered only
    // after the later entry has been read.
    setGlobalBytes("REVERSED", descriptorSubset({"extras.proto", "addressbook.proto"}));
    EXPECT_EQ(exec(R"(
        local e = c._env_new()
        c._env_register(e, REVERSED)
        assert(c._env_type(e, 'tutorial.Person', 'extra.level') == 1)
        assert(c._env_type(e, 'extra.Scope', 'owner') == 6)
        c._env_delete(e)
    )"),
              "");
}

TEST_F(PbcEnvTest, RegisterFailures) {
    setGlobalBytes("ORPHAN", descriptorSubset({"extras.proto"}));
    setGlobalBytes("BASE", descriptorSubset({"addressbook.proto"}));
    // data is pasted in as a Lua expression, either the name of a global or a quoted string. In
    // the second case byte 10 opens field 1 with length 5 but three bytes follow; in the third,
    // 255 starts a varint that has no next byte.
    struct Case {
        const char* data;
        const char* why;
    } cases[] = {
        {"ORPHAN", "missing dependency"},
        {"'\\10\\5abc'", "not a FileDescriptorSet"},
        {"'\\255'", "not a FileDescriptorSet"},
    };
    for (const auto& c : cases) {
        // The result joins the pcall flag, the raised text and the stored text. The stored text
        // must be read before _env_delete, since it belongs to e.
        std::string code =
            std::string("local e = c._env_new() local ok, err = pcall(c._env_register, e, ") +
            c.data +
            ") local r = tostring(ok) .. '|' .. err .. '|' .. c._last_error(e) "
            "c._env_delete(e) return r";
        std::string result = eval(code);
        // rfind with position 0 can match only at the start, so this is a prefix test. The raise
        // says just "register fail"; the reason is found only in the stored text.
        EXPECT_EQ(result.rfind("false|register fail|register fail: ", 0), 0u) << result;
        EXPECT_NE(result.find(c.why), std::string::npos) << result;
    }
    // A failed file can be registered once its dependency arrives.
    EXPECT_EQ(exec(R"(
        local e = c._env_new()
        assert(not pcall(c._env_register, e, ORPHAN))
        c._env_register(e, BASE)
        c._env_register(e, ORPHAN)
        assert(c._env_type(e, 'extra.Scope', 'owner') == 6)
        c._env_delete(e)
    )"),
              "");
}

TEST_F(PbcEnvTest, LastErrorIsResetAfterReading) {
    // The third argument of find must be followed by true for a plain search, because the dot in
    // 'no.Such' would otherwise match any character. The second read returns '' because the first
    // one cleared the text.
    EXPECT_EQ(exec(R"(
        assert(c._rmessage_new(env, 'no.Such', '') == nil)
        local first = c._last_error(env)
        assert(first:find('no.Such', 1, true), first)
        assert(c._last_error(env) == '')
    )"),
              "");
}

TEST_F(PbcEnvTest, NilHandlesRaise) {
    ASSERT_EQ(exec("w = c._wmessage_new(env, 'kit.Scalars')"), "");
    // A failed _wmessage_new gives nil, so the mistake shows up at the first call that uses the
    // handle. The last case passes a live handle of the wrong kind: w is a writer, not an
    // rmessage, and gets a different text.
    struct Case {
        const char* call;
        const char* error;
    } cases[] = {
        {"c._env_type(nil, 'x')", "userdata 1 is nil"},
        {"c._wmessage_integer(c._wmessage_new(env, 'no.Such'), 'id', 1)", "userdata 1 is nil"},
        {"c._rmessage_size(nil, 'x')", "userdata 1 is nil"},
        {"c._pattern_pack(nil, 'i', 4, 1)", "userdata 1 is nil"},
        {"c._add_rmessage(collector, nil)", "userdata 2 is nil"},
        {"c._rmessage_size(w, 'x')", "userdata 1 is not a live rmessage"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(errorOf(c.call), c.error) << c.call;
    // w was not handed to a collector, so the test has to delete it itself, after the last case
    // that uses it.
    EXPECT_EQ(exec("c._wmessage_delete(w)"), "");
}

TEST_F(PbcEnvTest, CollectorFreesEnvPatternsAndMessages) {
    // Ownership moves to the collector g, which must free each message once although m is added
    // twice. After that, _rmessage_delete leaves m alive, as the later _rmessage_message call on
    // it shows. An environment takes one collector, so a second _gc raises. The first full
    // collection runs the finalizer of g; the second can release the userdata itself.
    EXPECT_EQ(exec(R"(
        local e = c._env_new()
        c._env_register(e, SCHEMAS)
        local g = c._gc(e)
        local m = c._rmessage_new(e, 'kit.Scalars', '\8\1')
        c._add_rmessage(g, m)
        c._add_rmessage(g, m)
        c._rmessage_delete(m)  -- owned by the collector now: left alone
        c._add_rmessage(g, c._rmessage_message(m, 'child', 0))  -- a sub-message: ignored
        local p = c._pattern_new(e, 'kit.Scalars', 'i32 %d')
        c._add_pattern(g, p)
        assert(not pcall(c._gc, e))
        assert(getmetatable(g) == false)  -- __gc is not reachable for a second run
        g = nil
        collectgarbage()
        collectgarbage()
    )"),
              "");
}

// An environment without a collector is the script's to delete; one with a
// collector is the collector's, and an explicit delete leaves it working.
TEST_F(PbcEnvTest, DeleteFreesOnlyAnEnvNoCollectorOwns) {
    EXPECT_EQ(exec(R"(
        local e = c._env_new()
        c._env_register(e, SCHEMAS)
        c._env_delete(e)
        c._env_delete(env)
        assert(c._env_type(env, 'kit.Scalars', 'i32') == 1)
    )"),
              "");
    EXPECT_EQ(errorOf("c._env_delete(nil)"), "userdata 1 is nil");
    // The collector is a real userdata but not an environment handle, and it is refused with the
    // same text as nil.
    EXPECT_EQ(errorOf("c._env_delete(collector)"), "userdata 1 is nil");
}

}  // namespace
}  // namespace city::luamods::pbc::test
