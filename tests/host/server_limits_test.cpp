/*
 * Checks the limits put on requests and connections: which request heads are refused, how the
 * limits are read from environment variables, and how a table of connections makes room and finds
 * overdue ones. The table tests share a fixture with small limits that also makes their time
 * points, so none of them sleeps or reads a clock. They fill a table, move some connections to
 * another phase and compare the ids evicted or overdue with those expected.
 */
#include "host/server_limits.h"

#include <gtest/gtest.h>

#include "host/connection_table.h"
#include "host/settings.h"
#include "tests/support/scoped_environment.h"

namespace cab::host {
namespace {

using namespace std::chrono_literals;

TEST(RequestHead, EachDimensionIsRefusedJustBeyondItsLimit) {
    // The default limits. The body row below writes its length out as 16 * 1024 + 1, so raising
    // the default body limit would let that head pass and fail the row.
    const ServerLimits limits;
    RequestHead fine;
    fine.method = "POST";
    fine.targetBytes = limits.requestTargetBytes;
    fine.headerCount = limits.headerCount;
    fine.headerBytes = limits.headerBytes;
    fine.hostHeaders = 1;
    fine.contentLength = limits.bodyBytes;
    EXPECT_EQ(headRefusal(fine, limits), std::nullopt) << "everything at its limit passes";

    struct Row {
        const char* what;
        std::function<void(RequestHead&)> change;
        int status;
        const char* message;
    } rows[] = {
        {"a long target", [](RequestHead& h) { ++h.targetBytes; }, 414, "longer than 2048 bytes"},
        {"a header too many", [](RequestHead& h) { ++h.headerCount; }, 431, "more than 64 headers"},
        {"large headers", [](RequestHead& h) { ++h.headerBytes; }, 431, "larger than 8192 bytes"},
        {"a second Host", [](RequestHead& h) { h.hostHeaders = 2; }, 400, "more than one Host header"},
        {"an unreadable length", [](RequestHead& h) { h.unreadableContentLength = true; }, 400,
         "not one number"},
        {"a length and chunks", [](RequestHead& h) { h.chunked = true; }, 400, "both a Content-Length and"},
        {"a large body", [](RequestHead& h) { h.contentLength = 16 * 1024 + 1; }, 413, "larger than 16 KiB"},
        {"another method", [](RequestHead& h) { h.method = "PUT"; }, 405, "not allowed"},
    };
    for (const Row& row : rows) {
        // A fresh copy for every row, so the refusal can only come from that row's change. The
        // chunked row depends on the Content-Length already set above: turning chunks on is enough
        // to have both.
        RequestHead head = fine;
        row.change(head);
        const auto refused = headRefusal(head, limits);
        ASSERT_TRUE(refused) << row.what;
        EXPECT_EQ(refused->status, row.status) << row.what;
        // Only a part of the message is compared, so the wording around it may change.
        EXPECT_NE(refused->message.find(row.message), std::string::npos)
            << row.what << ": " << refused->message;
    }
}

TEST(ServerLimitsSettings, ComeFromTheEnvironmentWithinTheirRanges) {
    {
        // The values have to fit each other as well as their own ranges: 3 connections a client is
        // within the 10 in all, and 9 streams leave one of the 10 for other requests.
        const test::ScopedEnvironment a("CABINET_SERVE_CONNECTIONS", "10");
        const test::ScopedEnvironment b("CABINET_SERVE_CLIENT_CONNECTIONS", "3");
        const test::ScopedEnvironment c("CABINET_SERVE_EVENT_STREAMS", "9");
        const test::ScopedEnvironment d("CABINET_SERVE_REQUEST_MS", "250");
        std::string error;
        const auto limits = serverLimitsFromEnvironment(error);
        ASSERT_TRUE(limits) << error;
        EXPECT_EQ(limits->connections, 10u);
        EXPECT_EQ(limits->connectionsPerClient, 3u);
        EXPECT_EQ(limits->eventStreams, 9u);
        EXPECT_EQ(limits->requestTime, 250ms);
    }
    struct Row {
        const char* name;
        const char* value;
    } refused[] = {
        {"CABINET_SERVE_CONNECTIONS", "1"},         {"CABINET_SERVE_CONNECTIONS", "many"},
        {"CABINET_SERVE_CLIENT_CONNECTIONS", "65"},  // more than all connections
        {"CABINET_SERVE_EVENT_STREAMS", "64"},       // streams would take every connection
        {"CABINET_SERVE_REQUEST_MS", "99"},
    };
    // The four settings above ended with their block, so each row is tried with its one variable
    // against the defaults of the others.
    for (const Row& row : refused) {
        const test::ScopedEnvironment bad(row.name, row.value);
        std::string error;
        EXPECT_FALSE(serverLimitsFromEnvironment(error)) << row.name << "=" << row.value;
        EXPECT_NE(error.find(row.name), std::string::npos) << error;
    }
}

// Limits small enough to reach with a few calls: 4 connections in all, 2 for one client and 10
// seconds for a request.
class ConnectionTableTest : public ::testing::Test {
  protected:
    ConnectionTableTest() {
        limits.connections = 4;
        limits.connectionsPerClient = 2;
        limits.requestTime = 10s;
    }
    // Seconds counted from the clock's epoch. The table is told the time in each call, so a test
    // decides how late it is.
    ConnectionTable::Clock::time_point at(int seconds) const { return start + std::chrono::seconds(seconds); }

    ServerLimits limits;
    ConnectionTable::Clock::time_point start{};
};

TEST_F(ConnectionTableTest, AClientAtItsLimitGivesUpItsSlowestConnection) {
    ConnectionTable table(limits);
    EXPECT_TRUE(table.admit(1, "a", at(0)).admitted);
    EXPECT_TRUE(table.admit(2, "a", at(1)).admitted);
    // Client a already holds its 2 connections, while the table has room for 4, so it is the
    // client's own limit that forces one out. Connection 1 has waited since second 0 and 2 since
    // second 1, so 1 goes.
    const auto third = table.admit(3, "a", at(2));
    EXPECT_TRUE(third.admitted);
    EXPECT_EQ(third.evicted, 1u);
    EXPECT_EQ(table.ofClient("a"), 2u);
    EXPECT_FALSE(table.contains(1));

    // Connections that are working or streaming are not slow: with only those, a new one is refused.
    table.setPhase(2, ConnectionTable::Phase::Working, at(3));
    table.setPhase(3, ConnectionTable::Phase::Streaming, at(3));
    const auto fourth = table.admit(4, "a", at(4));
    EXPECT_FALSE(fourth.admitted);
    EXPECT_EQ(fourth.evicted, std::nullopt);
    EXPECT_TRUE(table.admit(5, "b", at(4)).admitted) << "another client has room of its own";
}

TEST_F(ConnectionTableTest, AFullServerGivesUpTheSlowestOfAnyClient) {
    ConnectionTable table(limits);
    ASSERT_TRUE(table.admit(1, "a", at(0)).admitted);
    ASSERT_TRUE(table.admit(2, "b", at(1)).admitted);
    ASSERT_TRUE(table.admit(3, "c", at(2)).admitted);
    ASSERT_TRUE(table.admit(4, "d", at(3)).admitted);
    table.setPhase(1, ConnectionTable::Phase::Streaming, at(4));  // the browser's stream stays
    // Connection 1 is the oldest but is streaming, so the choice falls on 2, waiting since second
    // 1, although it belongs to another client than the newcomer. One out and one in keeps the
    // size at 4.
    const auto fifth = table.admit(5, "e", at(5));
    EXPECT_TRUE(fifth.admitted);
    EXPECT_EQ(fifth.evicted, 2u);
    EXPECT_EQ(table.size(), 4u);
    EXPECT_TRUE(table.contains(1));
}

TEST_F(ConnectionTableTest, ARequestThatTakesLongerThanTheRequestTimeIsOverdue) {
    ConnectionTable table(limits);
    ASSERT_TRUE(table.admit(1, "a", at(0)).admitted);
    ASSERT_TRUE(table.admit(2, "b", at(0)).admitted);
    ASSERT_TRUE(table.admit(3, "c", at(0)).admitted);
    table.setPhase(2, ConnectionTable::Phase::Working, at(1));
    table.setPhase(3, ConnectionTable::Phase::Working, at(1));
    table.setPhase(3, ConnectionTable::Phase::Receiving, at(5));  // kept alive: its time starts anew
    // Connection 1 has been receiving since second 0 and is due at 0 + 10 = 10; connection 3 began
    // again at second 5 and is due at 15; connection 2 is working and has no deadline.
    EXPECT_EQ(table.nextDeadline(), at(10));
    EXPECT_TRUE(table.takeOverdue(at(9)).empty());
    // The deadline itself already counts as overdue: nothing is taken at second 9, connection 1 at
    // second 10. Once taken it no longer counts, so the next deadline moves on to 15 and the call
    // at second 100 gives only 3.
    EXPECT_EQ(table.takeOverdue(at(10)), std::vector<ConnectionTable::Id>{1});
    EXPECT_EQ(table.nextDeadline(), at(15));
    EXPECT_EQ(table.takeOverdue(at(100)), std::vector<ConnectionTable::Id>{3});
    EXPECT_EQ(table.nextDeadline(), std::nullopt) << "a working connection has no deadline";
    EXPECT_TRUE(table.contains(2));
}

}  // namespace
}  // namespace cab::host
