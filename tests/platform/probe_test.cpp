/*
 * Tests the probe, a single shared object that records calls, profile accesses and released
 * references, and can make chosen calls fail. Records reach it directly, through slots filled in
 * step by step, or from the helpers that let go of references. Since its settings outlive a test,
 * the fixture resets it before and after each one. The tests cover how many records are kept and
 * in which order, when injected failures apply, and what happens while recording is off.
 */
#include "platform/automation/probe.h"

#include <gtest/gtest.h>

#include "platform/automation/references.h"

namespace cab {
namespace {

// An object that only has a name.
class Thing final : public Dispatch {
  public:
    // The name is the only thing that tells one object from another in the release records.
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
    // Resetting on both sides protects these tests from settings left by others, and others from
    // settings left here.
    void SetUp() override { Probe::instance().reset(); }
    void TearDown() override { Probe::instance().reset(); }
    static void call(std::int32_t n) {
        // The number becomes the only argument, so a test can tell from its text which call a kept
        // record belongs to.
        Probe::instance().record(CallRecord{"Test", "Call", "method", {recordArg(Variant::i4(n))}, {}, 0});
    }
};

TEST_F(ProbeTest, KeepsRecordsUpToItsBoundAndHandsEveryOneToTheListener) {
    Probe& probe = Probe::instance();
    EXPECT_EQ(probe.keptRecords(), Probe::DefaultKeptRecords);
    probe.setKeptRecords(2);
    int heard = 0;
    // The listener refers to a local variable, so it must not be called after the test body has
    // ended.
    probe.setListener([&](const TraceRecord&) { ++heard; });
    for (int n = 1; n <= 3; ++n) call(n);
    EXPECT_EQ(heard, 3);
    const auto kept = probe.records();
    ASSERT_EQ(kept.size(), 2u);
    // With a bound of 2 and calls 1, 2 and 3, the last kept record is 2; keeping the newest
    // instead would give 3.
    EXPECT_EQ(kept[1].args[0].value, "2") << "the first ones are kept, later ones only heard";

    probe.setKeptRecords(1);
    EXPECT_EQ(probe.records().size(), 1u) << "a lower bound lets the surplus go";
    // A bound of zero keeps nothing, yet the listener still hears the fourth call.
    probe.setKeptRecords(0);
    call(4);
    EXPECT_EQ(probe.records().size(), 0u);
    EXPECT_EQ(heard, 4);
}

TEST_F(ProbeTest, SlotsRecordNestedCallsEachWhole) {
    Probe& probe = Probe::instance();
    probe.setRecording(true);
    for (int round = 0; round < 2; ++round) {  // the second round reuses the slots
        // The outer slot stays open while the inner one is filled and submitted, so the two must
        // not share any storage.
        RecordSlot outer("Fußzeile", "TasteFarbeAktuell", "get");
        outer.argument(Variant::i2(static_cast<std::int16_t>(4 + round)));
        {
            RecordSlot inner("VariableAccess", "GetValue", "method");
            inner.textArgument("Ch-1.int_linie<.li_a_bits>");
            inner.result(Variant::i2(2));
            inner.submit();
        }
        outer.result(Variant::i4(0xC0C0C0));
        // A code of 0 means no failure and adds nothing to the text, while the second round's 9
        // appears as "[failed 9]".
        outer.failure(round == 1 ? 9 : 0);
        outer.submit();
    }
    const auto records = probe.takeRecords();
    ASSERT_EQ(records.size(), 4u);
    // Records are ordered by submission, not by the opening of the slot: inner, outer, inner,
    // outer. The second outer call is therefore at index 3. Its result 0xC0C0C0 is written in
    // decimal as 12632256.
    EXPECT_EQ(records[0].toString(),
              "VariableAccess.GetValue(method) \"Ch-1.int_linie<.li_a_bits>\":VT_BSTR -> 2:VT_I2");
    EXPECT_EQ(records[1].toString(), "Fußzeile.TasteFarbeAktuell(get) 4:VT_I2 -> 12632256:VT_I4");
    EXPECT_EQ(records[3].toString(), "Fußzeile.TasteFarbeAktuell(get) 5:VT_I2 -> 12632256:VT_I4 [failed 9]");
}

TEST_F(ProbeTest, InjectsByTheFirstArgument) {
    Probe& probe = Probe::instance();
    // The rule gives the argument as text, and it is met by a 16-bit integer 7. The last number
    // lets it apply once.
    probe.failCall(FaultRule{"Fußzeile.TasteAktiv", "7", 9, 1});
    const Variant seven = Variant::i2(7), eight = Variant::i2(8);
    EXPECT_EQ(probe.injectedFailure("Fußzeile", "TasteAktiv", &eight), std::nullopt);
    EXPECT_EQ(probe.injectedFailure("Fußzeile", "TasteAktiv"), std::nullopt) << "no argument reads 7";
    EXPECT_EQ(probe.injectedFailure("Fußzeile", "TasteAktiv", &seven), 9);
    EXPECT_EQ(probe.injectedFailure("Fußzeile", "TasteAktiv", &seven), std::nullopt) << "once only";
}

TEST_F(ProbeTest, RecordsOfEveryKindAreKeptInOrderAndTheCallsAmongThem) {
    Probe& probe = Probe::instance();
    call(1);
    probe.record(ProfileRecord{"a.ini", "S", "K", " ", 255, 0, ""});
    probe.record(ReleaseRecord{"ErrorLog", 0});
    call(2);
    const auto all = probe.allRecords();
    ASSERT_EQ(all.size(), 4u);
    EXPECT_TRUE(std::holds_alternative<ProfileRecord>(all[1]));
    EXPECT_TRUE(std::holds_alternative<ReleaseRecord>(all[2]));
    // Only the calls are returned here, so the second of them is at index 1 although it stands at
    // index 3 among all records.
    const auto calls = probe.records();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[1].args[0].value, "2");
}

TEST_F(ProbeTest, QuietStopsRecordingAndInjectingWhileItLives) {
    Probe& probe = Probe::instance();
    probe.setRecording(true);
    // Without an argument in the rule, a call that passes none still matches, unlike the rule for
    // "7" above.
    probe.failCall(FaultRule{"A.B", std::nullopt, 5, -1});
    {
        // The effect ends with the enclosing block, after which both the recording and the rule
        // are in force again, with no need to set them anew.
        const Probe::Quiet quiet(probe);
        EXPECT_FALSE(probe.recording());
        EXPECT_FALSE(probe.active());
        EXPECT_FALSE(probe.injectedFailure("A", "B"));
    }
    EXPECT_TRUE(probe.recording());
    EXPECT_EQ(probe.injectedFailure("A", "B"), 5);
}

TEST_F(ProbeTest, LettingGoOfAReferenceRecordsTheObjectAndTheReferencesLeft) {
    Probe::instance().setRecording(true);
    Ref<Dispatch> kept = makeRef<Thing>("Picture");
    Ref<Dispatch> held = kept;
    // Two references exist before this, so one is left. The second setNothing finds nothing to
    // release and adds no record.
    setNothing(held);
    EXPECT_FALSE(held);
    setNothing(held);  // nothing held: nothing to let go of
    Ref<Dispatch> other = makeRef<Thing>("Icon");
    // Plain assignment brings the count back to two and makes no record of its own.
    held = kept;
    // Picture drops to one reference again. The Icon is moved in, so the variable it came from
    // holds no share of it.
    setReference(held, std::move(other));  // the new one is taken before the old one goes
    setReference(held, Ref<Dispatch>());
    const auto records = Probe::instance().allRecords();
    ASSERT_EQ(records.size(), 3u);
    // The last entry is Icon with 0 left: emptying the reference gave up its only holder. The name
    // must therefore be read before the object is gone.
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
    // The reference is emptied whether or not the probe records.
    setNothing(held);
    EXPECT_FALSE(held);
    EXPECT_TRUE(Probe::instance().records().empty());
}

}  // namespace
}  // namespace cab
