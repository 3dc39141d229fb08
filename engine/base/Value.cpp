/*
 * Holds one value whose kind is known only at run time and converts it on request. A type tag says
 * which storage counts: the scalar union, the string, or one of two heap-allocated containers that
 * nest further values. Constructors set tag and storage together, and comparisons and accessors
 * branch on the tag. A VECTOR or MAP tag must come with a non-null container, since the accessors
 * dereference it unchecked.
 */
#include "engine/base/Value.h"

#include <climits>
#include <cstdio>
#include <cstdlib>

namespace engine {
namespace {

// The callers pass 9 digits for float and 17 for double, enough for the text to read back as the
// same number. The price is longer text: the double 0.1 becomes 0.10000000000000001.
std::string formatReal(double value, int digits) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*g", digits, value);
    return text;
}

// Out-of-range reals saturate (a plain cast would be undefined); NaN gives 0.
int toInt(double value) {
    // NaN is the only value that differs from itself.
    if (!(value == value)) {
        return 0;
    }
    if (value >= static_cast<double>(INT_MAX)) {
        return INT_MAX;
    }
    if (value <= static_cast<double>(INT_MIN)) {
        return INT_MIN;
    }
    // In range by now; the cast cuts towards zero, so -2.7 gives -2.
    return static_cast<int>(value);
}

}  // namespace

const Value Value::Null;

Value::Value(bool v) : type_(Type::BOOLEAN) { scalar_.boolValue = v; }
Value::Value(int v) : type_(Type::INTEGER) { scalar_.intValue = v; }
Value::Value(float v) : type_(Type::FLOAT) { scalar_.floatValue = v; }
Value::Value(double v) : type_(Type::DOUBLE) { scalar_.doubleValue = v; }
// A null pointer becomes an empty string, not a null value: the type is STRING either way.
Value::Value(const char* v) : type_(Type::STRING), string_(v ? v : "") {}
Value::Value(const std::string& v) : type_(Type::STRING), string_(v) {}
Value::Value(std::string&& v) : type_(Type::STRING), string_(std::move(v)) {}
Value::Value(const ValueVector& v) : type_(Type::VECTOR), vector_(std::make_unique<ValueVector>(v)) {}
Value::Value(ValueVector&& v) : type_(Type::VECTOR), vector_(std::make_unique<ValueVector>(std::move(v))) {}
Value::Value(const ValueMap& v) : type_(Type::MAP), map_(std::make_unique<ValueMap>(v)) {}
Value::Value(ValueMap&& v) : type_(Type::MAP), map_(std::make_unique<ValueMap>(std::move(v))) {}

Value::Value(const Value& other) { copyFrom(other); }

Value::Value(Value&& other) noexcept
    : type_(other.type_), scalar_(other.scalar_), string_(std::move(other.string_)),
      vector_(std::move(other.vector_)), map_(std::move(other.map_)) {
    // The container pointers have just been moved out, so the source must stop claiming a VECTOR
    // or MAP; as NONE it can still be read, and asValueVector() or asValueMap() can fill it again.
    other.type_ = Type::NONE;
}

Value& Value::operator=(const Value& other) {
    if (this != &other) {
        Value copy(other);  // the source may live inside this value's own container
        *this = std::move(copy);
    }
    return *this;
}

Value& Value::operator=(Value&& other) noexcept {
    if (this != &other) {
        type_ = other.type_;
        scalar_ = other.scalar_;
        string_ = std::move(other.string_);
        vector_ = std::move(other.vector_);
        map_ = std::move(other.map_);
        other.type_ = Type::NONE;
    }
    return *this;
}

Value::~Value() = default;

void Value::copyFrom(const Value& other) {
    type_ = other.type_;
    scalar_ = other.scalar_;
    string_ = other.string_;
    // Copying the container copies each element through Value's copy constructor, which comes back
    // here for nested containers; this recursion is what makes the copy deep.
    vector_ = other.vector_ ? std::make_unique<ValueVector>(*other.vector_) : nullptr;
    map_ = other.map_ ? std::make_unique<ValueMap>(*other.map_) : nullptr;
}

bool Value::operator==(const Value& other) const {
    // Kinds are not converted for comparison: the integer 1 and the double 1.0 are unequal.
    if (type_ != other.type_) {
        return false;
    }
    switch (type_) {
        case Type::NONE: return true;
        case Type::BOOLEAN: return scalar_.boolValue == other.scalar_.boolValue;
        case Type::INTEGER: return scalar_.intValue == other.scalar_.intValue;
        case Type::FLOAT: return scalar_.floatValue == other.scalar_.floatValue;
        case Type::DOUBLE: return scalar_.doubleValue == other.scalar_.doubleValue;
        case Type::STRING: return string_ == other.string_;
        case Type::VECTOR: return *vector_ == *other.vector_;
        case Type::MAP: return *map_ == *other.map_;
    }
    return false;
}

int Value::asInt() const {
    switch (type_) {
        case Type::BOOLEAN: return scalar_.boolValue ? 1 : 0;
        case Type::INTEGER: return scalar_.intValue;
        case Type::FLOAT: return toInt(scalar_.floatValue);
        case Type::DOUBLE: return toInt(scalar_.doubleValue);
        // atoi reads a leading number and ignores the rest: "12px" gives 12, "abc" gives 0.
        case Type::STRING: return std::atoi(string_.c_str());
        default: return 0;
    }
}

bool Value::asBool() const {
    switch (type_) {
        case Type::BOOLEAN: return scalar_.boolValue;
        case Type::INTEGER: return scalar_.intValue != 0;
        case Type::FLOAT: return scalar_.floatValue != 0.f;
        case Type::DOUBLE: return scalar_.doubleValue != 0.0;
        // Only these exact texts are false; "False", "0.0" and a single space all count as true.
        case Type::STRING: return !(string_.empty() || string_ == "0" || string_ == "false");
        default: return false;
    }
}

float Value::asFloat() const {
    // Other kinds go through double and are then rounded to float, so the integer 16777217 comes
    // back as 16777216.
    return type_ == Type::FLOAT ? scalar_.floatValue : static_cast<float>(asDouble());
}

double Value::asDouble() const {
    switch (type_) {
        case Type::BOOLEAN: return scalar_.boolValue ? 1.0 : 0.0;
        case Type::INTEGER: return scalar_.intValue;
        case Type::FLOAT: return scalar_.floatValue;
        case Type::DOUBLE: return scalar_.doubleValue;
        case Type::STRING: return std::atof(string_.c_str());
        default: return 0.0;
    }
}

std::string Value::asString() const {
    switch (type_) {
        case Type::BOOLEAN: return scalar_.boolValue ? "true" : "false";
        case Type::INTEGER: return std::to_string(scalar_.intValue);
        case Type::FLOAT: return formatReal(scalar_.floatValue, 9);
        case Type::DOUBLE: return formatReal(scalar_.doubleValue, 17);
        case Type::STRING: return string_;
        default: return "";
    }
}

const ValueVector& Value::asValueVector() const {
    // One shared container serves all mismatches, so the returned reference stays valid after this
    // value is gone.
    static const ValueVector empty;
    return type_ == Type::VECTOR ? *vector_ : empty;
}

const ValueMap& Value::asValueMap() const {
    static const ValueMap empty;
    return type_ == Type::MAP ? *map_ : empty;
}

ValueVector& Value::asValueVector() {
    if (type_ == Type::NONE) {
        *this = Value(ValueVector());
    }
    if (type_ == Type::VECTOR) {
        return *vector_;
    }
    // Cleared on each mismatch, so what a caller wrote through an earlier scratch reference is
    // lost at the next one. One container per thread keeps threads from sharing it.
    thread_local ValueVector scratch;
    scratch.clear();
    return scratch;
}

ValueMap& Value::asValueMap() {
    if (type_ == Type::NONE) {
        *this = Value(ValueMap());
    }
    if (type_ == Type::MAP) {
        return *map_;
    }
    thread_local ValueMap scratch;
    scratch.clear();
    return scratch;
}

}  // namespace engine
