/*
 * Exercises the schema database behind the Lua module: loading descriptor sets, querying types,
 * fields and enums, clearing, merging and reloading. Most tests query the schemas the fixture has
 * already loaded; the others build a set with SetBuilder, pass its bytes to Lua as a global and
 * load it on top. Successive eval calls in a test act on the same database, so later expectations
 * depend on earlier loads and clears. Lookups that find nothing return no values at all, which is
 * why tests count results with select('#', ...).
 */
#include <google/protobuf/descriptor.pb.h>

#include "LuaPbFixture.h"

namespace {

namespace gp = google::protobuf;

using PbSchema = LuaPbFixture;

// A one-file descriptor set built by hand, for load cases protoc would refuse.
class SetBuilder {
public:
    explicit SetBuilder(const std::string& syntax = "proto3", const std::string& package = "") {
        file_ = set_.add_file();
        // Every builder uses this same file name, so tests that load two sets also show that a
        // repeated name does not block the second load.
        file_->set_name("hand.proto");
        if (!package.empty()) file_->set_package(package);
        file_->set_syntax(syntax);
    }
    gp::DescriptorProto* message(const std::string& name) {
        auto* message = file_->add_message_type();
        message->set_name(name);
        return message;
    }
    // The label starts as optional; callers that need a repeated field, a type name or a default
    // change it through the returned pointer.
    static gp::FieldDescriptorProto* field(gp::DescriptorProto* message, const std::string& name,
                                           int number, gp::FieldDescriptorProto::Type type) {
        auto* field = message->add_field();
        field->set_name(name);
        field->set_number(number);
        field->set_type(type);
        field->set_label(gp::FieldDescriptorProto::LABEL_OPTIONAL);
        return field;
    }
    gp::FileDescriptorProto* file() { return file_; }
    std::string bytes() const { return set_.SerializeAsString(); }

private:
    // set_ owns the file, messages and fields, and file_ and the pointers handed out refer into
    // it, so they last only as long as the builder.
    gp::FileDescriptorSet set_;
    gp::FileDescriptorProto* file_;
};

TEST_F(PbSchema, LoadReportsWhereItStopped) {
    // Lua's escapes are decimal: 16 is a tag for field 2, whose varint takes bytes 2 to 4 and is
    // skipped. 10 and 2 open a file of two bytes, in which 18 and 3 announce a string of three
    // bytes that is not there. The offset counts from 1 and names that length byte, number 8.
    EXPECT_EQ(eval("return pb.load('\\16\\255\\255\\1\\10\\2\\18\\3')"), "false,8");
    EXPECT_EQ(eval("return pb.load(SCHEMAS) == true, select(2, pb.load(SCHEMAS)) == #SCHEMAS + 1"),
              "true,true");
    // An empty set is valid, and the position is one past the end, here 1.
    EXPECT_EQ(eval("return pb.load('')"), "true,1");
}

TEST_F(PbSchema, LoadfileReadsAFileOrReportsWhyNot) {
    EXPECT_EQ(eval(std::string("return pb.loadfile('") + PB_TEST_SCHEMAS + "')"),
              "true," + std::to_string(readFile(PB_TEST_SCHEMAS).size() + 1));
    // Failure to open gives nil, the system's message and the error number, unlike a parse
    // failure, which gives false and an offset.
    EXPECT_EQ(eval("return pb.loadfile('/nonexistent/x.pb')"),
              "nil,/nonexistent/x.pb: No such file or directory,2");
}

TEST_F(PbSchema, TypeReportsNameBasenameAndKind) {
    EXPECT_EQ(eval("return pb.type('game.Player')"), ".game.Player,Player,message");
    EXPECT_EQ(eval("return pb.type('.game.Kind')"), ".game.Kind,Kind,enum");
    // Map fields have a generated entry type, which is reported as map and not as message.
    EXPECT_EQ(eval("return pb.type('game.Bag.CountsEntry')"),
              ".game.Bag.CountsEntry,CountsEntry,map");
    EXPECT_EQ(eval("return select('#', pb.type('game.Nothing'))"), "0");
}

TEST_F(PbSchema, TypesIteratesEveryTypeOnce) {
    // The count of 17 includes the map entry types and follows the schema file, so adding a type
    // there means changing it here.
    EXPECT_EQ(eval(R"(
        local seen, count = {}, 0
        for name, basename, kind in pb.types() do
            assert(not seen[name]); seen[name] = kind; count = count + 1
        end
        return count, seen['.game.Player'], seen['.Color'], seen['.game.Bag.PlacesEntry']
    )"),
              "17,message,enum,map");
}

TEST_F(PbSchema, FieldDescribesOneField) {
    // The results are name, number, type, default and label, with packed standing in for repeated
    // where it applies. A oneof member such as code adds the oneof's name and index.
    EXPECT_EQ(eval("return pb.field('TestEnum', 'color')"), "color,1,.Color,nil,optional");
    EXPECT_EQ(eval("return pb.field('TestEnum', 1)"), "color,1,.Color,nil,optional");
    EXPECT_EQ(eval("return pb.field('MyMessage', 'intList')"), "intList,1,int32,nil,packed");
    EXPECT_EQ(eval("return pb.field('MyMessage', 'nopacks')"), "nopacks,2,int32,nil,repeated");
    EXPECT_EQ(eval("return pb.field('Defaults', 'title')"), "title,2,string,mayor,optional");
    EXPECT_EQ(eval("return pb.field('Defaults', 'dense')"), "dense,10,int32,nil,packed");
    EXPECT_EQ(eval("return pb.field('Defaults', 'list')"), "list,7,int32,nil,repeated");
    EXPECT_EQ(eval("return pb.field('game.Bag', 'code')"), "code,4,int32,nil,optional,choice,0");
    EXPECT_EQ(eval("return pb.field('game.Bag', 'counts')"),
              "counts,1,.game.Bag.CountsEntry,nil,repeated");
    EXPECT_EQ(eval("return pb.field('game.Scalars', 'names')"), "names,17,string,nil,repeated");
    EXPECT_EQ(eval("return select('#', pb.field('game.Pos', 'z')), select('#', pb.field('No', 1))"),
              "0,0");
}

TEST_F(PbSchema, FieldsIteratesFieldsOrEnumValues) {
    // For a message the iterator gives the type as a third value; for an enum the name and number
    // are enough.
    EXPECT_EQ(eval(R"(
        local out = {}
        for name, number, type in pb.fields('game.Friend') do out[#out + 1] = name .. number .. type end
        for name, number in pb.fields('game.Kind') do out[#out + 1] = name .. number end
        return table.concat(out, ' ')
    )"),
              "id1int32 name2string KIND_NONE0 KIND_CITY1 KIND_SEA2");
}

TEST_F(PbSchema, EnumMapsNamesAndNumbers) {
    EXPECT_EQ(
        eval("return pb.enum('Color', 1), pb.enum('Color', 'Green'), pb.enum('.Color', 'Red')"),
        "Green,1,0");
    EXPECT_EQ(
        eval("return select('#', pb.enum('Color', 5)), select('#', pb.enum('Color', 'Blue'))"),
        "0,0");
}

TEST_F(PbSchema, ExtensionsBecomePlainFieldsOfTheExtendee) {
    EXPECT_EQ(eval("return pb.field('Holder', 'extra')"), "extra,100,int32,nil,optional");
    // The tag is 100 * 8 + 0 = 800, which as a varint is A0 06.
    EXPECT_EQ(eval("return hex(pb.encode('Holder', {extra=1}))"), "A0 06 01");
}

TEST_F(PbSchema, ClearRemovesFieldsTypesOrEverything) {
    // Once age is removed, encoding skips the key without an error and writes only the name.
    EXPECT_EQ(eval("pb.clear('Person', 'age')\n"
                   "return select('#', pb.field('Person', 'age')), hex(pb.encode('Person', {age=3, "
                   "name='a'}))"),
              "0,0A 01 61");
    // With game.Pos gone, the decoder steps over the two bytes of pos and still reads id = 5
    // behind them, and encoding a pos writes nothing, hence the empty last result.
    EXPECT_EQ(eval("pb.clear('game.Pos')\n"
                   "local t = pb.decode('game.Player', pb.fromhex('3A 02 08 01 08 05'))\n"
                   "return select('#', pb.type('game.Pos')), t.pos, t.id, "
                   "hex(pb.encode('game.Player', {pos={x=1}}))"),
              "0,nil,5,");
    EXPECT_EQ(eval("pb.clear()\nreturn select('#', pb.type('Person')), select('#', "
                   "pb.type('game.Player'))"),
              "0,0");
    // The result goes through a local because returning the call directly would be a tail call,
    // which loses the function name the error text needs.
    EXPECT_EQ(eval("return errorof(function() local r = pb.encode('Person', {}) return r end)"),
              "bad argument #1 to 'encode' (type 'Person' does not exists)");
    EXPECT_EQ(eval("assert(pb.load(SCHEMAS)) return pb.type('Person')"), ".Person,Person,message");
}

TEST_F(PbSchema, LoadingIsAdditiveAndMergesTypes) {
    // The second set defines Shop again without rent, yet rent must still encode afterwards as 08
    // 02, so a load adds fields and leaves the earlier ones.
    SetBuilder first("proto3", "town");
    SetBuilder::field(first.message("Shop"), "rent", 1, gp::FieldDescriptorProto::TYPE_INT32);
    SetBuilder second("proto3", "town");
    auto* shop = second.message("Shop");
    SetBuilder::field(shop, "owner", 2, gp::FieldDescriptorProto::TYPE_STRING);
    // A reference to a type no file defines.
    auto* stock = SetBuilder::field(shop, "stock", 3, gp::FieldDescriptorProto::TYPE_MESSAGE);
    // The undefined type becomes an empty message type: pb.type reports it, and stock = {} encodes
    // as 1A 00.
    stock->set_type_name(".town.Stock");
    setGlobalBytes("FIRST", first.bytes());
    setGlobalBytes("SECOND", second.bytes());
    EXPECT_EQ(eval("assert(pb.load(FIRST)); assert(pb.load(SECOND))\n"
                   "pb.option('encode_order')\n"
                   "return hex(pb.encode('town.Shop', {rent=2, owner='o', stock={}})), "
                   "pb.type('town.Stock')"),
              "08 02 12 01 6F 1A 00,.town.Stock,Stock,message");
}

TEST_F(PbSchema, ExplicitPackedWinsAndBytesAreNeverPacked) {
    SetBuilder set("proto3");
    auto* message = set.message("Flags");
    auto* loose = SetBuilder::field(message, "loose", 1, gp::FieldDescriptorProto::TYPE_INT32);
    loose->set_label(gp::FieldDescriptorProto::LABEL_REPEATED);
    // Repeated numbers are packed by default in proto3, so this explicit false must win and give
    // each element its own tag: 08 01 08 02.
    loose->mutable_options()->set_packed(false);
    auto* words = SetBuilder::field(message, "words", 2, gp::FieldDescriptorProto::TYPE_STRING);
    words->set_label(gp::FieldDescriptorProto::LABEL_REPEATED);
    // Strings cannot be packed in the wire format, so the option has no effect and 'a' keeps its
    // own tag and length.
    words->mutable_options()->set_packed(true);
    setGlobalBytes("FLAGS", set.bytes());
    EXPECT_EQ(eval("assert(pb.load(FLAGS))\n"
                   "return hex(pb.encode('Flags', {loose={1,2}})), pb.field('Flags', 'loose')"),
              "08 01 08 02,loose,1,int32,nil,repeated");
    EXPECT_EQ(eval("return hex(pb.encode('Flags', {words={'a'}}))"), "12 01 61");
}

TEST_F(PbSchema, FieldGivenOnlyATypeNameTakesItsKind) {
    SetBuilder set("proto2");
    auto* message = set.message("Tag");
    auto* kind = message->add_field();
    kind->set_name("kind");
    kind->set_number(1);
    // No type is set, so the loader has to learn from .Color, already loaded by the fixture, that
    // this is an enum; only then can 'Green' encode as 1.
    kind->set_type_name(".Color");
    setGlobalBytes("TAG", set.bytes());
    EXPECT_EQ(eval("assert(pb.load(TAG))\n"
                   "return hex(pb.encode('Tag', {kind='Green'})), pb.field('Tag', 'kind')"),
              "08 01,kind,1,.Color,nil,optional");
}

TEST_F(PbSchema, EachInterpreterHasItsOwnDatabase) {
    lua_State* other = luaL_newstate();
    luaL_openlibs(other);
    lua_pushcfunction(other, luaopen_pb);
    lua_call(other, 0, 1);
    // The module table stays at the bottom of the stack below any results of the call, so a stack
    // height of 1 means that type returned nothing.
    lua_getfield(other, -1, "type");
    lua_pushstring(other, "Person");
    lua_call(other, 1, LUA_MULTRET);
    EXPECT_EQ(lua_gettop(other), 1);  // only the module table: no such type there
    lua_close(other);
    // A second open in the same interpreter shares the database.
    lua_pushcfunction(L, luaopen_pb);
    lua_call(L, 0, 1);
    lua_setglobal(L, "pb2");
    EXPECT_EQ(eval("return pb2.type('Person')"), ".Person,Person,message");
}

TEST_F(PbSchema, HexHelpers) {
    EXPECT_EQ(eval("return pb.tohex('\\10\\3\\1'), pb.tohex('')"), "0A 03 01,");
    // Decoding accepts lower-case digits and skips white space, line breaks included.
    EXPECT_EQ(eval("return pb.fromhex('0a 03\\n01') == '\\10\\3\\1'"), "true");
    EXPECT_EQ(eval("return errorof(function() local r = pb.fromhex('0G') return r end)"),
              "bad argument #1 to 'fromhex' (invalid hex string)");
}

TEST_F(PbSchema, ReloadingATypeRebuildsItsDefaultsButKeepsGivenOnes) {
    SetBuilder set("proto2");
    auto* defaults = set.message("Defaults");
    SetBuilder::field(defaults, "level", 1, gp::FieldDescriptorProto::TYPE_INT32)
        ->set_default_value("8");
    auto* person = set.message("Person");
    SetBuilder::field(person, "age", 2, gp::FieldDescriptorProto::TYPE_INT32)
        ->set_default_value("30");
    setGlobalBytes("RELOAD", set.bytes());
    // The defaults of Defaults are read before the load, so a table from the old schema exists and
    // must give way: level goes from 7 to 8. The table given for Person must remain the very same
    // object, although the new schema declares a default for age.
    EXPECT_EQ(eval("local before = pb.defaults('Defaults').level\n"
                   "local mine = {age = 1}\n"
                   "pb.defaults('Person', mine)\n"
                   "assert(pb.load(RELOAD))\n"
                   "return before, pb.defaults('Defaults').level, pb.defaults('Person') == mine"),
              "7,8,true");
}

}  // namespace
