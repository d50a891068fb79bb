#include "platform/automation/probe.h"

#include <gtest/gtest.h>

namespace cab {
namespace {

class ProbeTest : public ::testing::Test {
  protected:
    void SetUp() override { Probe::instance().reset(); }
    void TearDown() override { Probe::instance().reset(); }
    static void call(std::int32_t n) {
        Probe::instance().record(CallRecord{"Test", "Call", "method", {recordArg(Variant::i4(n))}, {}, 0});
    }
};

TEST_F(ProbeTest, KeepsRecordsUpToItsBoundAndHandsEveryOneToTheListener) {
    Probe& probe = Probe::instance();
    EXPECT_EQ(probe.keptRecords(), Probe::DefaultKeptRecords);
    probe.setKeptRecords(2);
    int heard = 0;
    probe.setListener([&](const CallRecord&) { ++heard; });
    for (int n = 1; n <= 3; ++n) call(n);
    EXPECT_EQ(heard, 3);
    const auto kept = probe.records();
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept[1].args[0].value, "2") << "the first ones are kept, later ones only heard";

    probe.setKeptRecords(1);
    EXPECT_EQ(probe.records().size(), 1u) << "a lower bound lets the surplus go";
    probe.setKeptRecords(0);
    call(4);
    EXPECT_EQ(probe.records().size(), 0u);
    EXPECT_EQ(heard, 4);
}

}  // namespace
}  // namespace cab
