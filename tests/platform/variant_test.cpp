/*
 * Checks how a Variant owns its value: copies, moves and assignments, by-reference variants that
 * point at the caller's storage, equality, and the text given by describe and describeTo.
 * Ownership of objects is measured through refCount on a NamedObject, so each expected count is
 * the number of Ref and Variant holders alive at that line. By-reference cases change the local
 * variable after building the Variant, which tells a live view from a snapshot.
 */
#include "platform/automation/variant.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>

#include "tests/platform/support/named_object.h"
#include "tests/platform/support/variant_print.h"

namespace cab {
namespace {

TEST(Variant, CopiesAreIndependentValuesAndShareTheObject) {
    Variant original = Variant::text("Machine1");
    const Variant copy = original;
    // Overwriting the original after the copy shows that the copy has its own text rather than a
    // view of the original's.
    original = Variant::i4(7);
    EXPECT_EQ(copy, Variant::text("Machine1"));
    EXPECT_EQ(original, Variant::i4(7));

    const Ref<testing::NamedObject> font = makeRef<testing::NamedObject>("Font");
    Variant holder = Variant::dispatch(font);
    // One reference belongs to font and one to holder; the assignment to second below adds the
    // third.
    EXPECT_EQ(font->refCount(), 2u);
    Variant second;
    second = holder;
    EXPECT_EQ(font->refCount(), 3u);
    EXPECT_EQ(second.dispatch(), font.get());
    // Replacing an object by null and by an empty Variant must each release one reference, which
    // takes the count from 3 back to 1.
    holder = Variant::null();
    second = Variant();
    EXPECT_EQ(font->refCount(), 1u);
}

TEST(Variant, SelfAssignmentKeepsTheValue) {
    Variant v = Variant::text("kept");
    const Variant& alias = v;
    // Assigning through an alias is a real self-assignment; an implementation that frees the old
    // text before copying would lose it here.
    v = alias;
    EXPECT_EQ(v, Variant::text("kept"));
}

TEST(Variant, MovingLeavesTheSourceEmptyAndKeepsTheReferenceCount) {
    const Ref<testing::NamedObject> font = makeRef<testing::NamedObject>("Font");
    Variant source = Variant::dispatch(font);
    Variant moved(std::move(source));
    EXPECT_TRUE(source.isEmpty());  // NOLINT(bugprone-use-after-move): the moved-from state is the point
    // The count stays at 2, for font and moved, because a move hands the reference over instead of
    // adding one.
    EXPECT_EQ(font->refCount(), 2u);
    EXPECT_EQ(moved.dispatch(), font.get());

    Variant text = Variant::text("Machine1");
    // The target starts with another type, so the move assignment has to replace the type as well
    // as the value.
    Variant target = Variant::i2(3);
    target = std::move(text);
    EXPECT_TRUE(text.isEmpty());  // NOLINT(bugprone-use-after-move)
    EXPECT_EQ(target, Variant::text("Machine1"));
}

TEST(Variant, ByReferenceReadsAndWritesTheCallersStorage) {
    std::int16_t count = 5;
    const Variant ref = Variant::refI2(&count);
    EXPECT_EQ(ref.type(), vt::I2 | vt::ByRef);
    EXPECT_EQ(ref.baseType(), vt::I2);
    EXPECT_TRUE(ref.isByRef());
    count = 7;
    EXPECT_EQ(ref.i2(), 7);
    // ASSERT rather than EXPECT, because the next statement writes through this pointer.
    ASSERT_EQ(ref.i2Ref(), &count);
    *ref.i2Ref() = 9;
    EXPECT_EQ(count, 9);
    EXPECT_EQ(ref.i4Ref(), nullptr) << "the storage is only handed out for its own type";

    const Variant copy = ref;
    count = 11;
    EXPECT_EQ(copy.i2(), 11) << "a copy of a reference still refers to the same storage";
}

TEST(Variant, DereferencedCopiesTheValueOutOfTheStorage) {
    std::string name = "Machine1";
    VariantBool flag = VariantTrue;
    Ref<Dispatch> object = makeRef<testing::NamedObject>("Font");
    const Variant text = Variant::refText(&name).dereferenced();
    const Variant boolean = Variant::refBool(&flag).dereferenced();
    // The Variant refers to the caller's Ref itself, not to the object; dereferencing it takes a
    // reference of its own, hence the count of 2 below.
    const Variant dispatch = Variant::refDispatch(&object).dereferenced();
    // Both variables change after dereferencing, so the expectations hold only if the values were
    // copied out.
    name = "changed";
    flag = VariantFalse;
    EXPECT_EQ(text, Variant::text("Machine1"));
    EXPECT_EQ(boolean, Variant::boolean(true));
    EXPECT_EQ(dispatch.type(), vt::Dispatch);
    EXPECT_EQ(dispatch.dispatch(), object.get());
    EXPECT_EQ(object->refCount(), 2u);
    // Dereferencing a Variant that is not by reference gives back an equal value.
    EXPECT_EQ(Variant::i4(3).dereferenced(), Variant::i4(3));
}

TEST(Variant, EqualityNeedsTheSameTypeFlagAndValue) {
    EXPECT_EQ(Variant(), Variant());
    EXPECT_EQ(Variant::null(), Variant::null());
    EXPECT_NE(Variant(), Variant::null());
    EXPECT_NE(Variant::i2(1), Variant::i4(1));
    EXPECT_NE(Variant::i4(1), Variant::i4(2));
    EXPECT_NE(Variant::text("a"), Variant::text("A"));

    // Two separate variables with the same value: the variants are equal while both hold 4 and
    // stop being equal once b is 5, although neither Variant was touched.
    std::int32_t a = 4;
    std::int32_t b = 4;
    EXPECT_EQ(Variant::refI4(&a), Variant::refI4(&b)) << "references compare what they reference";
    EXPECT_NE(Variant::refI4(&a), Variant::i4(4));
    b = 5;
    EXPECT_NE(Variant::refI4(&a), Variant::refI4(&b));
}

TEST(Variant, DescribesValuesForTraces) {
    std::int32_t held = -1;
    EXPECT_EQ(Variant::i4(1104).describe(), "1104");
    EXPECT_EQ(Variant::refI4(&held).describe(), "-1");
    EXPECT_EQ(Variant::text("Machine1").describe(), "\"Machine1\"");
    EXPECT_EQ(Variant::boolean(true).describe(), "true");
    EXPECT_EQ(Variant::r8(0.5).describe(), "0.5");
    EXPECT_EQ(Variant::null().describe(), "null");
    EXPECT_EQ(Variant().describe(), "empty");
    // The Variant holds the only lasting reference to the new object, which keeps it alive until
    // describe has returned.
    EXPECT_EQ(Variant::dispatch(makeRef<testing::NamedObject>("Font")).describe(), "object:Font");
    EXPECT_EQ(Variant::dispatch(nullptr).describe(), "nothing");
}

TEST(Variant, ScalarsKeepEveryBitThroughCopiesAndMoves) {
    // The rows take the limits of the integer types, both booleans, and floating values that a
    // detour through another type could change, such as 0.1 or the negative zero.
    const Variant rows[] = {
        Variant::i2(-32768),    Variant::i2(-1),         Variant::i2(32767), Variant::i4(INT32_MIN),
        Variant::i4(-1),        Variant::i4(INT32_MAX),  Variant::ui1(0),    Variant::ui1(255),
        Variant::boolean(true), Variant::boolean(false), Variant::r4(-0.0f), Variant::r4(3.4028235e38f),
        Variant::r8(-1e-300),   Variant::r8(0.1),
    };
    for (const Variant& row : rows) {
        Variant copy(row);
        EXPECT_EQ(copy, row) << row.describe();
        Variant moved(std::move(copy));
        EXPECT_EQ(moved, row) << row.describe();
        // Starting from an i4 makes the assignment change the type for the rows that are not i4.
        Variant assigned = Variant::i4(7);
        assigned = moved;
        EXPECT_EQ(assigned, row) << row.describe();
    }
    EXPECT_EQ(Variant::i2(-32768).i2(), -32768);
    EXPECT_EQ(Variant::i4(INT32_MIN).i4(), INT32_MIN);
    EXPECT_EQ(Variant::ui1(255).ui1(), 255);
    EXPECT_EQ(Variant::boolean(true).boolValue(), VariantTrue);
    // Negative zero compares equal to zero, so only the sign bit can show that it was kept.
    EXPECT_TRUE(std::signbit(Variant::r4(-0.0f).r4()));
    EXPECT_EQ(Variant::r8(0.1).r8(), 0.1);
}

TEST(Variant, DescribesIntoStorageItReuses) {
    // The text is longer than the results that follow, so characters left over from an earlier
    // value would show in the comparison.
    std::string out = "a longer text than any number needs";
    Variant::i2(-32768).describeTo(out);
    EXPECT_EQ(out, "-32768");
    Variant::ui1(255).describeTo(out);
    EXPECT_EQ(out, "255");
    Variant::i4(INT32_MIN).describeTo(out);
    EXPECT_EQ(out, "-2147483648");
    Variant::text("x").describeTo(out);
    EXPECT_EQ(out, "\"x\"");
}

}  // namespace
}  // namespace cab
