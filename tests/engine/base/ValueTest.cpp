/*
 * Checks how Value converts between its stored kinds, how it copies nested containers and how a
 * null one turns into a container. A table drives the scalar conversions, each row giving one
 * input with its expected int, bool and string. The container tests then change or reassign one
 * tree and look at what happened to the others.
 */
#include "engine/base/Value.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>

using engine::Value;
using engine::ValueMap;
using engine::ValueVector;

TEST(ValueTest, ScalarConversionsFollowCRulesAndSaturate) {
    const struct {
        const char* name;
        Value value;
        int asInt;
        bool asBool;
        std::string asString;
    } cases[] = {
        {"null", Value(), 0, false, ""},
        {"true", Value(true), 1, true, "true"},
        {"negative int", Value(-7), -7, true, "-7"},
        {"double truncates", Value(2.9), 2, true, "2.8999999999999999"},
        {"huge double saturates", Value(1e20), INT_MAX, true, "1e+20"},
        {"hugely negative saturates", Value(-1e20), INT_MIN, true, "-1e+20"},
        {"NaN is zero", Value(std::nan("")), 0, true, "nan"},
        {"digits then text", Value("12abc"), 12, true, "12abc"},
        {"text", Value("abc"), 0, true, "abc"},
        {"zero text", Value("0"), 0, false, "0"},
        {"false text", Value("false"), 0, false, "false"},
        {"empty text", Value(""), 0, false, ""},
    };
    for (const auto& c : cases) {
        // Adds the row's name to any failure below, since every row runs through the same three
        // checks.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.value.asInt(), c.asInt);
        EXPECT_EQ(c.value.asBool(), c.asBool);
        EXPECT_EQ(c.value.asString(), c.asString);
    }
    EXPECT_FLOAT_EQ(Value("2.5").asFloat(), 2.5f);
    EXPECT_TRUE(Value(5).asValueMap().empty()) << "a scalar has no entries";
}

TEST(ValueTest, CopiesAreDeepAndAValueCanTakeAPartOfItself) {
    Value root(ValueMap{{"list", Value(ValueVector{Value(1), Value(ValueMap{{"k", Value("v")}})})}});
    Value copy = root;
    // The edit goes two levels down, so a copy that shared its inner list would make root grow to
    // 3 elements as well.
    copy.asValueMap()["list"].asValueVector().push_back(Value(3));
    EXPECT_EQ(root.asValueMap().at("list").asValueVector().size(), 2u);
    EXPECT_EQ(copy.asValueMap().at("list").asValueVector().size(), 3u);
    EXPECT_NE(root, copy);

    // Assigning an element of its own container must not read freed memory.
    Value nested = root;
    nested = nested.asValueMap().at("list");
    // ASSERT stops the test here, because the next line indexes element 1 and is only valid on a
    // vector.
    ASSERT_EQ(nested.getType(), Value::Type::VECTOR);
    EXPECT_EQ(nested.asValueVector()[1].asValueMap().at("k").asString(), "v");

    Value built;
    built.asValueVector().push_back(Value("first"));  // a null value becomes the container
    EXPECT_EQ(built, Value(ValueVector{Value("first")}));
}
