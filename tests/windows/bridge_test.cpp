// Our automation values and failures through a real IDispatch::Invoke and back: our object served
// to the system, called through the system's interface as any client calls it.
#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

#include "platform/automation/late_binding.h"
#include "platform/com/com_dispatch.h"
#include "platform/com/dispatch_server.h"
#include "platform/com/variant_bridge.h"
#include "tests/windows/support/echo_object.h"

namespace cab {
namespace {

using testing::EchoObject;

// The echo object as a client of the system sees it: behind an IDispatch, with no short cut.
struct Served {
    // Held by its own type beside the client, so a test can set what the echo writes back and read
    // what it saw without going through the system's interface.
    Ref<EchoObject> echo = makeRef<EchoObject>();
    // The reference that comes with new belongs to this struct and is given back in the
    // destructor; the client takes one of its own.
    IDispatch* server = new com::DispatchServer(Ref<Dispatch>(echo.get()));
    Ref<Dispatch> client = makeRef<com::ComDispatch>(server);

    // The client gives up its reference first, so the Release after it is the last one this struct
    // owes the server.
    ~Served() {
        client = nullptr;
        server->Release();
    }
};

// The caller's variables that by-reference arguments point into, so a Storage must outlive the
// call made with it. The starting values differ from those the rows write back, so a write that
// never arrives shows up.
struct Storage {
    std::int16_t i2 = -12345;
    std::int32_t i4 = -2000000000;
    float r4 = 1.5f;
    double r8 = -2.25;
    VariantBool b = VariantTrue;
    std::uint8_t ui1 = 200;
    std::string text = "Größe 1280";
    Ref<Dispatch> object;
};

struct Row {
    const char* name;
    // A function and not a ready Variant: a by-reference argument has to point into the Storage of
    // the current run, and each row builds its argument twice, from two of them.
    std::function<Variant(Storage&)> argument;
    VarType seen;                                      // the type flag the component saw
    Variant written;                                   // what the component writes back through a reference
    // Null in the by-value rows, where the caller has no field to change; the check against the
    // text below is then skipped.
    std::function<std::string(const Storage&)> field;  // the caller's field afterwards, as text
    std::string after;                                 // ... as it must read
};

TEST(Bridge, EveryTypeByValueAndByReferenceCrossesWithItsFlag) {
    const Row rows[] = {
        {"empty", [](Storage&) { return Variant(); }, vt::Empty, {}, nullptr, {}},
        {"null", [](Storage&) { return Variant::null(); }, vt::Null, {}, nullptr, {}},
        {"I2", [](Storage& s) { return Variant::i2(s.i2); }, vt::I2, {}, nullptr, {}},
        {"I4", [](Storage& s) { return Variant::i4(s.i4); }, vt::I4, {}, nullptr, {}},
        {"R4", [](Storage& s) { return Variant::r4(s.r4); }, vt::R4, {}, nullptr, {}},
        {"R8", [](Storage& s) { return Variant::r8(s.r8); }, vt::R8, {}, nullptr, {}},
        {"BOOL", [](Storage& s) { return Variant::boolean(s.b != 0); }, vt::Bool, {}, nullptr, {}},
        {"UI1", [](Storage& s) { return Variant::ui1(s.ui1); }, vt::UI1, {}, nullptr, {}},
        {"BSTR", [](Storage& s) { return Variant::text(s.text); }, vt::Bstr, {}, nullptr, {}},
        {"I2 by reference", [](Storage& s) { return Variant::refI2(&s.i2); }, vt::I2 | vt::ByRef,
         Variant::i2(7), [](const Storage& s) { return std::to_string(s.i2); }, "7"},
        {"I4 by reference", [](Storage& s) { return Variant::refI4(&s.i4); }, vt::I4 | vt::ByRef,
         Variant::i4(2147483647), [](const Storage& s) { return std::to_string(s.i4); }, "2147483647"},
        {"R4 by reference", [](Storage& s) { return Variant::refR4(&s.r4); }, vt::R4 | vt::ByRef,
         Variant::r4(0.25f), [](const Storage& s) { return std::to_string(s.r4); }, std::to_string(0.25f)},
        {"R8 by reference", [](Storage& s) { return Variant::refR8(&s.r8); }, vt::R8 | vt::ByRef,
         Variant::r8(1e300), [](const Storage& s) { return std::to_string(s.r8); }, std::to_string(1e300)},
        {"BOOL by reference", [](Storage& s) { return Variant::refBool(&s.b); }, vt::Bool | vt::ByRef,
         Variant::boolean(false), [](const Storage& s) { return std::to_string(s.b); }, "0"},
        {"UI1 by reference", [](Storage& s) { return Variant::refUI1(&s.ui1); }, vt::UI1 | vt::ByRef,
         Variant::ui1(0), [](const Storage& s) { return std::to_string(s.ui1); }, "0"},
        {"BSTR by reference", [](Storage& s) { return Variant::refText(&s.text); }, vt::Bstr | vt::ByRef,
         Variant::text("Straße, € und ✓"), [](const Storage& s) { return s.text; }, "Straße, € und ✓"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A new echo for each row, so the record of this call is the only one and sits at index 0.
        Served served;
        // Two equal storages: the expectation refers to the first, which no call touches, while
        // the call gets the second. With a single one the write-back would change the expectation
        // too. In the row "I2 by reference" the echo must see and return -12345, taken from
        // direct, while crossed.i2 ends as 7.
        Storage direct, crossed;
        const Variant expected = row.argument(direct);
        // Has to be set before the call, as the echo writes it during the call.
        served.echo->written = row.written;
        const Variant result =
            callMethod(served.client.get(), EchoObject::EchoId, "Echo", row.argument(crossed));
        // An assertion that ends the test, because the next lines index into the record.
        ASSERT_EQ(served.echo->seen.size(), 1u);
        EXPECT_EQ(varTypeName(served.echo->seen[0].types[0]), varTypeName(row.seen));
        EXPECT_EQ(served.echo->seen[0].values[0], expected.describe());
        // The result is compared as a plain value: a by-reference argument comes back as what the
        // field held before the write, not as a reference.
        EXPECT_EQ(result, expected.dereferenced()) << result.describe();
        if (row.field) EXPECT_EQ(row.field(crossed), row.after);
    }
}

// An object crosses as itself: ours comes back as ours, the system's goes back as the system's.
TEST(Bridge, ObjectsCrossAsThemselvesByValueAndByReference) {
    Served served;
    Ref<Dispatch> payload = makeRef<EchoObject>();
    const std::uint32_t before = payload->refCount();
    {
        // The result holds a reference to the payload, so it lives in this block only and is gone
        // when the count is compared below.
        const Variant result =
            callMethod(served.client.get(), EchoObject::EchoId, "Echo", Variant::dispatch(payload));
        // The same pointer, not merely an equal object: no wrapper may stay around our object
        // after the round trip.
        EXPECT_EQ(result.dispatch(), payload.get());
        EXPECT_EQ(varTypeName(served.echo->seen[0].types[0]), "VT_DISPATCH");
    }
    {
        Ref<Dispatch> field;
        Ref<Dispatch> replacement = makeRef<EchoObject>();
        served.echo->written = Variant::dispatch(replacement);
        (void)callMethod(served.client.get(), EchoObject::EchoId, "Echo", Variant::refDispatch(&field));
        // Index 1, as the echo still keeps the record of the by-value call above at 0.
        EXPECT_EQ(varTypeName(served.echo->seen[1].types[0]), "VT_DISPATCH|VT_BYREF");
        EXPECT_EQ(field.get(), replacement.get()) << "the callee filled the caller's field";
        served.echo->written = Variant();
    }
    // Emptied before the count, so that nothing the echo recorded can keep the payload alive.
    served.echo->seen.clear();
    EXPECT_EQ(payload->refCount(), before) << "every reference the crossing took is given back";

    // A system object of its own kind: wrapped on the way in, unwrapped on the way out.
    IDispatch* system = new com::DispatchServer(makeRef<EchoObject>());
    Ref<Dispatch> wrapped = makeRef<com::ComDispatch>(system);
    // Gives back the system's own pointer with a reference added for the caller, hence the Release
    // after the comparison.
    IDispatch* exposed = com::exposeDispatch(wrapped.get());
    EXPECT_EQ(exposed, system);
    exposed->Release();
    // The new server is not released here: adoptDispatch takes over its one reference and, finding
    // our object behind it, returns that object itself.
    EXPECT_EQ(com::adoptDispatch(static_cast<IDispatch*>(new com::DispatchServer(payload))).get(),
              payload.get());
    // The wrapper's reference has to go first, or the Release below would return 1 and not 0.
    wrapped = nullptr;
    EXPECT_EQ(system->Release(), 0u);
}

TEST(Bridge, PropertiesAndNamesGoThroughTheSystemsInterface) {
    Served served;
    putProperty(served.client.get(), EchoObject::ValueId, "Value", Variant::i4(1104));
    EXPECT_EQ(getProperty(served.client.get(), EchoObject::ValueId, "Value"), Variant::i4(1104));
    // Asked in lower case for the member called as "Echo": names are found whatever their case.
    EXPECT_EQ(memberId(served.client.get(), "echo"), EchoObject::EchoId);
    EXPECT_EQ(served.client->typeName(), "Echo");
    try {
        (void)memberId(served.client.get(), "NoSuchMember");
        ADD_FAILURE() << "an unknown name must fail";
    } catch (const Failure& f) {
        EXPECT_EQ(f.number, err::MemberNotSupported);
    }
}

// A failure reaches the caller with the number and the texts it has when no system lies between.
TEST(Bridge, FailuresKeepTheirNumberAndTextsAcrossTheSystem) {
    // Each call takes its target as a parameter, so the very same call can run on the object
    // itself and on the served one.
    const std::function<Variant(Dispatch*)> calls[] = {
        [](Dispatch* d) {
            return callMethod(d, EchoObject::FailId, "Fail", Variant::i2(53),
                              Variant::text("Datei fehlt: ä.ini"));
        },
        [](Dispatch* d) {
            return callMethod(d, EchoObject::FailId, "Fail", Variant::i2(6), Variant::text(""));
        },
        [](Dispatch* d) { return callMethod(d, 99, "Missing"); },
        [](Dispatch* d) { return callMethod(d, EchoObject::EchoId, "Echo"); },
        [](Dispatch* d) {
            // Text stands where the calls above pass an I2 as the first argument.
            return callMethod(d, EchoObject::FailId, "Fail", Variant::text("x"), Variant::text("y"));
        },
        [](Dispatch* d) { return getProperty(d, EchoObject::EchoId, "Echo", Variant::i2(1)); },
    };
    for (std::size_t i = 0; i < std::size(calls); ++i) {
        // The calls have no names, so a failed check shows the index: 2 is the unknown member 99,
        // 5 the property read of Echo.
        SCOPED_TRACE(i);
        Served served;
        Ref<EchoObject> direct = makeRef<EchoObject>();
        // Optional, so that a call which throws nothing stays distinct from one that fails.
        std::optional<Failure> expected, crossed;
        try {
            (void)calls[i](direct.get());
        } catch (const Failure& f) {
            expected = f;
        }
        try {
            (void)calls[i](served.client.get());
        } catch (const Failure& f) {
            crossed = f;
        }
        // Both sides must have failed before their contents are compared; a call that succeeds
        // ends the test here.
        ASSERT_TRUE(expected.has_value());
        ASSERT_TRUE(crossed.has_value());
        // The direct call sets the expectation, so no number or text is fixed here, only that the
        // crossing changes none of them.
        EXPECT_EQ(crossed->number, expected->number);
        EXPECT_EQ(crossed->description, expected->description);
        EXPECT_EQ(crossed->source, expected->source);
    }
}

}  // namespace
}  // namespace cab
