/*
 * Checks the list of active alarms and the counts it answers for a pair of group number and kind.
 * Alarms are added and removed by id, and each answer pairs the faults with the warnings, except
 * where the kind asks for manual standstills as a whole. An override can take the place of an
 * answer without touching the alarms beneath it. The fixture's six alarms are chosen so that the
 * expected counts can be worked out by hand.
 */
#include "host/alarm_list.h"

#include <gtest/gtest.h>

namespace cab::host {
namespace {

// Sets just the fields that counting depends on; the rest keep their defaults.
Alarm alarm(AlarmGroup group, int machine, AlarmSeverity severity) {
    Alarm a;
    a.group = group;
    a.machine = machine;
    a.severity = severity;
    return a;
}

constexpr auto Machine = AlarmGroup::Machine;
constexpr auto Conveyor = AlarmGroup::Conveyor;
constexpr auto Standstill = AlarmGroup::Standstill;
constexpr auto Fault = AlarmSeverity::Fault;
constexpr auto Warning = AlarmSeverity::Warning;

class AlarmListTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Machine 1 (key 4): a fault and a warning; machine 4 (key 8): a fault; conveyors: a warning;
        // two manual standstills, one of them a fault.
        list.add(alarm(Machine, 1, Fault));
        list.add(alarm(Machine, 1, Warning));
        list.add(alarm(Machine, 4, Fault));
        list.add(alarm(Conveyor, 0, Warning));
        list.add(alarm(Standstill, 2, Fault));
        list.add(alarm(Standstill, 3, Warning));
    }
    AlarmList list;
};

// A machine's group number is 1100 plus its key, so machine 4 with key 8 is asked for as 1108. Key
// 6 belongs to no machine, and 1106 counts the manual standstills instead. Group 0 takes in the
// whole line: faults from machines 1 and 4 and a standstill, warnings from machine 1, the
// conveyors and the other standstill, hence 3 and 3.
TEST_F(AlarmListTest, CountsEveryGroupAndKindAsTheRuntimeAnswers) {
    struct Case {
        std::int16_t group, kind;
        std::int32_t first, second;
    } cases[] = {
        {1104, 0, 1, 1}, {1105, 0, 0, 0}, {1107, 0, 0, 0}, {1108, 0, 1, 0}, {1109, 0, 0, 0},
        {1102, 0, 0, 1}, {1106, 0, 1, 1}, {0, 0, 3, 3},  // every alarm is stepped through in the test
        {0, 1, 3, 3},                                    // every alarm of the line
        {0, 2, 2, 0},                                    // the manual standstills, whatever their kind
    };
    for (const Case& c : cases) {
        const auto counts = list.counts(c.group, c.kind);
        // Stops before the dereference below when the list gives no answer.
        ASSERT_TRUE(counts) << c.group << "/" << c.kind;
        EXPECT_EQ(*counts, (rt::AlarmCounts{c.first, c.second, true})) << c.group << "/" << c.kind;
    }
}

// No answer differs from a count of zero: 1105 with kind 0 is answered with 0 and 0, while the
// same kind with 1103 gets an empty optional.
TEST_F(AlarmListTest, PairsThatAreNotTheListsGetNoAnswer) {
    for (auto [group, kind] : std::initializer_list<std::pair<std::int16_t, std::int16_t>>{
             {1106, 1}, {1104, 1}, {1103, 0}, {1110, 0}, {0, 3}, {0, -1}, {-1, 0}, {32767, 0}})
        EXPECT_FALSE(list.counts(group, kind)) << group << "/" << kind;
}

TEST_F(AlarmListTest, AnOverrideStandsInForTheListAndGoesAgain) {
    list.setOverride(1104, 0, {7, 8, false});
    // An override also gives an answer to a pair the list itself does not know.
    list.setOverride(1234, 5, {1, 2, true});
    EXPECT_EQ(list.counts(1104, 0), (rt::AlarmCounts{7, 8, false}));
    EXPECT_EQ(list.counts(1234, 5), (rt::AlarmCounts{1, 2, true}));
    // This reads past the override, which shows that the alarms are still counted underneath.
    EXPECT_EQ(list.listCounts(1104, 0), (rt::AlarmCounts{1, 1, true}));
    EXPECT_TRUE(list.clearOverride(1104, 0));
    // The first call removed the override, so the second finds none and says so.
    EXPECT_FALSE(list.clearOverride(1104, 0));
    EXPECT_EQ(list.counts(1104, 0), (rt::AlarmCounts{1, 1, true}));
}

TEST_F(AlarmListTest, RemovingByIdChangesTheCounts) {
    // Machine 5 has key 9, so its warning shows up under 1109.
    const int id = list.add(alarm(Machine, 5, Warning));
    EXPECT_EQ(list.counts(1109, 0), (rt::AlarmCounts{0, 1, true}));
    EXPECT_TRUE(list.remove(id));
    EXPECT_FALSE(list.remove(id));
    EXPECT_EQ(list.counts(1109, 0), (rt::AlarmCounts{0, 0, true}));
    list.clear();
    EXPECT_EQ(list.counts(0, 1), (rt::AlarmCounts{0, 0, true}));
}

TEST(AlarmList, IsBoundedAndGivesEveryAlarmANewId) {
    AlarmList list;
    // Starting at 0 also requires the first id to be positive, which keeps 0 free to mean that
    // nothing was added.
    int last = 0;
    for (std::size_t i = 0; i < AlarmList::MaxAlarms; ++i) {
        const int id = list.add(alarm(Machine, 1, Fault));
        EXPECT_GT(id, last);
        last = id;
    }
    // A full list refuses the new alarm with 0 and drops none of the old ones.
    EXPECT_EQ(list.add(alarm(Machine, 1, Fault)), 0);
    EXPECT_EQ(list.alarms().size(), AlarmList::MaxAlarms);
}

// The keys skip 6, so they cannot be computed by adding a fixed offset to the machine's number.
// Numbers outside 1 to 5 give key 0.
TEST(AlarmList, MachineKeysOfTheDemoLine) {
    EXPECT_EQ(keyOfMachine(1), 4);
    EXPECT_EQ(keyOfMachine(2), 5);
    EXPECT_EQ(keyOfMachine(3), 7);
    EXPECT_EQ(keyOfMachine(4), 8);
    EXPECT_EQ(keyOfMachine(5), 9);
    EXPECT_EQ(keyOfMachine(0), 0);
    EXPECT_EQ(keyOfMachine(6), 0);
}

TEST(AlarmList, NamesReadBack) {
    for (AlarmGroup g : {Machine, Conveyor, Standstill}) EXPECT_EQ(groupFromName(groupName(g)), g);
    for (AlarmSeverity s : {Fault, Warning}) EXPECT_EQ(severityFromName(severityName(s)), s);
    // The enumerator's own spelling is not the name that is read back.
    EXPECT_FALSE(groupFromName("Machine"));
    EXPECT_FALSE(severityFromName(""));
}

}  // namespace
}  // namespace cab::host
