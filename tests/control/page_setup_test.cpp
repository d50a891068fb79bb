/*
 * Shows a page against a project folder of its own and checks how footer, background picture,
 * alarm strip and timer are set up. The page's name decides the folder and the names of its ini
 * and bmp files, and it is known only after start-up, so create must run before ini, and ini
 * before show. Show takes the keys offered for the current machine from the ini file, polls once
 * and leaves the timer running.
 */
#include "tests/control/page_fixture.h"
#include "tests/support/project_folder.h"

namespace cab::test {
namespace {

class PageSetupTest : public PageTest {
  protected:
    void SetUp() override {
        PageTest::SetUp();
        station.runtime.setProjectFolder(project.path());
    }
    // Start-up reads these variables, so they are set before the page exists. The bitmap is
    // written so that the picture loads; a test that wants it missing removes it again.
    void create(bool manualStandstill = false, std::int16_t machine = 1, std::int16_t width = 1280) {
        set("parameter<.bde_manueller_stillstand>", Variant::boolean(manualStandstill));
        set("Ch-1.intern<.aktuelle_maschine>", Variant::i2(machine));
        set("parameter<.aufloesung>", Variant::i2(width));
        createPage();
        name = page->OcxName;
        project.write(name + "/" + name + ".bmp", tinyBitmap());
    }
    void ini(const std::string& text) { project.write(name + "/" + name + ".ini", text); }
    void show() {
        // Clearing first limits the recorded calls to this show, without those of an earlier one.
        Probe::instance().clearRecords();
        (void)page->show();
    }

    ProjectFolder project;
    std::string name;
};

// Has no entry for keys 3 and 11, whose pictures are standard files chosen by screen width.
constexpr const char* Footer =
    "[Footer]\nF1=help.gif\nF2=screen.gif\nF4=m4.gif\nF5=m5.gif\nF6=stand.gif\nF10=line.gif\n";

TEST_F(PageSetupTest, SwitchesOnTheOfferedMachineKeysWithTheirPictures) {
    create();
    // F1=TRUE is there to show that the machine section does not switch key 1 on.
    ini(std::string("[Machine1]\nF1=TRUE\nF4=TRUE\nF5=false\nF6=TRUE\n") + Footer);
    footer().key(5).picture = "kept.gif";
    show();
    EXPECT_TRUE(footer().key(4).enabled);
    EXPECT_EQ(footer().key(4).picture, "m4.gif");
    EXPECT_FALSE(footer().key(5).enabled);
    EXPECT_EQ(footer().key(5).picture, "kept.gif") << "a key not offered keeps what it had";
    EXPECT_FALSE(footer().key(6).enabled) << "switched on, then off again until the poll grants it";
    EXPECT_EQ(footer().key(6).picture, "") << "no picture without manual standstill";
    EXPECT_EQ(footer().key(1).picture, "help.gif");
    EXPECT_FALSE(footer().key(1).enabled) << "keys 1 and 2 belong to the header's events";
    const auto six = station.calls("Fußzeile", "TasteEnabled");
    ASSERT_GE(six.size(), 2u);
    EXPECT_TRUE(reported().empty());
}

TEST_F(PageSetupTest, WithManualStandstillKeySixGetsItsPicture) {
    create(true);
    ini(std::string("[Machine1]\nF6=TRUE\n") + Footer);
    show();
    EXPECT_EQ(footer().key(6).picture, "stand.gif");
}

TEST_F(PageSetupTest, TextNumbersAndTheFixedKeysPictures) {
    create(false, 2, 1024);
    ini(Footer);
    footer().key(11).textNumber = 77;
    show();
    for (int k = 1; k <= 3; ++k) EXPECT_EQ(footer().key(k).textNumber, 10000) << k;
    // The numbers are 1000 + 100 x machine + key: machine 2 gives 1204 for key 4, and machine 1
    // gives 1110 for key 10.
    for (int k = 4; k <= 10; ++k) EXPECT_EQ(footer().key(k).textNumber, 1200 + k) << k;
    EXPECT_EQ(footer().key(11).textNumber, 77) << "key 11's number is not touched";
    EXPECT_EQ(footer().key(3).picture, "Standard\\F_FollowUpMalFunction_1024.gif");
    EXPECT_EQ(footer().key(11).picture, "Standard\\F_Exit_1024.gif");
    EXPECT_TRUE(footer().key(11).enabled);
    for (const auto& c : station.calls("Fußzeile"))
        if (c.kind == "put") {
            EXPECT_EQ(c.args[0].type, vt::UI1) << c.toString();
        }
}

TEST_F(PageSetupTest, KeysSwitchedOnByAnEarlierShowStayOn) {
    create();
    ini(std::string("[Machine1]\nF4=TRUE\n") + Footer);
    show();
    // Show switches keys on for TRUE but does not switch them off for FALSE, so key 4 keeps the
    // state from the first show.
    ini(std::string("[Machine1]\nF4=FALSE\n; rewritten\n") + Footer);
    show();
    EXPECT_TRUE(footer().key(4).enabled);
}

TEST_F(PageSetupTest, WithoutAnIniFileTheRestOfTheSetUpStillRuns) {
    create();
    show();
    for (int k = 4; k <= 10; ++k) EXPECT_FALSE(footer().key(k).enabled) << k;
    // An absent ini file offers no keys and causes no report, which leaves the two standard
    // pictures to be set.
    EXPECT_TRUE(station.calls("Fußzeile", "TasteBild").size() == 2u) << "only keys 3 and 11";
    EXPECT_EQ(footer().key(10).textNumber, 1110);
    EXPECT_TRUE(alarmInfo().started());
    EXPECT_FALSE(station.calls("RuntimeService", "QueryState").empty()) << "one poll before the timer";
    EXPECT_TRUE(timer().enabled());
    EXPECT_TRUE(reported().empty());
    EXPECT_TRUE(station.messageBoxes.empty());
}

TEST_F(PageSetupTest, AMissingBackgroundShowsOneMessageBoxAndTheSetUpGoesOn) {
    create();
    project.remove(name + "/" + name + ".bmp");
    show();
    ASSERT_EQ(station.messageBoxes.size(), 1u);
    EXPECT_EQ(station.messageBoxes[0],
              "Picture '" + (project.path() / name / (name + ".bmp")).string() + "' can not be loaded !");
    EXPECT_FALSE(page->picture());
    EXPECT_TRUE(timer().enabled());
    EXPECT_TRUE(reported().empty()) << "the picture loader tells the operator, not the error log";
}

TEST_F(PageSetupTest, AMessageBoxThatCannotBeShownIsSkippedSilently) {
    create();
    project.remove(name + "/" + name + ".bmp");
    station.fail("MessageBox.Show", 7, 1);
    show();
    EXPECT_TRUE(station.messageBoxes.empty());
    // The call is recorded with its failure although no box appears, which tells a failed attempt
    // from no attempt.
    const auto shown = station.calls("MessageBox", "Show");
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].failure, 7);
    EXPECT_FALSE(page->picture());
    EXPECT_TRUE(timer().enabled()) << "the set-up goes on";
    EXPECT_TRUE(reported().empty()) << "the picture loader reports nothing, not even its box";
}

TEST_F(PageSetupTest, TheBackgroundIsThePagesPicture) {
    create();
    show();
    EXPECT_TRUE(page->picture());
    EXPECT_TRUE(station.messageBoxes.empty());
}

TEST_F(PageSetupTest, AfterShowTheTimerPollsEverySecond) {
    create();
    show();
    const auto before = station.calls("RuntimeService", "QueryState").size();
    station.loop.advance(3000);
    // Show polls once, and 3000 ms at an interval of 1000 ms add three polls: with no key offered
    // that is 6 queries, then 24.
    EXPECT_EQ(station.calls("RuntimeService", "QueryState").size(), before * 4);
}

TEST_F(PageSetupTest, AFailingChildCallIsReportedUnderShow) {
    create();
    // The failed start of the alarm strip is passed over and the handler goes on, so the timer
    // still comes on.
    station.fail("VWAlarmInfo.Start", 438, 1);
    show();
    EXPECT_EQ(reported(), (std::vector<std::pair<std::string, double>>{{"UserControl_Show", 438}}));
    EXPECT_TRUE(timer().enabled());
}

}  // namespace
}  // namespace cab::test
