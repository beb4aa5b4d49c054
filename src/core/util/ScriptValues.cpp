/*
 * Turns loosely typed script input into checked numbers, and supplies random numbers, wall-clock
 * time and a field test. Texts are trimmed and parsed whole, while doubles go through one
 * half-to-even rounding step before the range check. The Float overloads both finish in
 * twoDecimals, and both Random overloads draw from one shared engine.
 */
#include "core/util/ScriptValues.h"

#include <fmt/format.h>
#include <algorithm>
#include <cfenv>
#include <charconv>
#include <chrono>
#include <cmath>
#include <limits>
#include <random>
#include <stdexcept>

#include "engine/scene/Ref.h"
#include "engine/scene/TypeRegistry.h"

namespace city {
namespace {

// The result is a view into the caller's text, so that text must outlive it. Blank input gives an
// empty view.
std::string_view trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

template <class T>
T parseInteger(const std::string& text) {
    std::string_view digits = trimmed(text);
    // std::from_chars does not accept a leading plus sign, so it is dropped first.
    if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
    T value{};
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (error == std::errc::result_out_of_range)
        throw std::out_of_range("'" + text + "' is too large or too small for an integer");
    // Requiring end to reach the last character rejects trailing text: "12a" stops after 12 and
    // throws.
    if (digits.empty() || error != std::errc() || end != digits.data() + digits.size())
        throw std::invalid_argument("'" + text + "' is not an integer");
    return value;
}

double parseNumber(const std::string& text) {
    std::string_view digits = trimmed(text);
    if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
    double value = 0.0;
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (digits.empty() || error != std::errc() || end != digits.data() + digits.size())
        throw std::invalid_argument("'" + text + "' is not a number");
    return value;
}

// Round half to even, as the platform's default rounding mode does.
double roundEven(double value) {
    // The caller's rounding mode is saved and put back, since it applies to the whole thread.
    const int mode = std::fegetround();
    std::fesetround(FE_TONEAREST);
    const double rounded = std::nearbyint(value);
    std::fesetround(mode);
    return rounded;
}

template <class T>
T roundedInteger(double value) {
    const double rounded = roundEven(value);
    // The upper bound is -min because that power of two is exact as a double, whereas the int64_t
    // maximum is not. For int32_t, 2147483647.5 rounds to 2147483648 and is refused. The isfinite
    // test catches NaN, which would pass both comparisons.
    if (!std::isfinite(rounded) || rounded < static_cast<double>(std::numeric_limits<T>::min()) ||
        rounded >= -static_cast<double>(std::numeric_limits<T>::min())) {
        throw std::out_of_range(fmt::format("{} is too large or too small for an integer", value));
    }
    return static_cast<T>(rounded);
}

// Scaling in double keeps the tie exact: 0.125 becomes 12.5, rounds to the even 12 and returns
// 0.12.
float twoDecimals(float value) {
    return static_cast<float>(roundEven(static_cast<double>(value) * 100.0) / 100.0);
}

std::mt19937& generator() {
    static std::mt19937 engine{std::random_device{}()};
    return engine;
}

}  // namespace

int32_t ScriptValues::Int(double value) {
    return roundedInteger<int32_t>(value);
}

int32_t ScriptValues::Int(const std::string& text) {
    return parseInteger<int32_t>(text);
}

int64_t ScriptValues::Long(double value) {
    return roundedInteger<int64_t>(value);
}

int64_t ScriptValues::Long(const std::string& text) {
    return parseInteger<int64_t>(text);
}

float ScriptValues::Float(double value) {
    return twoDecimals(static_cast<float>(value));
}

float ScriptValues::Float(const std::string& text) {
    return twoDecimals(static_cast<float>(parseNumber(text)));
}

std::string ScriptValues::Uid(const std::string& uid) {
    const auto last = uid.rfind('_');
    return last == std::string::npos ? uid : uid.substr(last + 1);
}

int ScriptValues::Random(int min, int max) {
    // The distribution needs its lower bound at or below its upper one, so an empty range returns
    // min. Random(1, 4) yields 1, 2 or 3.
    if (max <= min) return min;
    return std::uniform_int_distribution<int>(min, max - 1)(generator());
}

float ScriptValues::Random(float min, float max) {
    if (max <= min) return min;
    // Closed interval: the next float above max is the open bound.
    const float above = std::nextafter(max, std::numeric_limits<float>::infinity());
    return std::min(std::uniform_real_distribution<float>(min, above)(generator()), max);
}

int64_t ScriptValues::GetTime() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

bool ScriptValues::GetFieldChecker(const engine::Object* instance, const std::string& name) {
    if (!instance) return false;
    const engine::TypeInfo* type = engine::TypeRegistry::instance().typeOf(*instance);
    const engine::FieldInfo* field = type ? type->findField(name) : nullptr;
    if (!field || !field->get) return false;
    const engine::Value value = field->get(*instance);
    if (value.isNone()) return false;
    // An object reference counts only when it leads to an object; other kinds of value pass once
    // they are not none.
    return !value.holds<engine::Ref<engine::Object>>() || value.toObject();
}

}  // namespace city
