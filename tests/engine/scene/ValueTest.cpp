/*
 * Checks which kind a Value reports for what it was built from, and what its converters return or
 * throw. A table of number cases runs through one parameterized test, so each row is read back as
 * int, int64, double, float and bool. The plain tests cover the other kinds, mismatched reads and
 * a reference whose object is destroyed.
 */
#include <gtest/gtest.h>

#include "engine/scene/Runtime.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Value.h"

using namespace engine;

namespace {

struct NumberCase {
    Value value;
    int asInt;
    double asDouble;
    bool asBool;
};

// GoogleTest finds this by argument-dependent lookup and prints the kind's name in place of the
// struct's raw bytes.
void PrintTo(const NumberCase& c, std::ostream* out) {
    *out << valueTypeName(c.value.type());
}

class Numbers : public ::testing::TestWithParam<NumberCase> {};

TEST_P(Numbers, ConvertBetweenNumberKinds) {
    const NumberCase& c = GetParam();
    EXPECT_EQ(c.value.toInt(), c.asInt);
    EXPECT_EQ(c.value.toInt64(), static_cast<int64_t>(c.asInt));
    EXPECT_DOUBLE_EQ(c.value.toDouble(), c.asDouble);
    EXPECT_FLOAT_EQ(c.value.toFloat(), static_cast<float>(c.asDouble));
    EXPECT_EQ(c.value.toBool(), c.asBool);
}

// The 2.5f row shows the fraction being dropped: it reads as 2 for the integer types, stays 2.5 as
// a double and counts as true.
INSTANTIATE_TEST_SUITE_P(Kinds, Numbers,
                         ::testing::Values(NumberCase{Value(7), 7, 7.0, true},
                                           NumberCase{Value(int64_t{-3}), -3, -3.0, true},
                                           NumberCase{Value(2.5f), 2, 2.5, true},
                                           NumberCase{Value(0.0), 0, 0.0, false},
                                           NumberCase{Value(true), 1, 1.0, true}));

TEST(Value, KindsAndMismatches) {
    EXPECT_EQ(Value().type(), ValueType::None);
    EXPECT_EQ(Value("text").type(), ValueType::String);
    EXPECT_EQ(Value(glm::vec3(1)).type(), ValueType::Vec3);
    EXPECT_EQ(Value(glm::quat(1, 0, 0, 0)).type(), ValueType::Quat);
    EXPECT_EQ(Value(Value::List{Value(1), Value(2)}).type(), ValueType::List);
    // Text that looks like a number is not parsed; reading the wrong kind throws.
    EXPECT_THROW(Value("7").toInt(), std::bad_variant_access);
    EXPECT_THROW(Value(3).toString(), std::bad_variant_access);
    EXPECT_FALSE(Value().toObject());
}

TEST(Value, ObjectReferencesReadNullAfterDestruction) {
    Runtime runtime;
    SceneObject& object = SceneObject::create("held");
    Value value{Ref<SceneObject>(object)};
    EXPECT_EQ(value.type(), ValueType::ObjectRef);
    EXPECT_EQ(value.toObject().get(), &object);
    // The Value still holds its reference here, so that reference must neither keep the object
    // alive nor hand back a stale pointer.
    destroyNow(object);
    EXPECT_FALSE(value.toObject());
}

}  // namespace
