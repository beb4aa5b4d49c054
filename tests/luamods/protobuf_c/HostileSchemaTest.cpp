/*
 * Feeds the environment descriptor sets that a normal schema compiler would not produce, built by
 * hand or damaged byte by byte. oddFile and addField assemble such a set with protobuf's own
 * classes, and the tests register it and then look up fields or decode with the result. Bad fields
 * must be dropped without losing their neighbours, and damage must end in a working registration
 * or a "register fail" error. Two environments are also checked for leaking field names into each
 * other.
 */
#include <google/protobuf/descriptor.pb.h>

#include "PbcFixture.h"

namespace city::luamods::pbc::test {
namespace {

namespace pb = google::protobuf;

using PbcHostileSchemaTest = PbcTest;

// Adds one optional field to m, which keeps ownership of the returned pointer. A type of 0 leaves
// the type unset, which is free for this use because descriptor types start at 1; the reader must
// then find the kind from typeName.
pb::FieldDescriptorProto* addField(pb::DescriptorProto* m, const char* name, int number, int type,
                                   const char* typeName = nullptr) {
    auto* f = m->add_field();
    f->set_name(name);
    f->set_number(number);
    f->set_label(pb::FieldDescriptorProto::LABEL_OPTIONAL);
    if (type) f->set_type(static_cast<pb::FieldDescriptorProto::Type>(type));
    if (typeName) f->set_type_name(typeName);
    return f;
}

// A hand-made file no protoc would write: bad numbers, clashing fields,
// types named by their name only, references to types that do not exist.
std::string oddFile() {
    pb::FileDescriptorSet set;
    auto* file = set.add_file();
    file->set_name("odd.proto");
    file->set_package("odd");
    auto* e = file->add_enum_type();
    e->set_name("Mode");
    auto* v = e->add_value();
    v->set_name("ON");
    v->set_number(4);
    auto* m = file->add_message_type();
    m->set_name("M");
    using T = pb::FieldDescriptorProto;
    addField(m, "zero", 0, T::TYPE_INT32);
    addField(m, "negative", -3, T::TYPE_INT32);
    // 1 << 29 is 536870912, one more than the highest field number protobuf permits. The field
    // "last" below sits exactly on that limit.
    addField(m, "huge", 1 << 29, T::TYPE_INT32);
    // The stray enum name must not change the kind: the stated int32 type wins and the code stays
    // 1.
    addField(m, "plain", 1, T::TYPE_INT32, ".odd.Mode");
    addField(m, "plain", 2, T::TYPE_STRING);  // name taken
    addField(m, "again", 1, T::TYPE_STRING);  // number taken
    addField(m, "mode", 3, 0, ".odd.Mode");
    addField(m, "self", 4, 0, ".odd.M");
    addField(m, "ghost", 5, T::TYPE_MESSAGE, ".odd.Missing");
    addField(m, "group", 6, T::TYPE_GROUP, ".odd.M");
    // The tag is 536870911 * 8 + 0 = 0xFFFFFFF8, the varint F8 FF FF FF 0F, so it fills 32 bits.
    // As a sint32, the wire value 1 stands for -1.
    addField(m, "last", 536870911, T::TYPE_SINT32);
    auto* x = file->add_extension();
    x->set_name("lost");
    x->set_number(9);
    x->set_extendee(".odd.Nowhere");
    x->set_type(T::TYPE_INT32);
    return set.SerializeAsString();
}

// Where a name or number clashes, the first field keeps it: "plain" stays an int32 and "again" is
// gone. In the decoded bytes, 2A 02 08 01 is ghost with a two-byte body, 18 04 is mode with the id
// of ON, and the rest is last. ghost has a code of 6 although its type is missing, yet the
// callback is not run for it.
TEST_F(PbcHostileSchemaTest, OddFieldsAreDroppedOrResolvedByName) {
    setGlobalBytes("ODD", oddFile());
    ASSERT_EQ(exec("c._env_register(env, ODD)"), "");
    struct Case {
        const char* field;
        const char* code;
    } cases[] = {
        {"zero", "0"},  {"negative", "0"}, {"huge", "0"}, {"plain", "1"},
        {"again", "0"}, {"mode", "4"},     {"self", "6"}, {"ghost", "6"},
        {"group", "0"}, {"last", "1"},     {"lost", "0"}, {"odd.lost", "0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(eval(std::string("return c._env_type(env, 'odd.M', '") + c.field + "')"), c.code)
            << c.field;
    // The field of a missing type reads as unknown; the rest still decodes.
    EXPECT_EQ(eval("local t = {} local ok = c._decode(env, function() return 'called' end, t, "
                   "'odd.M', unhex('2A020801' .. '1804' .. 'F8FFFFFF0F01')) "
                   "return tostring(ok) .. ' ' .. tostring(t.ghost) .. ' ' .. t.mode .. ' ' .. "
                   "t.last"),
              "true nil ON -1");
    EXPECT_EQ(eval("return c._env_enum_id(env, 'odd.Mode', 'ON')"), "4");
}

// Same type name, other fields: each environment decodes with its own names.
TEST_F(PbcHostileSchemaTest, EnvironmentsKeepTheirOwnFieldNames) {
    pb::FileDescriptorSet set;
    auto* file = set.add_file();
    file->set_name("other.proto");
    file->set_package("kit");
    auto* m = file->add_message_type();
    m->set_name("Scalars");
    addField(m, "renamed", 1, pb::FieldDescriptorProto::TYPE_INT32);
    setGlobalBytes("OTHER", set.SerializeAsString());
    // The bytes 08 01 set field 1 in both schemas, so only the key in t differs. Alternating
    // between the environments would expose names cached by type name alone. Dropping g frees the
    // other environment, and the final call shows that env still has its names.
    EXPECT_EQ(eval(R"(
        local function keys(e)
            local t = {}
            assert(c._decode(e, print, t, 'kit.Scalars', '\8\1'))
            return next(t)
        end
        local other = c._env_new()
        local g = c._gc(other)
        c._env_register(other, OTHER)
        local seen = keys(env) .. ' ' .. keys(other) .. ' ' .. keys(env)
        g = nil
        collectgarbage()
        return seen .. ' ' .. keys(env)
    )"),
              "i32 renamed i32 i32");
}

TEST_F(PbcHostileSchemaTest, CorruptedDescriptorSetsRegisterOrFailCleanly) {
    std::string set = descriptorSubset({"addressbook.proto"});
    setGlobalBytes("PERSON", wireFromText("tutorial.Person",
                                          "name: \"A\" id: 1 phone { number: \"2\" type: WORK }"));
    int failures = 0;
    for (size_t i = 0; i < set.size(); ++i) {
        std::string bad = set;
        // XOR with a mask that is not zero changes the byte whatever its value, so no round
        // repeats the intact set.
        bad[i] = static_cast<char>(bad[i] ^ 0x5A);
        setGlobalBytes("BAD", bad);
        // When a damaged set still registers, its schema is used for a decode and a reader. Their
        // results are ignored, because the field layout may have changed; they only have to
        // return. The local collector g owns e on both ways out.
        std::string outcome = eval(R"(
            local e = c._env_new()
            local g = c._gc(e)
            local ok, err = pcall(c._env_register, e, BAD)
            if not ok then return err end
            local t = {}
            c._decode(e, function(_, b) return b end, t, 'tutorial.Person', PERSON)
            local m = c._rmessage_new(e, 'tutorial.Person', PERSON)
            if m then c._rmessage_delete(m) end
            return 'registered'
        )");
        if (outcome != "registered") {
            ++failures;
            EXPECT_NE(outcome.find("register fail"), std::string::npos) << i << ": " << outcome;
        }
    }
    // Guards the loop: if no change were ever refused, the check on the error text would not have
    // run at all.
    EXPECT_GT(failures, 0);
}

}  // namespace
}  // namespace city::luamods::pbc::test
