/*
 * Turns a serialized FileDescriptorSet into message and enum types inside the schema. load sweeps
 * over the files, adding those whose imports are present, until none are left or a sweep gets
 * nowhere. addFile works in two phases: it creates the types and their fields, then resolvePending
 * links type names and parses defaults. pending_ carries the fields from the first phase to the
 * second.
 */
#include "luamods/protobuf_c/SchemaLoader.h"

#include <google/protobuf/descriptor.pb.h>

#include <cstdlib>
#include <new>

#include "luamods/descriptor/BytesDefault.h"
#include "luamods/protobuf_c/Schema.h"

namespace city::luamods::pbc {

namespace pb = google::protobuf;

namespace {

// A tag is a 32-bit value whose low three bits are the wire type, which leaves 29 bits for the
// field number.
constexpr int32_t kMaxFieldNumber = (1 << 29) - 1;

// An empty scope adds no dot: "" and "Foo" give "Foo", while "pkg" and "Foo" give "pkg.Foo".
std::string join(const std::string& scope, const std::string& name) {
    return scope.empty() ? name : scope + "." + name;
}

// Descriptors write fully qualified names with a leading dot, but schema keys have none:
// ".pkg.Foo" becomes "pkg.Foo".
std::string stripDot(const std::string& name) {
    return !name.empty() && name[0] == '.' ? name.substr(1) : name;
}

void parseDefault(Field& field) {
    const std::string& text = field.defaultText;
    const char* s = text.c_str();
    switch (field.type) {
        case FieldType::Double:
        case FieldType::Float:
            // strtod also reads "inf", "-inf" and "nan", the spellings descriptors use for those
            // values.
            field.defaultReal = std::strtod(s, nullptr);
            break;
        case FieldType::Bool:
            field.defaultInt = text == "true" ? 1 : 0;
            break;
        case FieldType::String:
            field.defaultBytes = text;
            break;
        case FieldType::Bytes:
            // Bytes defaults are stored C-escaped in a descriptor, whereas string defaults are
            // plain text.
            field.defaultBytes = descriptor::unescapeBytes(text);
            break;
        case FieldType::UInt32:
        case FieldType::UInt64:
        case FieldType::Fixed32:
        case FieldType::Fixed64:
            // Unsigned parsing keeps the upper half of the range: "18446744073709551615" is stored
            // as -1 with the same 64 bits, where strtoll would clamp it to the signed maximum.
            field.defaultInt = static_cast<int64_t>(std::strtoull(s, nullptr, 0));
            break;
        // resolve sets enum defaults itself, because they are value names that need the linked
        // enum type.
        case FieldType::Enum:
        case FieldType::Message:
        case FieldType::Group:
            break;
        default:
            field.defaultInt = std::strtoll(s, nullptr, 0);
    }
}

// Only fixed-width and varint values can be packed; the types excluded here have no packed form.
bool packedByDefault(FieldType type) {
    return type != FieldType::String && type != FieldType::Bytes && type != FieldType::Message &&
           type != FieldType::Group;
}

}  // namespace

bool SchemaLoader::load(std::string_view bytes) {
    try {
        pb::FileDescriptorSet set;
        if (!set.ParseFromArray(bytes.data(), static_cast<int>(bytes.size()))) {
            schema_.setError("register fail: not a FileDescriptorSet");
            return false;
        }
        std::vector<const pb::FileDescriptorProto*> waiting;
        // Files whose name is already registered are left out, so loading the same set again
        // succeeds without changes. The pointers refer into set and are good only within this
        // call.
        for (const auto& file : set.file())
            if (!schema_.hasFile(file.name())) waiting.push_back(&file);
        bool progress = true;
        // Files may come in any order. If c imports b and b imports a, the order c, b, a takes
        // three sweeps: a, then b, then c. A sweep that adds nothing means an import is absent or
        // circular, and ends the loop.
        while (!waiting.empty() && progress) {
            progress = false;
            for (auto it = waiting.begin(); it != waiting.end();) {
                if (schema_.hasFile((*it)->name())) {  // same name twice in one set
                    it = waiting.erase(it);
                } else if (ready(**it)) {
                    addFile(**it);
                    it = waiting.erase(it);
                    progress = true;
                } else {
                    ++it;
                }
            }
        }
        // Files added by earlier sweeps stay registered on this failure, so a later call that
        // supplies the import skips them and adds the rest.
        if (!waiting.empty()) {
            schema_.setError("register fail: missing dependency of " + waiting.front()->name());
            return false;
        }
        return true;
    } catch (const std::bad_alloc&) {
        schema_.setError("register fail: out of memory");
        return false;
    }
}

bool SchemaLoader::ready(const pb::FileDescriptorProto& file) const {
    for (const auto& dependency : file.dependency())
        if (!schema_.hasFile(dependency)) return false;
    return true;
}

void SchemaLoader::addFile(const pb::FileDescriptorProto& file) {
    // Must be set before any field is added, since addField reads it to choose the packed default.
    proto3_ = file.syntax() == "proto3";
    const std::string& package = file.package();
    for (const auto& e : file.enum_type())
        addEnum(e, package);
    for (const auto& m : file.message_type())
        addMessage(m, package);
    for (const auto& x : file.extension())
        addExtension(x, package);
    schema_.addFile(file.name());
    // Names are linked only after all types of the file exist, so a field may refer to a message
    // declared further down.
    resolvePending();
}

void SchemaLoader::addMessage(const pb::DescriptorProto& proto, const std::string& scope) {
    std::string name = join(scope, proto.name());
    // A null type means the name is taken. The existing type then gains no fields from this
    // descriptor, but nested types and extensions are still visited.
    MessageType* type = schema_.addMessage(name);
    for (const auto& e : proto.enum_type())
        addEnum(e, name);
    for (const auto& m : proto.nested_type())
        addMessage(m, name);
    if (type)
        for (const auto& f : proto.field())
            addField(*type, f, f.name());
    for (const auto& x : proto.extension())
        addExtension(x, name);
}

void SchemaLoader::addEnum(const pb::EnumDescriptorProto& proto, const std::string& scope) {
    EnumType* type = schema_.addEnum(join(scope, proto.name()));
    if (!type) return;
    for (const auto& value : proto.value())
        type->add(value.name(), value.number());
}

void SchemaLoader::addExtension(const pb::FieldDescriptorProto& proto, const std::string& scope) {
    MessageType* extendee = schema_.mutableMessage(stripDot(proto.extendee()));
    // An extension is stored under its scoped name, such as "pkg.ext", while ordinary fields use
    // their short name. It is ignored if the extended message is not in the schema.
    if (extendee) addField(*extendee, proto, join(scope, proto.name()));
}

void SchemaLoader::addField(MessageType& owner, const pb::FieldDescriptorProto& proto,
                            std::string name) {
    // Fields with a number outside the range, and groups below, are skipped without failing the
    // load.
    if (proto.number() <= 0 || proto.number() > kMaxFieldNumber) return;
    if (proto.type() == pb::FieldDescriptorProto::TYPE_GROUP) return;
    auto field = std::make_unique<Field>();
    field->name = std::move(name);
    field->number = proto.number();
    // Without a type the name decides between message and enum.
    field->type = proto.has_type() ? static_cast<FieldType>(proto.type()) : FieldType::Message;
    field->label = static_cast<Label>(proto.label());
    field->settle();
    field->typeName = stripDot(proto.type_name());
    field->hasDefaultText = proto.has_default_value();
    field->defaultText = proto.default_value();
    // An explicit packed option wins over the syntax. Without one, a repeated int32 is packed in a
    // proto3 file and unpacked otherwise.
    field->packed = field->repeated() &&
                    (proto.options().has_packed() ? proto.options().packed()
                                                  : proto3_ && packedByDefault(field->type));
    // The message type takes ownership; pending_ only borrows the pointer. A field that add turns
    // down is not queued.
    if (Field* added = owner.add(std::move(field))) pending_.push_back(added);
}

// Links the type name and lets the kind found decide the field's type, so a field first assumed to
// be a message can become an enum here. An unknown name leaves the type as it was, with no link.
void SchemaLoader::resolve(Field& field) {
    bool named = field.type == FieldType::Message || field.type == FieldType::Enum;
    if (named && !field.typeName.empty()) {
        if (const EnumType* e = schema_.enumType(field.typeName)) {
            field.type = FieldType::Enum;
            field.enumType = e;
        } else if (const MessageType* m = schema_.message(field.typeName)) {
            field.type = FieldType::Message;
            field.message = m;
        }
    }
    // Runs a second time because the lookup above may have changed the type since addField called
    // it.
    field.settle();
    if (field.type == FieldType::Enum) {
        const int32_t* id = nullptr;
        // An enum default is a value name. If it is absent or unknown, the enum's firstId() is
        // used, or 0 when the enum itself was not found.
        if (field.enumType && field.hasDefaultText) id = field.enumType->idOf(field.defaultText);
        field.defaultInt = id ? *id : (field.enumType ? field.enumType->firstId() : 0);
    } else if (field.hasDefaultText) {
        parseDefault(field);
    }
}

void SchemaLoader::resolvePending() {
    for (Field* field : pending_)
        resolve(*field);
    pending_.clear();
}

}  // namespace city::luamods::pbc
