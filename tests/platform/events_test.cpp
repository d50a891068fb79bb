/*
 * Tests how events reach a connected sink and how the sink's answers come back to the caller. A
 * recording sink is connected with advise, raise then calls it with the arguments, and the sink
 * notes what it saw and overwrites the first one. Both tests work with event number 7, the one the
 * sink has a handler for.
 */
#include "platform/framework/events.h"

#include <gtest/gtest.h>

namespace cab::fw {
namespace {

// A sink that keeps what each call brought and answers its first by-value argument.
Ref<EventSink> recordingSink(std::vector<std::vector<std::int32_t>>& calls) {
    // The handler keeps a reference to calls, so that vector must outlive the sink.
    return makeRef<EventSink>("Test", std::vector<std::pair<DispId, EventSink::Handler>>{
                                          {7, [&calls](const Arguments& a) {
                                               std::vector<std::int32_t> seen;
                                               for (std::size_t i = 0; i < a.indexCount(); ++i)
                                                   seen.push_back(a.longValue(a.index(i)));
                                               calls.push_back(seen);
                                               // This writes to argument 0 whatever its kind, so
                                               // the tests put a by-value argument there.
                                               if (a.indexCount() > 0) a.index(0) = Variant::i4(-1);
                                           }}});
}

TEST(EventConnections, RaisesInNaturalOrderAndHandsAnswersBack) {
    EventConnections connections;
    std::vector<std::vector<std::int32_t>> calls;
    std::uint32_t cookie = 0;
    // The references made here end with the statement; the sink lives on through the one that
    // connections holds.
    ASSERT_EQ(connections.advise(Ref<Dispatch>(recordingSink(calls).get()), cookie), hr::Ok);

    std::int32_t answered = 5;
    connections.raise(7, {Variant::i4(1), Variant::refI4(&answered), Variant::i4(3)});
    connections.raise(7);
    ASSERT_EQ(calls.size(), 2u);
    // The middle value is read through the pointer to answered, which is why it shows up as 5.
    EXPECT_EQ(calls[0], (std::vector<std::int32_t>{1, 5, 3}));
    EXPECT_TRUE(calls[1].empty());

    // raise works on the caller's own vector here, so the answer can be read from it afterwards.
    // The full number of arguments is still accepted.
    std::vector<Variant> eight(EventConnections::MaxEventArguments, Variant::i4(2));
    EXPECT_EQ(connections.raise(7, eight), hr::Ok);
    EXPECT_EQ(eight.front(), Variant::i4(-1)) << "a by-value answer comes back";
    EXPECT_EQ(calls.back().size(), EventConnections::MaxEventArguments);
}

TEST(EventConnections, RefusesMoreArgumentsThanAnEventHas) {
    EventConnections connections;
    std::vector<std::vector<std::int32_t>> calls;
    std::uint32_t cookie = 0;
    ASSERT_EQ(connections.advise(Ref<Dispatch>(recordingSink(calls).get()), cookie), hr::Ok);
    std::vector<Variant> nine(EventConnections::MaxEventArguments + 1, Variant::i4(2));
    EXPECT_EQ(connections.raise(7, nine), hr::BadParamCount);
    // The count is checked before a sink is called, so the handler does not run and the arguments
    // keep their values.
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(nine.front(), Variant::i4(2));
}

}  // namespace
}  // namespace cab::fw
