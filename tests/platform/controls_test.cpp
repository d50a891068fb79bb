/*
 * Drives the page's controls the way a late-bound caller does: each is created from its program id
 * and then called by member id or by name with variants as arguments. The tests look at the
 * control's own state, at the failure numbers that come back, and at what the station and the
 * probe recorded. Together they fix which argument types are accepted, how members are found, how
 * a failure can be planted in a call, and how events reach a connected sink.
 */
#include <gtest/gtest.h>

#include "platform/automation/late_binding.h"
#include "platform/controls/alarm_info.h"
#include "platform/controls/caption.h"
#include "platform/controls/footer.h"
#include "platform/controls/header.h"
#include "platform/os/class_registry.h"
#include "tests/support/station.h"

namespace cab {
namespace {

template <class T>
Ref<T> create(const char* progId) {
    // The control is created through the class registry, as its users do it, and only then seen as
    // its C++ class. That cast is unchecked, so T must be the class registered under progId.
    auto clsid = os::ClassRegistry::instance().clsidFromProgId(progId);
    EXPECT_TRUE(clsid) << progId;
    Ref<Dispatch> d;
    EXPECT_TRUE(os::createInstance(*clsid, IID_IDispatch, d).ok());
    return Ref<T>(static_cast<T*>(d.get()));
}

// Turns a thrown Failure into a value that can be compared. A call that succeeds gives a default
// Failure, and an exception of another type passes through and fails the test.
Failure failureOfCall(const std::function<void()>& call) {
    try {
        call();
    } catch (const Failure& f) {
        return f;
    }
    return {};
}

class ControlsTest : public ::testing::Test {
  protected:
    // Built anew for each test and before the test body runs, so the controls created there are
    // gone again before the station is.
    test::Station station;
};

TEST_F(ControlsTest, FooterTakesTheKeyIndexAsByteOrIntegerByValueOrByReference) {
    auto footer = create<ctl::Footer>("TarvoFußzeile.Fußzeile");
    // References point at these variables, so they have to outlive the calls that use them.
    std::uint8_t byteKey = 4;
    std::int16_t intKey = 5;
    // The index comes first and the new value last. Three keys are addressed in three ways, 7 by
    // value, 4 and 5 through references, so a mix-up of forms would show in the wrong key.
    putProperty(footer.get(), ctl::footer::TasteFarbe, "TasteFarbe", Variant::ui1(7), Variant::i4(0xFF));
    putProperty(footer.get(), ctl::footer::TasteFarbe, "TasteFarbe", Variant::refUI1(&byteKey),
                Variant::i4(0xFFFF));
    putProperty(footer.get(), ctl::footer::TasteEnabled, "TasteEnabled", Variant::refI2(&intKey),
                Variant::boolean(true));
    EXPECT_EQ(footer->key(7).color, 0xFF);
    EXPECT_EQ(footer->key(4).color, 0xFFFF);
    EXPECT_TRUE(footer->key(5).enabled);

    // Key 4 was written through a Byte reference and is read with an Integer by value: the form of
    // the index makes no difference to the key it finds.
    EXPECT_EQ(getProperty(footer.get(), ctl::footer::TasteFarbeAktuell, "TasteFarbeAktuell", Variant::i2(4)),
              Variant::i4(0xFFFF));
    EXPECT_EQ(getProperty(footer.get(), ctl::footer::TasteAktiv, "TasteAktiv", Variant::refI2(&intKey)),
              Variant::boolean(true));
    // Only key 5 was enabled above; key 4 got a colour, which does not make it active.
    EXPECT_EQ(getProperty(footer.get(), ctl::footer::TasteAktiv, "TasteAktiv", Variant::ui1(4)),
              Variant::boolean(false));
}

TEST(FooterKeyAlarm, RedIsAFaultAndYellowAWarningAndEveryOtherColourNeither) {
    // Colours hold red in the lowest byte, so 0x0000FF is red, 0x00FFFF yellow and 0xFF0000 blue.
    // The match is exact: 0x0000FE, one step off red, is no fault. The last value needs the cast
    // because it exceeds the positive range of a signed 32-bit number.
    struct Row {
        std::int32_t colour;
        ctl::KeyAlarm alarm;
        const char* name;
    } rows[] = {
        {0x0000FF, ctl::KeyAlarm::Fault, "fault"},
        {0x00FFFF, ctl::KeyAlarm::Warning, "warning"},
        {0xC0C0C0, ctl::KeyAlarm::None, "none"},
        {0x0000FE, ctl::KeyAlarm::None, "none"},
        {0xFF0000, ctl::KeyAlarm::None, "none"},
        {static_cast<std::int32_t>(0x8000000F), ctl::KeyAlarm::None, "none"},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(ctl::keyAlarmOf(r.colour), r.alarm) << std::hex << r.colour;
        EXPECT_STREQ(ctl::keyAlarmName(ctl::keyAlarmOf(r.colour)), r.name);
    }
}

TEST_F(ControlsTest, FooterRefusesIndicesOutsideItsKeysAndOfOtherTypes) {
    auto footer = create<ctl::Footer>("TarvoFußzeile.Fußzeile");
    // 0 and 12 lie just outside the keys, and -1 must not wrap round to a large index. "4" and 4.0
    // would convert to a valid key, but an index is not converted: other types are refused as
    // such.
    struct Row {
        Variant index;
        std::int32_t number;
    } rows[] = {
        {Variant::ui1(0), err::SubscriptOutOfRange}, {Variant::ui1(12), err::SubscriptOutOfRange},
        {Variant::i2(-1), err::SubscriptOutOfRange}, {Variant::text("4"), err::TypeMismatch},
        {Variant::r8(4.0), err::TypeMismatch},
    };
    for (auto& row : rows) {
        const Failure f = failureOfCall([&] {
            putProperty(footer.get(), ctl::footer::TasteFarbe, "TasteFarbe", row.index, Variant::i4(0));
        });
        EXPECT_EQ(f.number, row.number) << row.index.describe();
    }
}

TEST_F(ControlsTest, MembersAreFoundByNameAndUnknownNamesFailWith438) {
    auto caption = create<ctl::Caption>("VWSLanguageLib.VWSIndex");
    EXPECT_EQ(caption->typeName(), "VWSIndex");
    // Names are found without regard to case.
    EXPECT_EQ(memberId(caption.get(), "fontclass"), ctl::Caption::FontClassId);
    EXPECT_EQ(failureOfCall([&] { (void)memberId(caption.get(), "NoSuchMember"); }).number,
              err::MemberNotSupported);
    // A member that exists but not for this kind of call fails with the same number as an unknown
    // one.
    EXPECT_EQ(failureOfCall([&] { (void)callByName(caption.get(), "Alignment", InvokeKind::Method); }).number,
              err::MemberNotSupported)
        << "a property is no method";

    auto header = create<ctl::Header>("TarvoHeader.Header");
    EXPECT_EQ(failureOfCall([&] {
                  (void)callByName(header.get(), "FontClass", InvokeKind::PropertyPut, Variant::text("x"));
              }).number,
              err::MemberNotSupported);
}

TEST_F(ControlsTest, CallsAreRecordedWithTheirTypeFlagsAndCanBeMadeToFail) {
    auto footer = create<ctl::Footer>("TarvoFußzeile.Fußzeile");
    footer->setInstanceName("Fußzeile");
    // The planted failure is found by instance name and member name, so the instance name has to
    // be set first. The 1 limits it to one call: the first put fails and the same put after it
    // succeeds.
    station.fail("Fußzeile.TasteBild", -2147467259, 1);
    EXPECT_EQ(failureOfCall([&] {
                  putProperty(footer.get(), ctl::footer::TasteBild, "TasteBild", Variant::ui1(3),
                              Variant::text("a.gif"));
              }).number,
              -2147467259);
    putProperty(footer.get(), ctl::footer::TasteBild, "TasteBild", Variant::ui1(3), Variant::text("a.gif"));
    EXPECT_EQ(footer->key(3).picture, "a.gif");

    const auto calls = station.calls("Fußzeile", "TasteBild");
    // The failed call is recorded as well, with its number; a successful one carries 0.
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].failure, -2147467259);
    EXPECT_EQ(calls[1].failure, 0);
    ASSERT_EQ(calls[1].args.size(), 2u);
    // Recorded arguments keep the order of the call, index before value, with their variant types.
    // Text is recorded in quotes.
    EXPECT_EQ(calls[1].args[0].type, vt::UI1);
    EXPECT_EQ(calls[1].args[1].type, vt::Bstr);
    EXPECT_EQ(calls[1].args[1].value, "\"a.gif\"");
}

TEST_F(ControlsTest, AlarmInfoStepsItsTestAndSaysWhenItHasRunOut) {
    auto info = create<ctl::AlarmInfo>("VW4AlarmInfoLib.VWAlarmInfo");
    int ends = 0;
    std::uint32_t cookie = 0;
    // The sink is connected before the test mode starts, and its handler counts how often the end
    // is reported.
    ASSERT_TRUE(info->advise(makeRef<fw::EventSink>(
                                 "VWAlarmInfo",
                                 std::vector<std::pair<DispId, fw::EventSink::Handler>>{
                                     {ctl::alarminfo::EndOfTestMode, [&](const Arguments&) { ++ends; }}}),
                             cookie)
                    .ok());
    // The length of the test comes from the alarms: with two of them, switching the test mode on
    // gives step 1, the first NextTestStep gives step 2, and the second one runs past the end and
    // raises the event.
    info->setAlarms({{"Fault 1", "AlarmH.bmp", {}}, {"Warning 2", "WarningW.bmp", {}}});
    putProperty(info.get(), ctl::alarminfo::TestMode, "TestMode", Variant::boolean(true));
    EXPECT_EQ(info->testStep(), 1);
    (void)callMethod(info.get(), ctl::alarminfo::NextTestStep, "NextTestStep");
    EXPECT_EQ(info->testStep(), 2);
    // Reaching the last alarm is not yet the end; the event waits for the step after it.
    EXPECT_EQ(ends, 0);
    (void)callMethod(info.get(), ctl::alarminfo::NextTestStep, "NextTestStep");
    EXPECT_EQ(ends, 1);
}

TEST_F(ControlsTest, AnEventWithArgumentsByReferenceRecordsWhatTheSinkLeftInThem) {
    auto info = create<ctl::AlarmInfo>("VW4AlarmInfoLib.VWAlarmInfo");
    info->setInstanceName("VWAlarmInfo");
    std::uint32_t cookie = 0;
    ASSERT_TRUE(info->advise(makeRef<fw::EventSink>("VWAlarmInfo",
                                                    std::vector<std::pair<DispId, fw::EventSink::Handler>>{
                                                        {ctl::alarminfo::GetParentInfo,
                                                         [](Arguments a) {
                                                             *a.index(0).i4Ref() = 4660;
                                                             *a.index(1).textRef() = "Page";
                                                         }},
                                                        {ctl::alarminfo::EndOfTestMode, [](Arguments) {}}}),
                             cookie)
                    .ok());
    // Drops what creating and connecting the control may have recorded, so that the count below
    // covers just the two events.
    Probe::instance().clearRecords();
    info->raiseGetParentInfo();
    info->raiseEndOfTestMode();
    const auto records = Probe::instance().allRecords();
    ASSERT_EQ(records.size(), 1u) << "an event without arguments by reference answers nothing";
    // The record type has to match before its fields can be read, hence the assertion on the
    // pointer.
    const auto* callback = std::get_if<CallbackRecord>(&records[0]);
    ASSERT_TRUE(callback);
    EXPECT_EQ(callback->source, "VWAlarmInfo");
    EXPECT_EQ(callback->event, "GetParentInfo");
    ASSERT_EQ(callback->args.size(), 2u);
    // The type keeps its ByRef flag, while the value is the one found behind the reference after
    // the handler ran: 4660, not what the control passed in.
    EXPECT_EQ(callback->args[0].type, vt::I4 | vt::ByRef);
    EXPECT_EQ(callback->args[0].value, "4660");
    EXPECT_EQ(callback->args[1].type, vt::Bstr | vt::ByRef);
    EXPECT_EQ(callback->args[1].value, "\"Page\"");
}

}  // namespace
}  // namespace cab
