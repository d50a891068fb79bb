/*
 * Checks how an alarm becomes a line of text and how the lines for the alarm strip keep their
 * pictures. The wording is built from the alarm's group, machine and severity, with the machine's
 * name read from a runtime variable and the words from a text table that falls back to English. An
 * alarm that carries a text of its own is shown with that text alone. For whole lists, the lines
 * shown before are passed in again so that pictures already handed back are found by their symbol.
 */
#include "host/alarm_lines.h"

#include <gtest/gtest.h>

#include "platform/os/picture.h"

namespace cab::host {
namespace {

TEST(AlarmLines, TextsSayWhereAnAlarmComesFrom) {
    rt::SimulatedRuntime runtime;
    // The number at the end of the variable's name is the machine's. Machine 3 has no variable
    // here, so its row expects the number in place of a name.
    runtime.define("parameter<.maschinenbez_1>", Variant::text("Filler"));
    runtime.define("parameter<.maschinenbez_2>", Variant::text(""));
    struct Row {
        Alarm alarm;
        const char* text;
    } rows[] = {
        {{0, 1, AlarmGroup::Machine, AlarmSeverity::Fault, "", ""}, "Filler: fault"},
        {{0, 2, AlarmGroup::Machine, AlarmSeverity::Warning, "", ""}, "machine 2: warning"},
        {{0, 3, AlarmGroup::Conveyor, AlarmSeverity::Fault, "", ""}, "Conveyors, machine 3: fault"},
        {{0, 0, AlarmGroup::Conveyor, AlarmSeverity::Warning, "", ""}, "Conveyors: warning"},
        {{0, 1, AlarmGroup::Standstill, AlarmSeverity::Fault, "", ""}, "Manual standstill, Filler: fault"},
        {{0, 0, AlarmGroup::Machine, AlarmSeverity::Fault, "", ""}, "Line: fault"},
        {{0, 1, AlarmGroup::Machine, AlarmSeverity::Fault, "", "Jam at the infeed"}, "Jam at the infeed"},
    };
    const TextTable english;  // no table: the English words
    for (const Row& r : rows) EXPECT_EQ(alarmText(r.alarm, runtime, english), r.text) << r.text;
}

TEST(AlarmLines, TheWordsAreTheLanguagesOwnAndAMachinesNameIsPutInAsItStands) {
    rt::SimulatedRuntime runtime;
    // The name contains the placeholder of the patterns on purpose: a second round of substitution
    // over the finished text would replace it, and the first row would fail.
    runtime.define("parameter<.maschinenbez_1>", Variant::text("Füller {machine}"));
    // The patterns nest. For a conveyor warning at machine 3, the machine pattern gives "Maschine
    // 3", the source pattern "Transporteure an Maschine 3", and the text pattern puts "Warnung – "
    // in front. The severity comes first here and last in English, so the order must come from the
    // table.
    const TextTable german = TextTable::parse(
        "@Alarm.line = Linie\n@Alarm.conveyors = Transporteure\n@Alarm.standstill = Handstillstand\n"
        "@Alarm.machine = Maschine {machine}\n@Alarm.from = {source} an {machine}\n"
        "@Alarm.fault = Störung\n@Alarm.warning = Warnung\n@Alarm.text = {severity} – {source}\n");
    struct Row {
        Alarm alarm;
        const char* text;
    } rows[] = {
        {{0, 1, AlarmGroup::Machine, AlarmSeverity::Fault, "", ""}, "Störung – Füller {machine}"},
        {{0, 3, AlarmGroup::Conveyor, AlarmSeverity::Warning, "", ""},
         "Warnung – Transporteure an Maschine 3"},
        {{0, 0, AlarmGroup::Standstill, AlarmSeverity::Fault, "", ""}, "Störung – Handstillstand"},
        {{0, 0, AlarmGroup::Machine, AlarmSeverity::Warning, "", ""}, "Warnung – Linie"},
        {{0, 2, AlarmGroup::Machine, AlarmSeverity::Fault, "", "Stau am Einlauf"}, "Stau am Einlauf"},
    };
    for (const Row& r : rows) EXPECT_EQ(alarmText(r.alarm, runtime, german), r.text) << r.text;
    // A table with only some of the words takes the English ones for the rest.
    const TextTable some = TextTable::parse("@Alarm.fault = Störung\n");
    EXPECT_EQ(alarmText({0, 0, AlarmGroup::Conveyor, AlarmSeverity::Fault, "", ""}, runtime, some),
              "Conveyors: Störung");
}

TEST(AlarmLines, ASymbolThePageHandedBackIsKept) {
    rt::SimulatedRuntime runtime;
    AlarmList list;
    (void)list.add({0, 1, AlarmGroup::Machine, AlarmSeverity::Fault, "Symbols\\AlarmH.bmp", "one"});
    (void)list.add({0, 1, AlarmGroup::Machine, AlarmSeverity::Warning, "Symbols\\WarningW.bmp", "two"});
    const Ref<Dispatch> handedBack =
        makeRef<os::Picture>(os::PictureType::Bitmap, "bmp", 1, 1, std::vector<std::uint8_t>(4, 0), 96);
    // The old line has another text but the same symbol as the first alarm, so a match has to go
    // by the symbol's path.
    const std::vector<ctl::AlarmLine> shown = {{"old", "Symbols\\AlarmH.bmp", handedBack}};
    const auto lines = alarmLines(list, runtime, TextTable{}, shown);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].text, "one");
    // Compares the pointers: the very object handed back must return, not an equal picture loaded
    // anew.
    EXPECT_EQ(lines[0].picture.get(), handedBack.get());
    EXPECT_EQ(lines[1].picture.get(), nullptr) << "a new symbol is for the strip to ask for";
}

}  // namespace
}  // namespace cab::host
