#include "platform/automation/probe.h"

#include <gtest/gtest.h>

#include "platform/automation/references.h"

namespace cab {
namespace {

// An object that only has a name.
class Thing final : public Dispatch {
  public:
    explicit Thing(std::string name) : name_(std::move(name)) {}
    HResult invoke(DispId, InvokeKind, std::span<Variant>, Variant*, ExcepInfo*) override {
        return hr::MemberNotFound;
    }
    HResult idOfName(std::string_view, DispId&) override { return hr::UnknownName; }
    [[nodiscard]] std::string typeName() const override { return name_; }

  private:
    std::string name_;
};

class ProbeTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Probe::instance().reset();
        Probe::instance().setRecording(true);
    }
    void TearDown() override { Probe::instance().reset(); }

    static CallRecord call(int n) { return CallRecord{"A", "B" + std::to_string(n), "method", {}, {}, 0}; }
};

TEST_F(ProbeTest, ARecordTheListenerTakesIsNotKept) {
    Probe& probe = Probe::instance();
    std::vector<std::string> seen;
    probe.setListener([&](const TraceRecord& r) { seen.push_back(std::get<CallRecord>(r).member); });
    for (int i = 0; i < 3; ++i) probe.record(call(i));
    EXPECT_EQ(seen, (std::vector<std::string>{"B0", "B1", "B2"}));
    EXPECT_TRUE(probe.records().empty());
    probe.setListener(nullptr);
    probe.record(call(3));
    ASSERT_EQ(probe.calls().size(), 1u);
    EXPECT_EQ(probe.calls()[0].member, "B3");
}

TEST_F(ProbeTest, WithoutAListenerTheFirstRecordsAreKeptAndTheRestCounted) {
    Probe& probe = Probe::instance();
    for (std::size_t i = 0; i < Probe::MaxKeptRecords + 5; ++i) probe.record(ReleaseRecord{"X", 0});
    EXPECT_EQ(probe.records().size(), Probe::MaxKeptRecords);
    EXPECT_EQ(probe.droppedRecords(), 5u);
    probe.clearRecords();
    EXPECT_EQ(probe.droppedRecords(), 0u);
    probe.record(call(1));
    EXPECT_EQ(probe.records().size(), 1u);
}

TEST_F(ProbeTest, QuietStopsRecordingAndInjectingWhileItLives) {
    Probe& probe = Probe::instance();
    probe.failCall(FaultRule{"A.B", std::nullopt, 5, -1});
    {
        const Probe::Quiet quiet(probe);
        EXPECT_FALSE(probe.recording());
        EXPECT_FALSE(probe.active());
        EXPECT_FALSE(probe.injectedFailure("A", "B"));
    }
    EXPECT_TRUE(probe.recording());
    EXPECT_EQ(probe.injectedFailure("A", "B"), 5);
}

TEST_F(ProbeTest, LettingGoOfAReferenceRecordsTheObjectAndTheReferencesLeft) {
    Ref<Dispatch> kept = makeRef<Thing>("Picture");
    Ref<Dispatch> held = kept;
    setNothing(held);
    EXPECT_FALSE(held);
    setNothing(held);  // nothing held: nothing to let go of
    Ref<Dispatch> other = makeRef<Thing>("Icon");
    held = kept;
    setReference(held, std::move(other));  // the new one is taken before the old one goes
    setReference(held, Ref<Dispatch>());
    const auto records = Probe::instance().records();
    ASSERT_EQ(records.size(), 3u);
    const std::pair<const char*, std::uint32_t> expected[] = {{"Picture", 1}, {"Picture", 1}, {"Icon", 0}};
    for (std::size_t i = 0; i < 3; ++i) {
        const auto* release = std::get_if<ReleaseRecord>(&records[i]);
        ASSERT_TRUE(release) << i;
        EXPECT_EQ(release->object, expected[i].first) << i;
        EXPECT_EQ(release->left, expected[i].second) << i;
    }
}

TEST_F(ProbeTest, NothingIsRecordedOfAReleaseWhileTheProbeDoesNotRecord) {
    Probe::instance().setRecording(false);
    Ref<Dispatch> held = makeRef<Thing>("Picture");
    setNothing(held);
    EXPECT_FALSE(held);
    EXPECT_TRUE(Probe::instance().records().empty());
}

}  // namespace
}  // namespace cab
