/*
 * Checks how change marks, direct publishes and ticks become numbered snapshots on a SnapshotHub.
 * The fixture's view callback counts its calls, so a test can tell building a view from handing it
 * over. A mark waits until the loop runs, while publish and tick act within the call.
 */
#include "host/publisher.h"

#include <gtest/gtest.h>

namespace cab::host {
namespace {

using nlohmann::json;

class PublisherTest : public ::testing::Test {
  protected:
    fw::UiLoop loop;
    SnapshotHub hub;
    json state = {{"keys", 1}};
    int views = 0;
    // Declared last: members are destroyed in reverse order, so the loop, the hub and the state
    // that the callback reads outlive the publisher.
    Publisher publisher{loop, hub, [this] {
                            ++views;
                            return state;
                        }};

    json latest() const { return json::parse(hub.latestSnapshot()); }
};

TEST_F(PublisherTest, ChangesPostOnePublishAndEachSnapshotHasTheNextNumber) {
    publisher.markChanged();
    publisher.markChanged();
    publisher.markChanged();
    EXPECT_EQ(views, 0) << "nothing is published before the loop runs";
    loop.runPending();
    EXPECT_EQ(views, 1);
    EXPECT_EQ(publisher.sequence(), 1u);
    EXPECT_EQ(latest()["keys"], 1);
    EXPECT_EQ(latest()["sequence"], 1);
    EXPECT_LE(latest()["changedAtMs"].get<std::int64_t>(), latest()["publishedAtMs"].get<std::int64_t>());

    state["keys"] = 2;
    publisher.markChanged();
    loop.runPending();
    EXPECT_EQ(publisher.sequence(), 2u);
    EXPECT_EQ(latest()["keys"], 2);
}

TEST_F(PublisherTest, AnUnchangedViewIsNotHandedOverAgain) {
    publisher.publish();
    publisher.publish();
    // Both calls build the view; the second equals the first, so the number stays at 1.
    EXPECT_EQ(views, 2);
    EXPECT_EQ(publisher.sequence(), 1u);
    EXPECT_EQ(hub.snapshotCount(), 1u);
}

TEST_F(PublisherTest, ATickIsHeardAtOnceAndCountsInTheSnapshot) {
    SnapshotHub::Seen seen;
    std::string data;
    publisher.tick();
    ASSERT_EQ(hub.waitNewer(seen, data, std::chrono::milliseconds(0)), SnapshotHub::Wait::Snapshot);
    EXPECT_EQ(json::parse(data)["tick"], 1);

    // The same seen goes into both waits, so the second reports what came after the first.
    publisher.tick();
    EXPECT_EQ(publisher.ticks(), 2u);
    ASSERT_EQ(hub.waitNewer(seen, data, std::chrono::milliseconds(0)), SnapshotHub::Wait::Tick)
        << "the view is unchanged, so only the tick goes out";
    EXPECT_EQ(json::parse(data)["tick"], 2);
    EXPECT_EQ(hub.snapshotCount(), 1u);
}

TEST(Publisher, WorkPostedForAPublisherThatIsGoneDoesNothing) {
    fw::UiLoop loop;
    SnapshotHub hub;
    int views = 0;
    {
        Publisher publisher(loop, hub, [&] {
            ++views;
            return json::object();
        });
        // The work is still pending when this scope destroys the publisher.
        publisher.markChanged();
    }
    loop.runPending();
    EXPECT_EQ(views, 0);
}

}  // namespace
}  // namespace cab::host
