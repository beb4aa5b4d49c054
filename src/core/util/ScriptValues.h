#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/util/ScriptDictionary.h"
#include "core/util/ScriptList.h"
#include "engine/scene/Object.h"

namespace city {

// Values as scripts hand them over: numbers, lists and tables of strings,
// random numbers, the clock, field checks.
class ScriptValues {
public:
    // Numbers round half to even, texts must hold a number
    // (std::invalid_argument otherwise; std::out_of_range when it does not fit).
    static int32_t Int(double value);
    static int32_t Int(const std::string& text);
    static int64_t Long(double value);
    static int64_t Long(const std::string& text);
    // As a 32-bit float, rounded to two decimals.
    static float Float(double value);
    static float Float(const std::string& text);

    using StringList = ScriptList<std::string>;
    using StringDict = ScriptDictionary<std::string>;
    using IntDict = ScriptDictionary<int>;
    static std::shared_ptr<StringList> ListString() { return std::make_shared<StringList>(); }
    static std::shared_ptr<StringList> ListStringToList(const StringList& list) {
        return std::make_shared<StringList>(list);
    }
    static std::shared_ptr<StringDict> NewStringDict() { return std::make_shared<StringDict>(); }
    static std::shared_ptr<IntDict> NewIntDict() { return std::make_shared<IntDict>(); }
    // Throws std::out_of_range for a missing key.
    template <class V>
    static const V& GetObjectFromDict(const ScriptDictionary<V>& dict, const std::string& key) {
        return dict.get_Item(key);
    }

    // The text after the last "_", or the whole text.
    static std::string Uid(const std::string& uid);
    // From min to max - 1.
    static int Random(int min, int max);
    // From min to max, both included.
    static float Random(float min, float max);
    // Milliseconds since 1970-01-01 00:00 UTC.
    static int64_t GetTime();
    // The object's registered type has the field and its value is not empty.
    static bool GetFieldChecker(const engine::Object* instance, const std::string& name);
};

}  // namespace city
