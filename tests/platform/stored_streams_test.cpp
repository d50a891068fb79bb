/*
 * Checks the fixed-size byte streams in which two controls keep their design, first alone and then
 * through a page. Writing a state and reading it back must give an equal state, and one altered
 * byte must be enough for a refusal. The page tests then pass such streams to addChild and look at
 * the created child, or at the page staying empty when the child refuses.
 */
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/controls/alarm_info.h"
#include "platform/controls/alarm_info_stream.h"
#include "platform/controls/caption.h"
#include "platform/controls/caption_stream.h"
#include "platform/framework/user_control.h"
#include "tests/support/station.h"

namespace cab {
namespace {

// A complete, valid state that the tests share. The refusal cases depend on its validity, since
// each must fail through its own change and nothing else.
ctl::CaptionState captionState() {
    ctl::CaptionState c;
    c.alignment = 4;
    c.background = 0x123456;
    c.fontName = "Lucida Sans Unicode";
    c.fontSize = 26.25;
    c.fontWeight = 700;
    c.fontCharset = 161;
    c.bold = true;
    c.underline = true;
    c.textKey = "@Orm_Cabinet.0";
    c.fontClass = "LSU26";
    return c;
}

TEST(CaptionStream, RoundTripsItsFieldsIn254Bytes) {
    const auto bytes = ctl::writeCaptionStream(captionState());
    // The size does not follow the texts: the strings sit in fixed slots, which is why the cases
    // below can address fields by constant offsets.
    ASSERT_EQ(bytes.size(), 254u);
    std::string error;
    const auto back = ctl::readCaptionStream(bytes, error);
    ASSERT_TRUE(back) << error;
    EXPECT_EQ(*back, captionState());
}

TEST(CaptionStream, RefusesStreamsItCannotRead) {
    struct Case {
        const char* name;
        std::function<void(std::vector<std::uint8_t>&)> change;
    };
    // Bytes 21, 86 and 187 are the lengths in front of the three texts. Between 21 and 86 there is
    // room for 64 bytes and between 86 and 187 for 100, so 65 and 101 are each one too many, as is
    // 33 for the font class.
    const Case cases[] = {
        {"Shorter", [](auto& s) { s.pop_back(); }},
        {"Longer", [](auto& s) { s.push_back(0); }},
        {"OtherMagic", [](auto& s) { s[0] = 'X'; }},
        {"OtherLayout", [](auto& s) { s[4] = 2; }},
        {"AlignmentSix", [](auto& s) { s[6] = 6; }},
        {"NoFontSize", [](auto& s) { s[12] = s[13] = s[14] = s[15] = 0; }},
        {"WeightOver1000",
         [](auto& s) {
             // The low byte comes first: 0x03E9 is 1001, one above the largest weight.
             s[16] = 0xE9;
             s[17] = 0x03;
         }},
        {"UnknownFontFlag", [](auto& s) { s[20] |= 0x10; }},
        {"FontNameTooLong", [](auto& s) { s[21] = 65; }},
        {"TextKeyTooLong", [](auto& s) { s[86] = 101; }},
        {"FontClassTooLong", [](auto& s) { s[187] = 33; }},
    };
    for (const Case& c : cases) {
        // Written anew for each case, so changes do not add up.
        auto bytes = ctl::writeCaptionStream(captionState());
        c.change(bytes);
        std::string error;
        EXPECT_FALSE(ctl::readCaptionStream(bytes, error)) << c.name;
        // The text is not fixed here, but a refusal has to say something.
        EXPECT_FALSE(error.empty()) << c.name;
    }
}

TEST(AlarmInfoStream, RoundTripsAndRefusesWhatIsOutOfRange) {
    const ctl::AlarmInfoState state{5, 0xFFFFFF, 0x0000FF, 300, true, true};
    auto bytes = ctl::writeAlarmInfoStream(state);
    ASSERT_EQ(bytes.size(), 22u);
    std::string error;
    const auto back = ctl::readAlarmInfoStream(bytes, error);
    ASSERT_TRUE(back) << error;
    EXPECT_EQ(*back, state);
    for (auto change : std::vector<std::function<void(std::vector<std::uint8_t>&)>>{
             [](auto& s) { s.pop_back(); }, [](auto& s) { s[3] = '?'; },
             [](auto& s) { s[6] = 0; },      // no lines
             [](auto& s) { s[6] = 21; },     // more lines than a strip has
             [](auto& s) { s[18] |= 0x4; },  // unknown flag
             [](auto& s) { s[20] = 1; }}) {  // reserved
        // A copy keeps the good stream intact for the next change.
        auto broken = bytes;
        change(broken);
        EXPECT_FALSE(ctl::readAlarmInfoStream(broken, error));
    }
}

// The smallest page that can hold children: it supplies the one name needed and adds nothing of
// its own.
class EmptyPage final : public fw::UserControl {
  public:
    [[nodiscard]] std::string typeName() const override { return "EmptyPage"; }
};

class StreamedChildren : public ::testing::Test {
  protected:
    test::Station station;
    // Declared after the station, so the page lets go of its children before the station is
    // destroyed.
    Ref<EmptyPage> page = makeRef<EmptyPage>();
};

TEST_F(StreamedChildren, AChildReadsItsStreamRightAfterSiting) {
    const auto caption = ctl::writeCaptionStream(captionState());
    const auto alarms = ctl::writeAlarmInfoStream({3, 1, 2, 285, true, false});
    ASSERT_EQ(page->addChild("Überschrift", ctl::ProgId_Caption, {0, 1560, 16500, 680}, {}, caption), hr::Ok);
    ASSERT_EQ(page->addChild("VWAlarmInfo", ctl::ProgId_AlarmInfo, {135, 13305, 0, 0}, {}, alarms), hr::Ok);
    // The cast is unchecked and relies on children being kept in the order they were added. The
    // assertions above stop the test if either child is not there.
    auto& c = *static_cast<ctl::Caption*>(page->children()[0].object.get());
    // Comparing the stored bytes covers the whole stream at once; the getters below show that the
    // values also reached the control's properties.
    EXPECT_EQ(c.storedStream(), caption);
    EXPECT_EQ(c.font().name, "Lucida Sans Unicode");
    EXPECT_DOUBLE_EQ(c.font().size, 26.25);
    EXPECT_TRUE(c.font().bold);
    EXPECT_EQ(c.font().charset, 161);
    EXPECT_EQ(c.textKey(), "@Orm_Cabinet.0");
    EXPECT_EQ(c.alignment(), 4);
    EXPECT_EQ(c.background(), 0x123456);
    EXPECT_EQ(c.fontClass(), "LSU26");
    auto& a = *static_cast<ctl::AlarmInfo*>(page->children()[1].object.get());
    EXPECT_EQ(a.storedStream(), alarms);
    EXPECT_EQ(a.design(), (ctl::AlarmInfoState{3, 1, 2, 285, true, false}));
}

TEST_F(StreamedChildren, AStreamTheChildCannotTakeLeavesItOffThePage) {
    auto caption = ctl::writeCaptionStream(captionState());
    // One wrong byte at the start makes the caption refuse its stream, and addChild passes that on
    // as InvalidArg.
    caption[0] = 'X';
    EXPECT_EQ(page->addChild("Überschrift", ctl::ProgId_Caption, {}, {}, caption), hr::InvalidArg);
    // A footer keeps named settings only.
    EXPECT_EQ(page->addChild("Fußzeile", "TarvoFußzeile.Fußzeile", {}, {}, ctl::writeAlarmInfoStream({})),
              hr::NoInterface);
    // Neither refused child may stay behind half made: the page is as empty as before both calls.
    EXPECT_TRUE(page->children().empty());
}

}  // namespace
}  // namespace cab
