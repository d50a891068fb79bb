// The simulator's server in this process on a free port, spoken to as a browser speaks to it.
#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>

#include <nlohmann/json.hpp>

#include "host/serve_command.h"
#include "tests/host/support/raw_connection.h"
#include "tests/support/project_folder.h"

namespace cab::host {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;

// One variable per line: name, type and the value it starts with. Several tests lean on these
// values: 1280 gives a page of 1280 by 1024, five machines make machine 6 a bad field, "Filler"
// begins the text of machine 1's alarm line, and the empty ocxname is what a reset brings back.
constexpr const char* LineVariables = R"(
parameter<.aufloesung>                 I2    1280
parameter<.liniendisplay>              BOOL  FALSE
parameter<.bde_manueller_stillstand>   BOOL  TRUE
parameter<.maschinenanzahl>            UI1   5
parameter<.maschinenbez_1>             BSTR  "Filler"
parameter<.maschinenbez_2>             BSTR  "Capper"
parameter<.maschinenbez_3>             BSTR  "Labeller"
parameter<.maschinenbez_4>             BSTR  "Case packer"
parameter<.maschinenbez_5>             BSTR  "Palletiser"
Ch-1.param_client<.hinter_detail>      BOOL  TRUE
Ch-1.param_client<.arabisch>           BOOL  FALSE
Ch-1.int_linie<.li_a_bits>             I2    0
Ch-1.intern<.aktuelle_maschine>        I2    1
Ch-1.intern<.ocxname>                  BSTR  ""
Ch-1.intern<.hilfe_fehler>             I2    0
Ch-1.intern<.bildname>                 BSTR  ""
)";

// What a test needs of a response, held by value. When there was no answer, the fields keep their
// defaults, so a test can compare the status with 0 instead of handling a failed request
// separately.
struct Answer {
    int status = 0;  // 0: no answer at all
    json body;
    std::string raw;
    std::string contentType;
};

Answer answerOf(const httplib::Result& r) {
    Answer a;
    if (!r) return a;
    a.status = r->status;
    a.raw = r->body;
    a.contentType = r->get_header_value("Content-Type");
    // With exceptions switched off, a body that is not JSON gives a discarded value instead of a
    // throw. It is no object, so is_object() is false for HTML and PNG bodies, and those are
    // looked at through `raw`.
    a.body = json::parse(r->body, nullptr, false);
    return a;
}

// A project without the page's own files: whatever the page's name, its start-up shows the box for
// its missing bitmap, and the fixture closes it as an operator would.
class ServerTest : public ::testing::Test {
  protected:
    // The files are written before the session starts on their folder. A derived fixture that
    // wants another clock or other limits has to set the members before it calls this, because
    // they are copied into the options here.
    void SetUp() override {
        project.write("process-variables.txt", LineVariables);
        project.write("texts/en.txt", "F1 = Help\nF11 = Exit\n@Orm_Cabinet.0 = Cabinet\n");
        project.write("texts/ar.txt", "F11 = خروج\n@Orm_Cabinet.0 = خزانة التحكم\n");
        project.write("Symbols/AlarmH.bmp", test::tinyBitmap());
        project.write("Standard/Key.bmp", test::tinyBitmap());
        project.write("Standard/NotAPicture.bmp", "just text");
        ::setenv("CABINET_LOG_DIR", (project.path() / "log").c_str(), 1);

        ServeOptions options;
        options.project = project.path();
        // Port 0 leaves the choice of a free port to the system, so test runs beside each other do
        // not collide. The real number is known once start has returned, which is why the client
        // is made after it.
        options.port = 0;
        options.steppedClock = steppedClock;
        options.limits = limits;
        std::string error;
        ASSERT_TRUE(session.start(options, error)) << error;
        client = std::make_unique<httplib::Client>("127.0.0.1", session.port());
        client->set_read_timeout(10, 0);
        closeStartUpBox();
    }
    // Runs after a failed SetUp too, and after tests that have already stopped the session
    // themselves, so stop has to bear being called twice.
    void TearDown() override { session.stop(); }

    // Needed after each start of the page, and so again after a restart or a change to Arabic. It
    // takes the id from the box it has seen, since OK is accepted for the open box alone.
    void closeStartUpBox() {
        const json box = waitFor([](const json& s) { return !s["messageBox"].is_null(); })["messageBox"];
        ASSERT_TRUE(box.is_object());
        EXPECT_NE(box["text"].get<std::string>().find("can not be loaded !"), std::string::npos);
        ASSERT_EQ(post("/api/message-box/ok", {{"id", box["id"]}}).status, 200);
        // The box being gone is not enough: the timer must run as well, which shows that start-up
        // went on past the box. A test that began earlier could meet a page that is still
        // starting.
        waitFor([](const json& s) { return s["messageBox"].is_null() && s["page"]["timerRunning"] == true; });
    }

    // Sends well-formed JSON with the content type the server asks for. A body that is ill-formed
    // must go through postRaw, as dump() itself throws on invalid UTF-8.
    Answer post(const std::string& path, const json& body, httplib::Headers headers = {}) {
        return postRaw(path, body.dump(), "application/json", std::move(headers));
    }
    Answer postRaw(const std::string& path, const std::string& body, const std::string& type,
                   httplib::Headers headers = {}) {
        return answerOf(client->Post(path.c_str(), headers, body, type.c_str()));
    }
    Answer get(const std::string& path, httplib::Headers headers = {}) {
        return answerOf(client->Get(path.c_str(), headers));
    }
    json state() { return get("/api/state").body; }

    // The state once `holds` is true of it; fails the test after a few seconds.
    json waitFor(const std::function<bool(const json&)>& holds) {
        // The steady clock is used because a change of the system time must not shorten or stretch
        // the wait.
        const auto until = std::chrono::steady_clock::now() + 8s;
        json s;
        while (std::chrono::steady_clock::now() < until) {
            s = state();
            // The object check has to come first: `holds` indexes a const value by field name, and
            // nlohmann throws when that value is no object, as after a request without an answer.
            if (s.is_object() && holds(s)) return s;
            std::this_thread::sleep_for(20ms);
        }
        // Records a failure but does not end the test, so the caller goes on with the last state
        // it got. The state is cut to 2000 characters to keep the message readable.
        ADD_FAILURE() << "the state never came: " << s.dump().substr(0, 2000);
        return s;
    }

    // The server goes on answering, and the page goes on running.
    void expectStillServing() {
        const Answer a = get("/api/state");
        EXPECT_EQ(a.status, 200);
        EXPECT_TRUE(a.body.is_object() && a.body["page"].is_object());
        // Key 11 serves because it is switched on from the start. This is a real press that
        // reaches the page and its logs, and while a message box is open it would be answered with
        // 409, so call this with no box open.
        EXPECT_EQ(post("/api/key", {{"key", 11}}).status, 200);
    }

    // Keys are numbered from 1 and the array from 0, so key 11 is element 10.
    static json key(const json& s, int k) { return s["page"]["footer"]["keys"][k - 1]; }

    bool steppedClock = false;
    ServerLimits limits;
    // The folder is declared before the session and therefore destroyed after it, so the project's
    // files are still there while the session is being taken down.
    test::ProjectFolder project;
    ServeSession session;
    std::unique_ptr<httplib::Client> client;
};

TEST_F(ServerTest, ServesThePageFromItselfAndPrintsWhereItListens) {
    const Answer index = get("/");
    EXPECT_EQ(index.status, 200);
    EXPECT_NE(index.contentType.find("text/html"), std::string::npos);
    EXPECT_NE(index.raw.find("/app.js"), std::string::npos);
    EXPECT_EQ(get("/app.js").status, 200);
    EXPECT_EQ(get("/style.css").status, 200);
    EXPECT_EQ(session.url(), "http://127.0.0.1:" + std::to_string(session.port()) + "/");

    const json s = state();
    // The width is the project's value of parameter<.aufloesung>, and the page adds the height
    // that goes with it. The caption and the text of key 11 below come from the project's
    // texts/en.txt.
    EXPECT_EQ(s["page"]["width"], 1280);
    EXPECT_EQ(s["page"]["height"], 1024);
    EXPECT_EQ(s["page"]["backColour"], "#aaaaaa");
    EXPECT_EQ(s["page"]["caption"]["text"], "Cabinet");
    EXPECT_EQ(s["page"]["caption"]["fontFamily"], "Lucida Sans Unicode");
    EXPECT_EQ(s["page"]["footer"]["keys"].size(), 11u);
    EXPECT_EQ(key(s, 11)["text"], "Exit");
    EXPECT_EQ(key(s, 11)["enabled"], true);
}

TEST_F(ServerTest, RefusesWhatIsNotThePagesOwnRequest) {
    // The forged host names carry the right port, so that the name alone is wrong. A check that
    // looked at the port only would let them through.
    const std::string port = std::to_string(session.port());
    // The requests are closures so that each is sent in its turn in the loop, after the server has
    // been seen to survive the one before it. `what` is there for the failure message.
    struct Case {
        const char* what;
        std::function<Answer()> send;
        int status;
    } cases[] = {
        {"bad JSON", [&] { return postRaw("/api/key", "{\"key\": ", "application/json"); }, 400},
        {"JSON that is not an object", [&] { return postRaw("/api/key", "[4]", "application/json"); }, 400},
        {"invalid UTF-8",
         [&] { return postRaw("/api/variable", "{\"name\": \"\xC3\"}", "application/json"); }, 400},
        {"a form", [&] { return postRaw("/api/key", "key=4", "application/x-www-form-urlencoded"); }, 415},
        {"plain text", [&] { return postRaw("/api/key", "{\"key\": 4}", "text/plain"); }, 415},
        {"a foreign origin",
         [&] {
             return post("/api/key", {{"key", 11}}, {{"Origin", "http://evil.example"}});
         },
         403},
        {"another port's origin",
         [&] {
             // The host is right and the port is not: another port is another origin, so a page
             // served by some other local program is refused too.
             return post("/api/key", {{"key", 11}}, {{"Origin", "http://127.0.0.1:1"}});
         },
         403},
        {"a cross-site fetch",
         [&] {
             // Browsers set this header themselves to say where a request comes from. There is no
             // Origin here, so the refusal must rest on this header alone.
             return post("/api/key", {{"key", 11}}, {{"Sec-Fetch-Site", "cross-site"}});
         },
         403},
        {"a rebound host name",
         [&] {
             return get("/api/state", {{"Host", "evil.example:" + port}});
         },
         403},
        {"a rebound host on a post",
         [&] {
             return post("/api/key", {{"key", 11}}, {{"Host", "evil.example:" + port}});
         },
         403},
        {"an oversize body",
         [&] {
             // The value alone has 20000 characters, more than the 16384 bytes a body may have, so
             // the answer is 413 before any field is looked at.
             return post("/api/variable", {{"name", "x"}, {"value", std::string(20000, 'x')}});
         },
         413},
        {"JSON nested as deep as 16 KiB allows",
         [&] {
             // Two times 8000 brackets make 16000 bytes, just below the limit of 16384. The size
             // therefore lets it pass, and the 400 must come from reading the body, whose nesting
             // must not bring the server down.
             return postRaw("/api/key", std::string(8000, '[') + std::string(8000, ']'), "application/json");
         },
         400},
        {"a change sent to a resource that is only read",
         [&] {
             return post("/api/state", {{"key", 1}});
         },
         405},
        {"a read of a resource that only takes changes", [&] { return get("/api/key"); }, 405},
        {"an unknown resource", [&] { return get("/api/nothing"); }, 404},
        {"a path out of the assets", [&] { return get("/../../etc/passwd"); }, 404},
        {"an asset that is not one", [&] { return get("/web/app.js"); }, 404},
    };
    for (const Case& c : cases) {
        const Answer a = c.send();
        EXPECT_EQ(a.status, c.status) << c.what << ": " << a.raw;
        // Refusals carry a JSON object with an error text, whichever part of the server made them,
        // the 404 for an unknown path included.
        EXPECT_TRUE(a.body.is_object() && a.body["error"].is_string()) << c.what << ": " << a.raw;
        expectStillServing();
    }
    // A refused change changed nothing.
    EXPECT_EQ(key(state(), 11)["enabled"], true);
}

TEST_F(ServerTest, RefusesBadFieldsWithTheFieldNamed) {
    // Many rows sit just outside a range: keys 0 and 12 around 1 to 11, machine 6 of five, 40000
    // and 70000 beyond 16 bits, 5000000000 beyond 32 bits. The largest 64-bit number would turn
    // into -1 if it were converted to a signed one. Of the last two rows, the id -1 gives 400
    // although no box is open, so the field is checked before the box is looked for.
    struct Case {
        const char* path;
        json body;
        int status;
        const char* named;  // in the message
    } cases[] = {
        {"/api/key", json::object(), 400, "key"},
        {"/api/key", {{"key", 0}}, 400, "key"},
        {"/api/key", {{"key", 12}}, 400, "key"},
        {"/api/key", {{"key", "4"}}, 400, "key"},
        {"/api/key", {{"key", 4.5}}, 400, "key"},
        {"/api/key", {{"key", 18446744073709551615ull}}, 400, "key"},
        {"/api/header", {{"event", "sideways"}}, 400, "event"},
        {"/api/header", {{"event", "high-alarm"}, {"alarm", 40000}, {"machine", 1}}, 400, "alarm"},
        {"/api/header", {{"event", "high-alarm"}, {"alarm", 1}}, 400, "machine"},
        {"/api/alarm-info", {{"event", "start"}}, 400, "event"},
        {"/api/alarms", {{"group", "machine"}, {"machine", 6}}, 400, "machine"},
        {"/api/alarms", {{"group", "machine"}}, 400, "machine"},
        {"/api/alarms", {{"group", "boiler"}, {"machine", 1}}, 400, "group"},
        {"/api/alarms", {{"machine", 1}, {"severity", "bad"}}, 400, "severity"},
        {"/api/alarms", {{"machine", 1}, {"symbol", std::string(257, 's')}}, 400, "symbol"},
        {"/api/alarms", {{"machine", 1}, {"text", std::string("a\0b", 3)}}, 400, "text"},
        {"/api/alarms/remove", {{"id", 999}}, 404, "999"},
        {"/api/override", {{"group", 70000}, {"kind", 0}, {"first", 1}, {"second", 0}}, 400, "group"},
        {"/api/override", {{"group", 0}, {"kind", -40000}, {"first", 1}, {"second", 0}}, 400, "kind"},
        {"/api/override", {{"group", 0}, {"kind", 0}, {"first", 1}, {"second", 5000000000}}, 400, "second"},
        {"/api/override",
         {{"group", 0}, {"kind", 0}, {"first", 1}, {"second", 0}, {"valid", 1}},
         400,
         "valid"},
        {"/api/override/clear", {{"group", 1234}, {"kind", 0}}, 404, "1234"},
        {"/api/language", {{"language", "fr"}}, 400, "language"},
        {"/api/variable", {{"name", "no such variable"}, {"value", 1}}, 404, "no such variable"},
        {"/api/variable", {{"name", "parameter<.aufloesung>"}, {"value", "wide"}}, 400, "I2"},
        {"/api/variable", {{"name", "parameter<.aufloesung>"}, {"value", 70000}}, 400, "range"},
        {"/api/variable", {{"name", "parameter<.maschinenanzahl>"}, {"value", -1}}, 400, "UI1"},
        {"/api/variable", {{"name", "parameter<.liniendisplay>"}, {"value", "perhaps"}}, 400, "BOOL"},
        {"/api/variable", {{"name", "parameter<.aufloesung>"}, {"value", {1, 2}}}, 400, "value"},
        {"/api/variable", {{"name", "parameter<.aufloesung>"}}, 400, "value"},
        {"/api/message-box/ok", {{"id", 1}}, 409, "no message box"},
        {"/api/message-box/ok", {{"id", -1}}, 400, "id"},
    };
    // Taken before the loop and compared after it: a refused edit must not have changed a value on
    // its way to the refusal.
    const json before = state()["variables"];
    for (const Case& c : cases) {
        const Answer a = post(c.path, c.body);
        EXPECT_EQ(a.status, c.status) << c.path << " " << c.body.dump() << ": " << a.raw;
        // Has to be fatal, because reading the error as a string in the next check throws when it
        // is not one.
        ASSERT_TRUE(a.body.is_object() && a.body["error"].is_string()) << c.path << ": " << a.raw;
        EXPECT_NE(a.body["error"].get<std::string>().find(c.named), std::string::npos)
            << c.path << " " << c.body.dump() << ": " << a.raw;
    }
    EXPECT_EQ(state()["variables"], before);
    expectStillServing();
}

TEST_F(ServerTest, PicturesOnlyFromInsideTheProjectFolder) {
    const test::ProjectFolder outside;
    outside.write("secret.bmp", test::tinyBitmap());
    // The link's target exists and is a good bitmap. Neither a missing file nor a bad picture can
    // explain the refusal, so it must come from where the link leads.
    std::filesystem::create_symlink(outside.path() / "secret.bmp", project.path() / "Standard" / "out.bmp");
    // The names are percent-encoded, with %5C for a backslash, %2F for a slash and %3A for a
    // colon, so the check has to work on the decoded name and know both separators. The statuses
    // keep three things apart: 403 for an empty name or one that leads outside, 404 for a file
    // that is not there, and 422 for something that is there but is no picture, a folder among
    // them.
    struct Case {
        const char* name;
        int status;
    } cases[] = {
        {"..%5C..%5Cetc%5Cpasswd", 403},
        {"Standard%2F..%2F..%2Fetc%2Fpasswd", 403},
        {"%2Fetc%2Fpasswd", 403},
        {"C%3A%5Cboot.ini", 403},
        {"", 403},
        {"Standard%5Cout.bmp", 403},  // a link that leads out of the folder
        {"Standard%5CMissing.bmp", 404},
        {"Standard%5CNotAPicture.bmp", 422},
        {"Standard", 422},
        {"standard%5Ckey.BMP", 200},  // parts are matched without regard to case, as MapPath does
    };
    for (const Case& c : cases) {
        const Answer a = get(std::string("/api/picture?name=") + c.name);
        EXPECT_EQ(a.status, c.status) << c.name << ": " << a.raw.substr(0, 200);
        if (c.status == 200) {
            EXPECT_EQ(a.contentType, "image/png");
            // These are the eight bytes a PNG file begins with. The file in the project is a
            // bitmap, so this shows that it was converted and not just sent under another content
            // type.
            EXPECT_EQ(a.raw.substr(0, 8), "\x89PNG\r\n\x1A\n");
        } else {
            EXPECT_TRUE(a.body.is_object() && a.body["error"].is_string()) << c.name;
        }
    }
    EXPECT_EQ(get("/api/picture").status, 400);
    // A missing name and one of 300 characters are bad requests, unlike the names above, which are
    // judged by where they lead.
    EXPECT_EQ(get("/api/picture?name=" + std::string(300, 'x')).status, 400);
    // 4294967296 is 2^32, which would become 0 if it were cut to 32 bits and could then name some
    // other picture. It must be answered like the unused number 12 below.
    EXPECT_EQ(get("/api/held-picture/4294967296").status, 404);
    EXPECT_EQ(get("/api/held-picture/12").status, 404);
    expectStillServing();
}

TEST_F(ServerTest, KeysArePressedThroughTheKeyBarSoASwitchedOffKeyDoesNothing) {
    const Answer on = post("/api/key", {{"key", 11}});
    EXPECT_EQ(on.status, 200);
    EXPECT_EQ(on.body["raised"], true);
    const Answer off = post("/api/key", {{"key", 1}});  // on only while the header has events
    // A switched-off key is not an error of the request: the answer is 200, and `raised` tells
    // whether the press became an event of the page.
    EXPECT_EQ(off.status, 200);
    EXPECT_EQ(off.body["raised"], false);
    const json s = waitFor([](const json& s) {
        // The emptiness check comes first because back() on an empty array is undefined.
        const json& events = s["logs"]["events"];
        return !events.empty() && events.back()["what"].get<std::string>().starts_with("key 1 ");
    });
    EXPECT_NE(s["logs"]["events"].back()["what"].get<std::string>().find("switched off"), std::string::npos);
    // Neither press has opened a screen: key 1 was off, and key 11 raises its event without one.
    EXPECT_TRUE(s["logs"]["screens"].empty());
}

TEST_F(ServerTest, TheHeaderSwitchesTheHelpKeysAndKey1AsksForHelpOnTheHighestAlarm) {
    // The highest alarm is sent before events-present switches key 1 on. Its number and machine
    // have to be kept by the page until the key is pressed, where they turn up again as 4711 and
    // 2.
    ASSERT_EQ(post("/api/header", {{"event", "high-alarm"}, {"alarm", 4711}, {"machine", 2}}).status, 200);
    ASSERT_EQ(post("/api/header", {{"event", "events-present"}}).status, 200);
    json s =
        waitFor([](const json& s) { return key(s, 1)["enabled"] == true && key(s, 2)["enabled"] == true; });
    EXPECT_EQ(s["page"]["header"]["eventsPresent"], true);
    EXPECT_EQ(s["page"]["header"]["highAlarm"], 4711);
    EXPECT_EQ(key(s, 1)["text"], "Help");

    ASSERT_EQ(post("/api/key", {{"key", 1}}).body["raised"], true);
    s = waitFor([](const json& s) { return !s["logs"]["screens"].empty(); });
    const json screen = s["logs"]["screens"].back();
    EXPECT_EQ(screen["screen"], 1101);
    // The screen entry holds variables together with the screen number, so this shows that the
    // page had written the alarm's number and machine by the time it called the help screen.
    EXPECT_EQ(screen["variables"]["Ch-1.intern<.hilfe_fehler>"], 4711);
    EXPECT_EQ(screen["variables"]["Ch-1.intern<.aktuelle_maschine>"], 2);
    std::vector<std::string> written;
    // The log holds writes from other sources too, so it is narrowed to the page's own. Otherwise
    // a write by somebody else could satisfy the check below.
    for (const json& w : s["logs"]["writes"])
        if (w["by"] == "page") written.push_back(w["name"]);
    EXPECT_NE(std::find(written.begin(), written.end(), "Ch-1.intern<.hilfe_fehler>"), written.end());

    // The opposite event switches the key off again, so its state follows the header and is not
    // just set once.
    ASSERT_EQ(post("/api/header", {{"event", "events-gone"}}).status, 200);
    waitFor([](const json& s) { return key(s, 1)["enabled"] == false; });
}

TEST_F(ServerTest, TheAlarmListFeedsTheStatisticsTheStripAndTheKeyColours) {
    // Without the page's INI no machine key is offered: machine 1's fault is the line's, beyond
    // every key on the screen, and key 10 shows it.
    const Answer added = post(
        "/api/alarms",
        {{"group", "machine"}, {"machine", 1}, {"severity", "fault"}, {"symbol", "Symbols\\AlarmH.bmp"}});
    ASSERT_EQ(added.status, 200) << added.raw;
    json s = waitFor([](const json& s) { return key(s, 10)["colour"] == "#ff0000"; });
    EXPECT_EQ(s["counts"][0]["group"], 1104);
    EXPECT_EQ(s["counts"][0]["first"], 1);
    // The text is put together from the machine's name in the project's variables, "Filler", and
    // the word for the severity. No text table of the project has that word yet, so the English
    // one is built in.
    const json line = s["page"]["alarmInfo"]["lines"][0];
    EXPECT_EQ(line["text"], "Filler: fault");
    ASSERT_TRUE(line["picture"].is_object()) << line.dump();
    // The address is taken from the state and not built here, as the browser does it, so the
    // numbering of held pictures can change without touching this test.
    const Answer symbol = get(line["picture"]["url"]);
    EXPECT_EQ(symbol.status, 200);
    EXPECT_EQ(symbol.contentType, "image/png");
    // Another language's words reach the strip's lines at once.
    project.write("texts/de.txt", "@Alarm.fault = Störung\n");
    // The German table was written a moment ago with the server running, so the switch has to read
    // it from the folder. A table kept from start-up would not contain the word.
    ASSERT_EQ(post("/api/language", {{"language", "de"}}).status, 200);
    s = waitFor(
        [](const json& s) { return s["page"]["alarmInfo"]["lines"][0]["text"] == "Filler: Störung"; });
    ASSERT_EQ(post("/api/language", {{"language", "en"}}).status, 200);

    // An override stands in for the list: no fault on the line any more.
    ASSERT_EQ(post("/api/override", {{"group", 0}, {"kind", 1}, {"first", 0}, {"second", 0}}).status, 200);
    // The key turns grey although the alarm is still in the list. That it turns red again once the
    // override is cleared shows that the list was hidden and not changed.
    s = waitFor([](const json& s) { return key(s, 10)["colour"] == "#c0c0c0"; });
    ASSERT_EQ(post("/api/override/clear", {{"group", 0}, {"kind", 1}}).status, 200);
    waitFor([](const json& s) { return key(s, 10)["colour"] == "#ff0000"; });

    ASSERT_EQ(post("/api/alarms/remove", {{"id", added.body["id"]}}).status, 200);
    // Removing the alarm has to undo both of its effects: the colour of the key and the line in
    // the strip.
    s = waitFor([](const json& s) { return key(s, 10)["colour"] == "#c0c0c0"; });
    EXPECT_TRUE(s["page"]["alarmInfo"]["lines"].empty());
}

TEST_F(ServerTest, AMissingSymbolShowsAModalBoxUntilOkIsPressed) {
    // Two alarms, one of them the H symbol the page counts apart, so that key 3 has a test to run.
    ASSERT_EQ(post("/api/alarms", {{"machine", 2}, {"symbol", "Symbols\\AlarmH.bmp"}}).status, 200);
    const Answer added =
        post("/api/alarms", {{"machine", 3}, {"severity", "warning"}, {"symbol", "Symbols\\Gone.bmp"}});
    ASSERT_EQ(added.status, 200);
    // The request must be answered although the box it caused is still open. If the server waited
    // for OK first, the browser could never learn of the box, and this call would run into the
    // client's time limit.
    ASSERT_TRUE(added.body["messageBox"].is_object()) << added.raw;  // answered while the box is open
    const int id = added.body["messageBox"]["id"];
    json s = state();
    ASSERT_TRUE(s["messageBox"].is_object());
    EXPECT_NE(s["messageBox"]["text"].get<std::string>().find("Gone.bmp' can not be loaded !"),
              std::string::npos);

    // Modal: the page takes no input and its timer waits; the station's state may still be edited.
    const std::uint64_t tick = s["tick"];
    EXPECT_EQ(post("/api/key", {{"key", 11}}).status, 409);
    EXPECT_EQ(post("/api/restart", json::object()).status, 409);
    EXPECT_EQ(post("/api/variable", {{"name", "Ch-1.int_linie<.li_a_bits>"}, {"value", 0}}).status, 200);
    // The page ticks once a second, so 1200 ms is long enough for a running timer to move the
    // counter. An unchanged tick therefore means that it really waits.
    std::this_thread::sleep_for(1200ms);
    EXPECT_EQ(state()["tick"], tick);
    // OK for another id is refused and leaves the box open, so a late click meant for an earlier
    // box cannot close this one.
    EXPECT_EQ(post("/api/message-box/ok", {{"id", id + 1}}).status, 404);

    ASSERT_EQ(post("/api/message-box/ok", {{"id", id}}).status, 200);
    // Key 3 being switched on shows more than a closed box: the page went on with the work that
    // the box had interrupted and took the new alarms into account.
    s = waitFor([](const json& s) { return s["messageBox"].is_null() && key(s, 3)["enabled"] == true; });
    EXPECT_FALSE(s["logs"]["messageBoxes"].back()["closedAtMs"].is_null());
    EXPECT_EQ(post("/api/key", {{"key", 11}}).status, 200);
}

TEST_F(ServerTest, EditedVariablesReachThePageWhenItRestarts) {
    ASSERT_EQ(post("/api/variable", {{"name", "parameter<.aufloesung>"}, {"value", 1024}}).status, 200);
    const Answer h = post("/api/variable", {{"name", "Ch-1.param_client<.hinter_detail>"}, {"value", false}});
    ASSERT_EQ(h.status, 200);
    EXPECT_EQ(h.body["value"], false);
    // The edit has reached the variable but not the running page, which reads its resolution at
    // start-up; the restart below is what brings it in.
    EXPECT_EQ(state()["page"]["width"], 1280);  // start-up has read the old values

    const Answer restarted = post("/api/restart", json::object());
    ASSERT_EQ(restarted.status, 200);
    // The restarted page misses the same bitmap and opens the same box, so it has to be closed
    // again before the state is read.
    closeStartUpBox();
    const json s = state();
    EXPECT_EQ(s["page"]["width"], 1024);
    EXPECT_EQ(s["page"]["height"], 768);
    EXPECT_EQ(s["page"]["backColour"], "#000000");
    // The step in between is 13740 × 0.75 = 10305 twips, and at 15 twips to the pixel that is 687.
    EXPECT_EQ(s["page"]["footer"]["rect"]["top"], 687);  // 13740 twips × 0.75, in pixels
    const json events = s["logs"]["events"];
    EXPECT_GE(events.size(), 3u);
}

TEST_F(ServerTest, TheAlarmStripLiesInsideThePageAtEveryResolution) {
    // Added once, before the loop. The single cell found at each width shows that the list
    // outlives the restarts of the page.
    ASSERT_EQ(post("/api/alarms", {{"machine", 1}, {"symbol", "Symbols\\AlarmH.bmp"}}).status, 200);
    for (const int width : {800, 1024, 1280}) {
        // Adds the width to failures inside the loop, including those reported from
        // closeStartUpBox, which does not know it.
        SCOPED_TRACE(width);
        ASSERT_EQ(post("/api/variable", {{"name", "parameter<.aufloesung>"}, {"value", width}}).status, 200);
        ASSERT_EQ(post("/api/restart", json::object()).status, 200);
        closeStartUpBox();
        const json page = state()["page"];
        // Makes sure that the restart took the new width. Otherwise the checks below could pass
        // three times on the same page.
        ASSERT_EQ(page["width"], width);
        const json strip = page["alarmInfo"];
        const json box = strip["rect"];
        EXPECT_GE(box["left"].get<int>(), 0);
        EXPECT_GT(box["width"].get<int>(), 0);
        EXPECT_LE(box["left"].get<int>() + box["width"].get<int>(), page["width"].get<int>());
        // The lower bound is the top of the footer and not the height of the page, so the strip
        // cannot cover the keys.
        EXPECT_LE(box["top"].get<int>() + box["height"].get<int>(), page["footer"]["rect"]["top"].get<int>());
        ASSERT_EQ(strip["cells"].size(), 1u);
        const json cell = strip["cells"][0];
        EXPECT_EQ(cell["line"], 0);
        // The parts are held against the top and bottom edges of the strip; their left and right
        // edges are not looked at here.
        for (const char* part : {"rect", "symbol", "text"}) {
            const json r = cell[part];
            EXPECT_GE(r["top"].get<int>(), box["top"].get<int>()) << part;
            EXPECT_LE(r["top"].get<int>() + r["height"].get<int>(),
                      box["top"].get<int>() + box["height"].get<int>())
                << part;
        }
    }
}

TEST_F(ServerTest, TheHeaderFollowsTheAlarmListUnlessItIsSwitchedToTheButtons) {
    EXPECT_EQ(state()["headerFollows"], true);
    EXPECT_EQ(state()["page"]["header"]["texts"]["events"], "No events");
    const Answer added = post("/api/alarms", {{"machine", 1}, {"symbol", "Symbols\\AlarmH.bmp"}});
    ASSERT_EQ(added.status, 200);
    // Read at once, without waitFor: the answer to the alarm comes after the list, the header and
    // the page's reaction are up to date. A server that answered sooner would fail here now and
    // then.
    json s = state();
    EXPECT_EQ(s["page"]["header"]["eventsPresent"], true);
    EXPECT_EQ(s["page"]["header"]["texts"]["events"], "Events present");
    EXPECT_EQ(key(s, 1)["enabled"], true);  // the page's answer to the header's event
    ASSERT_EQ(post("/api/alarms/remove", {{"id", added.body["id"]}}).status, 200);
    s = state();
    EXPECT_EQ(s["page"]["header"]["eventsPresent"], false);
    EXPECT_EQ(key(s, 1)["enabled"], false);

    // From here on the list no longer moves the header, so the next alarm leaves eventsPresent
    // false, while the event sent by hand still works.
    ASSERT_EQ(post("/api/header/follows", {{"on", false}}).status, 200);
    ASSERT_EQ(post("/api/alarms", {{"machine", 2}, {"symbol", "Symbols\\AlarmH.bmp"}}).status, 200);
    s = state();
    EXPECT_EQ(s["headerFollows"], false);
    EXPECT_EQ(s["page"]["header"]["eventsPresent"], false);
    ASSERT_EQ(post("/api/header", {{"event", "events-present"}}).status, 200);
    EXPECT_EQ(state()["page"]["header"]["eventsPresent"], true);
    // Switched back on, it catches up with the list at once.
    ASSERT_EQ(post("/api/alarms/clear", json::object()).status, 200);
    // The list is empty by now but the header still says otherwise, since it follows nothing. That
    // gives the switch below a difference to make good.
    EXPECT_EQ(state()["page"]["header"]["eventsPresent"], true);
    ASSERT_EQ(post("/api/header/follows", {{"on", true}}).status, 200);
    EXPECT_EQ(state()["page"]["header"]["eventsPresent"], false);
    EXPECT_EQ(post("/api/header/follows", json::object()).status, 400);
}

TEST_F(ServerTest, VariablesGoBackToTheProjectsValuesOneByOneOrAll) {
    ASSERT_EQ(post("/api/variable", {{"name", "parameter<.aufloesung>"}, {"value", 1024}}).status, 200);
    ASSERT_EQ(post("/api/variable", {{"name", "Ch-1.param_client<.hinter_detail>"}, {"value", false}}).status,
              200);
    // Fetches a fresh state at each call, so a value is never one from before the last request. A
    // name that is not found gives a null value, which fails the comparison instead of ending the
    // test.
    const auto value = [this](const char* name) {
        const json s = state();
        for (const json& v : s["variables"])
            if (v["name"] == name) return v;
        return json();
    };
    // The edited value and the project's value are kept side by side. The edit to 1024 leaves the
    // second at 1280, and that is what a reset goes back to.
    EXPECT_EQ(value("parameter<.aufloesung>")["projectValue"], 1280);

    const Answer one = post("/api/variable/reset", {{"name", "parameter<.aufloesung>"}});
    ASSERT_EQ(one.status, 200) << one.raw;
    // The answer lists exactly what was reset, and the check after the next one shows that the
    // other edited variable kept its value.
    EXPECT_EQ(one.body["reset"], json::parse(R"([{"name": "parameter<.aufloesung>", "value": 1280}])"));
    EXPECT_EQ(value("parameter<.aufloesung>")["value"], 1280);
    EXPECT_EQ(value("Ch-1.param_client<.hinter_detail>")["value"], false);

    ASSERT_EQ(post("/api/variable/reset", {{"all", true}}).status, 200);
    EXPECT_EQ(value("Ch-1.param_client<.hinter_detail>")["value"], true);
    // The page's own writes go back too: its name is the project's empty one until it starts again.
    EXPECT_EQ(value("Ch-1.intern<.ocxname>")["value"], "");

    // The name must exist, and exactly one of `name` and `all` must be given. The last row has a
    // misspelt field beside `all`: refusing unknown fields keeps such a slip from resetting the
    // whole project.
    EXPECT_EQ(post("/api/variable/reset", {{"name", "no<.such>"}}).status, 404);
    EXPECT_EQ(post("/api/variable/reset", json::object()).status, 400);
    EXPECT_EQ(post("/api/variable/reset", {{"name", "parameter<.aufloesung>"}, {"all", true}}).status, 400);
    EXPECT_EQ(post("/api/variable/reset", {{"all", true}, {"nme", "x"}}).status, 400);
}

TEST_F(ServerTest, ArabicMirrorsThePageThroughItsVariable) {
    // Unlike the change to German, this one restarts the page, because the page learns of Arabic
    // from a variable it reads at start-up.
    const Answer a = post("/api/language", {{"language", "ar"}});
    ASSERT_EQ(a.status, 200) << a.raw;
    // The new page's start-up opened its box, and that answered the request.
    EXPECT_TRUE(a.body["messageBox"].is_object()) << a.raw;
    closeStartUpBox();
    const json s = state();
    EXPECT_EQ(s["language"], "ar");
    EXPECT_EQ(s["page"]["rightToLeft"], true);
    EXPECT_EQ(s["page"]["caption"]["alignment"], 3);  // left, mirrored
    EXPECT_EQ(s["page"]["caption"]["textAlign"], "right");
    EXPECT_EQ(s["page"]["caption"]["text"], "خزانة التحكم");
    EXPECT_EQ(key(s, 11)["text"], "خروج");
    // The server has set this variable itself as part of the language change; the test has not
    // touched it.
    for (const json& v : s["variables"])
        if (v["name"] == "Ch-1.param_client<.arabisch>") {
            EXPECT_EQ(v["value"], true);
        }
}

TEST_F(ServerTest, TheEventStreamSendsTheWholePageAndThenEachChange) {
    // A client of its own, because its Get does not return while the stream runs, and the change
    // in the middle must go out over the fixture's other one.
    httplib::Client stream("127.0.0.1", session.port());
    stream.set_read_timeout(10, 0);
    std::string received;
    int snapshots = 0;
    bool changed = false;
    // The receiver is called on this thread with whatever has arrived, and a piece may end in the
    // middle of an event. The pieces are therefore joined, and the search and the count start
    // again from the beginning each time.
    const auto result = stream.Get("/events", [&](const char* data, std::size_t length) {
        received.append(data, length);
        std::size_t at = 0;
        snapshots = 0;
        while ((at = received.find("event: snapshot\ndata: ", at)) != std::string::npos) ++snapshots, ++at;
        // Changed once the whole page has begun to come, so that the change cannot be part of it.
        if (snapshots > 0 && !changed) {
            // Set before the request, so that the change is sent once however many pieces follow.
            changed = true;
            EXPECT_EQ(post("/api/header", {{"event", "events-present"}}).status, 200);
        }
        // Returning false is how httplib is told to break off the transfer. The Get then ends with
        // an error even in a good run, which is why its result is not checked.
        return received.find("\"eventsPresent\":true") == std::string::npos;  // read until the change came
    });
    // One snapshot is the whole page sent at the beginning and another is the one with the change.
    // More may come in between, as the page's timer goes on.
    EXPECT_GE(snapshots, 2);
    EXPECT_NE(received.find("\"changedAtMs\":"), std::string::npos);
    EXPECT_NE(received.find("\"eventsPresent\":true"), std::string::npos);
    (void)result;
    expectStillServing();
}

TEST_F(ServerTest, StopsWhileAMessageBoxWaitsForOk) {
    const Answer added = post("/api/alarms", {{"machine", 1}, {"symbol", "Symbols\\Gone.bmp"}});
    ASSERT_TRUE(added.body["messageBox"].is_object()) << added.raw;
    // The box closes; the page is terminated and released. A stop that waits for the box would
    // hold the test until its time runs out.
    session.stop();
    // Status 0 is what answerOf gives when the connection could not be made, so this shows that
    // the port was closed and not merely that an error was sent.
    EXPECT_EQ(get("/api/state").status, 0);  // nothing listens any more
}

TEST_F(ServerTest, APortThatIsTakenIsAnError) {
    session.stop();  // one simulator at a time: the station's classes and handlers are process-wide
    httplib::Server other;
    const int taken = other.bind_to_any_port("127.0.0.1");
    // Has to be fatal and stand before the thread is started: returning later would destroy a
    // std::thread that is still joinable, which ends the whole program.
    ASSERT_GT(taken, 0);
    std::thread listening([&] { other.listen_after_bind(); });
    while (!other.is_running()) std::this_thread::sleep_for(1ms);

    ServeOptions options;
    options.project = project.path();
    options.port = taken;
    std::string error;
    ServeSession second;
    EXPECT_FALSE(second.start(options, error));
    EXPECT_NE(error.find(std::to_string(taken)), std::string::npos) << error;
    // A session that failed to start reports port 0 and not the one it was asked for, so a caller
    // cannot take it for a running one.
    EXPECT_EQ(second.port(), 0);
    // The order matters: listen_after_bind returns when the server is stopped, so a join before it
    // would wait for ever.
    other.stop();
    listening.join();
}

TEST_F(ServerTest, TheRealClockCannotBeStepped) {
    const Answer a = post("/api/clock", {{"seconds", 1}});
    // With the real clock the request is well formed but does not fit the server's state, hence
    // 409 and not 400. The message names the option that would allow it.
    EXPECT_EQ(a.status, 409);
    EXPECT_NE(a.raw.find("--stepped-clock"), std::string::npos) << a.raw;
    EXPECT_EQ(state()["clock"], "real");
}

// The same server and project, with a clock that moves on request only. The flag must be set
// before the base class's SetUp, which copies it into the options and starts the server.
class SteppedServerTest : public ServerTest {
  protected:
    void SetUp() override {
        steppedClock = true;
        ServerTest::SetUp();
    }
};

TEST_F(SteppedServerTest, TicksComeOnlyWhenTheClockIsSteppedAndEveryAnswerNamesItsSnapshot) {
    json s = state();
    EXPECT_EQ(s["clock"], "stepped");
    const std::uint64_t tick = s["tick"];
    // The page's poll sees a new fault only at its next tick, which only a step brings: with the
    // header left to its buttons, whose events would run the poll at once.
    ASSERT_EQ(post("/api/header/follows", {{"on", false}}).status, 200);
    const Answer added = post("/api/alarms", {{"group", "machine"}, {"machine", 1}, {"severity", "fault"}});
    ASSERT_EQ(added.status, 200) << added.raw;
    ASSERT_TRUE(added.body["sequence"].is_number()) << added.raw;
    s = state();
    // The sequence number in an answer is that of the snapshot that shows its effect. With the
    // clock standing still nothing else makes a new one, so the state read next has the same
    // number.
    EXPECT_EQ(s["sequence"], added.body["sequence"]);
    EXPECT_EQ(s["tick"], tick);
    EXPECT_EQ(key(s, 10)["colour"], "#c0c0c0");

    const Answer stepped = post("/api/clock", {{"seconds", 3}});
    ASSERT_EQ(stepped.status, 200) << stepped.raw;
    // One second is one tick, so three seconds add three. The fault that was not to be seen before
    // has then been polled, and key 10 is red.
    EXPECT_EQ(stepped.body["tick"], tick + 3);
    s = state();
    EXPECT_EQ(s["sequence"], stepped.body["sequence"]);
    EXPECT_EQ(key(s, 10)["colour"], "#ff0000");

    // A step of nothing, one of 3601 seconds and a number sent as text are refused; none of them
    // is rounded or cut to a usable value.
    for (const json& bad : {json{{"seconds", 0}}, json{{"seconds", 3601}}, json{{"seconds", "1"}}})
        EXPECT_EQ(post("/api/clock", bad).status, 400) << bad.dump();
}

// The page's browser: its event stream, read on a thread of its own until the server ends it.
class BrowserStream {
  public:
    // The thread is started in the body and not in the initialiser list, because it uses the
    // mutex, the condition and the buffer, which are declared after it and would not be built yet.
    explicit BrowserStream(int port) : client_("127.0.0.1", port) {
        client_.set_read_timeout(60, 0);
        reader_ = std::thread([this] {
            (void)client_.Get("/events", [this](const char* data, std::size_t length) {
                std::lock_guard lock(mutex_);
                received_.append(data, length);
                arrived_.notify_all();
                // Returning false ends the transfer. Besides the stop flag there is a bound of 64
                // MiB, so a stream that never ends cannot fill the memory of the test.
                return !stopping_ && received_.size() < (64u << 20);
            });
            std::lock_guard lock(mutex_);
            // Set under the lock and announced, so that brings() gives up as soon as the stream
            // ends and does not wait out its 8 seconds.
            ended_ = true;
            arrived_.notify_all();
        });
    }
    ~BrowserStream() {
        // The flag comes first, then stop() closes the connection so that a Get waiting for data
        // returns, and only then can the thread be joined. Without the stop the join could wait
        // until the next data or the read timeout of 60 seconds.
        stopping_ = true;
        client_.stop();
        reader_.join();
    }

    // True once the stream has brought `text` after what it had brought before this call; false
    // after a few seconds or when the stream ended.
    bool brings(const std::string& text) {
        std::unique_lock lock(mutex_);
        const std::size_t from = seen_;
        const bool found = arrived_.wait_for(
            lock, 8s, [&] { return ended_ || received_.find(text, from) != std::string::npos; });
        // Whatever has arrived by now counts as seen, even text behind the match. The next call
        // thus looks at later data alone and cannot be satisfied by an event from before the
        // action it is checking.
        seen_ = received_.size();
        // The wait also succeeds when the stream ended, so the text has to be looked for once more
        // to tell the two apart.
        return found && received_.find(text, from) != std::string::npos;
    }

  private:
    httplib::Client client_;
    std::thread reader_;
    std::mutex mutex_;
    std::condition_variable arrived_;
    std::string received_;
    std::size_t seen_ = 0;
    bool ended_ = false;
    // Atomic because the destructor sets it without the mutex while the reader's thread reads it.
    std::atomic<bool> stopping_{false};
};

// The server under attack, from other loopback addresses than the page's browser (127.0.0.1).
class ServerUnderAttack : public ServerTest {
  protected:
    // The limits are small so that a few connections reach them, and they are set before the base
    // class starts the server with them. The request time of 60 seconds is longer than the waits
    // in these tests, so a slow connection loses its place to a newer one and not to the clock.
    void SetUp() override {
        limits.connections = 8;
        limits.connectionsPerClient = 4;
        limits.eventStreams = 2;
        limits.requestTime = 60s;
        adjust();
        ServerTest::SetUp();
        // Has to wait until the server runs, as the port is not known before. It ends its own line
        // but not the headers, so a request made with it stays unfinished until an empty line is
        // added.
        host = "Host: 127.0.0.1:" + std::to_string(session.port()) + "\r\n";
    }
    // Called between the default limits and the start of the server, so a derived fixture can
    // change single limits and keep the others.
    virtual void adjust() {}

    // The server's counters once `holds` is true of them; fails the test after a few seconds.
    ServerCounters waitForServer(const std::function<bool(const ServerCounters&)>& holds) {
        const auto until = std::chrono::steady_clock::now() + 8s;
        ServerCounters c = session.serverCounters();
        // The condition is checked before the time, so counters that already fit are returned
        // without a pause. The final check works on the same copy that is returned, not on newer
        // counters.
        while (!holds(c) && std::chrono::steady_clock::now() < until) {
            std::this_thread::sleep_for(5ms);
            c = session.serverCounters();
        }
        EXPECT_TRUE(holds(c)) << "open " << c.open << ", closing " << c.closing << ", admitted " << c.admitted
                              << ", evicted " << c.evicted << ", refused " << c.refused << ", overdue "
                              << c.overdue;
        return c;
    }

    std::string host;
};

TEST_F(ServerUnderAttack, EveryOversizeOrMalformedRequestIsAnsweredAndClosed) {
    // Ends after a complete header line, without the empty line that closes the headers. Each case
    // adds its own length or transfer coding and closes them itself.
    const std::string post = "POST /api/variable HTTP/1.1\r\n" + host + "Content-Type: application/json\r\n";
    // As much as the server takes of `piece`, up to `bytes` in all.
    auto flood = [](std::string piece, std::size_t bytes) {
        return [piece = std::move(piece), bytes](test::RawConnection& c) {
            // Stops as soon as a send fails, which is the good case: the server has closed the
            // connection long before the full amount is sent. The amount is an upper bound for a
            // server that would go on reading.
            for (std::size_t sent = 0; sent < bytes && c.send(piece); sent += piece.size()) {
            }
        };
    };
    // Chunk sizes are hexadecimal, so "10000" announces 65536 bytes, the length of the data that
    // follows.
    const std::string chunk = "10000\r\n" + std::string(0x10000, 'x') + "\r\n";
    std::string atTheLimit = R"({"name": "x", "value": ")";
    // The opening has 24 characters and the end 2, so 16358 times 'v' make exactly 16384 bytes.
    // One more would go over the limit and change the answer from 400 to 413.
    atTheLimit += std::string(16 * 1024 - atTheLimit.size() - 2, 'v') + "\"}";
    // `head` is sent first and `then`, where there is one, goes on from there. `closes` is false
    // for the one request that the server reads to its end; after the others the rest of the input
    // cannot be told from a new request, so the connection has to be closed.
    struct Attack {
        const char* what;
        std::string head;
        std::function<void(test::RawConnection&)> then;
        int status;
        bool closes = true;
    } attacks[] = {
        {"a chunked body of 1 GiB", post + "Transfer-Encoding: chunked\r\n\r\n", flood(chunk, 1u << 30), 413},
        {"a chunked body of 16 KiB, the limit", post + "Transfer-Encoding: chunked\r\n\r\n",
         [&](test::RawConnection& c) {
             // Two chunks of 8192 bytes, each announced as "2000". Both are below the limit, so it
             // must be the sum that the server counts, and the sum is just allowed.
             const std::size_t half = atTheLimit.size() / 2;
             for (const std::string& part : {atTheLimit.substr(0, half), atTheLimit.substr(half)}) {
                 char size[16];
                 std::snprintf(size, sizeof size, "%zx\r\n", part.size());
                 c.send(size + part + "\r\n");
             }
             c.send("0\r\n\r\n");
         },
         400,  // taken whole, and refused for its over-long text
         false},
        {"a declared body of 1 GiB", post + "Content-Length: 1073741824\r\n\r\n", flood(chunk, 1u << 30),
         413},
        {"2,000,000 headers", "GET /api/state HTTP/1.1\r\n" + host,
         flood(std::string(4096, 'X') + ": y\r\n", 12u << 20), 431},
        {"65 headers", "GET /api/state HTTP/1.1\r\n" + host,
         [](test::RawConnection& c) {
             std::string headers;
             // These 64 and the Host header already sent make 65, one more than the server takes.
             for (int i = 0; i < 64; ++i) headers += "X-" + std::to_string(i) + ": y\r\n";
             c.send(headers + "\r\n");
         },
         431},
        {"9 KiB of headers",
         "GET /api/state HTTP/1.1\r\n" + host + "X-Big: " + std::string(9 * 1024, 'b') + "\r\n\r\n", nullptr,
         431},
        {"a request line of 3 KB", "GET /" + std::string(3000, 'a') + " HTTP/1.1\r\n" + host + "\r\n",
         nullptr, 414},
        {"a request line of 64 KiB", "GET /" + std::string(64 * 1024, 'a') + " HTTP/1.1\r\n" + host + "\r\n",
         nullptr, 414},
        {"two Host headers", "GET /api/state HTTP/1.1\r\n" + host + "Host: evil.example\r\n\r\n", nullptr,
         400},
        {"a length and a chunked body",
         post + "Content-Length: 5\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n", nullptr, 400},
        {"an unknown method", "BREW /api/state HTTP/1.1\r\n" + host + "\r\n", nullptr, 405},
    };
    for (const Attack& a : attacks) {
        // On a server that holds nothing, so that no connection still being closed takes a place.
        waitForServer([](const ServerCounters& c) { return c.open == 0 && c.closing == 0; });
        // Another loopback address counts as another client, so this connection has a share of its
        // own and takes nothing from the fixture's client at 127.0.0.1.
        test::RawConnection c(session.port(), "127.0.0.2");
        ASSERT_TRUE(c.connected());
        c.send(a.head);
        if (a.then) a.then(c);
        // Read after everything has been sent: the answer has to arrive even though the server
        // closed its side while data was still on the way.
        EXPECT_EQ(c.status(), a.status) << a.what << ": " << c.received().substr(0, 300);
        if (a.closes) {
            bool closed = false;
            c.readUntilClosed(closed);
            EXPECT_TRUE(closed) << a.what;
        }
        expectStillServing();
    }
}

// Turns the defaults round: with 300 ms the clock is what closes a connection, and one connection
// at a time never comes near the limits on places.
class SlowRequests : public ServerUnderAttack {
    void adjust() override { limits.requestTime = 300ms; }
};

TEST_F(SlowRequests, AreClosedWhenTheyTakeLongerThanTheRequestTime) {
    const std::string slow[] = {
        "",                                    // says nothing
        "GET /api/state HTTP/1.1\r\n" + host,  // headers that never end
        "POST /api/key HTTP/1.1\r\n" + host +
            "Content-Type: application/json\r\nContent-Length: 100\r\n\r\n{",
        "GET /api/state HTTP/1.1\r\n" + host + "\r\n",  // a whole request, then kept alive with nothing
    };
    // The counter runs from the start of the server, so the difference is what counts. Each of the
    // four connections must add one; closing them for another reason would leave it short.
    const std::uint64_t before = session.serverCounters().overdue;
    for (const std::string& bytes : slow) {
        test::RawConnection c(session.port(), "127.0.0.2");
        c.send(bytes);
        bool closed = false;
        c.readUntilClosed(closed);
        EXPECT_TRUE(closed) << bytes;
    }
    EXPECT_GE(session.serverCounters().overdue - before, 4u);
    expectStillServing();
}

TEST_F(ServerUnderAttack, TheBrowserKeepsItsStreamAndIsAnsweredWhileAttackersHoldEveryLimit) {
    BrowserStream browser(session.port());
    ASSERT_TRUE(browser.brings("event: snapshot"));
    // Counted from a server that holds the browser's stream and nothing else: the fixture's own
    // requests may still be closing.
    const ServerCounters before = waitForServer(
        [](const ServerCounters& c) { return c.open == 1 && c.eventStreams == 1 && c.closing == 0; });

    // Slow requests, each opened once the server has taken the one before and closed the one that
    // gave up its place: the library's own limit also counts connections still being closed.
    std::vector<std::unique_ptr<test::RawConnection>> slow;
    // Waits for one more admitted connection and for none still closing, so the connections reach
    // the server in the order of `slow`. The checks below depend on that order to know which ones
    // are the oldest.
    auto openSlow = [&](const char* from) {
        const std::uint64_t admitted = session.serverCounters().admitted;
        slow.push_back(std::make_unique<test::RawConnection>(session.port(), from));
        // The empty line that ends the headers is missing, so the request stays incomplete and
        // holds its place.
        slow.back()->send("GET /api/state HTTP/1.1\r\n" + host);
        waitForServer([&](const ServerCounters& c) { return c.admitted == admitted + 1 && c.closing == 0; });
    };
    // One client opens more than its share: its oldest give up their places.
    for (int i = 0; i < 20; ++i) openSlow("127.0.0.2");
    // Twenty connections against a share of 4 leave 16 to be closed. What stays open is the
    // browser's stream and those 4, five in all.
    ServerCounters c =
        waitForServer([&](const ServerCounters& c) { return c.evicted == before.evicted + 16; });
    EXPECT_EQ(c.open, before.open + 4);
    // Numbers 0 to 15 are the oldest, and these must be the closed ones; 16 to 19 keep their
    // places.
    for (int i = 0; i < 16; ++i) {
        bool closed = false;
        slow[i]->readUntilClosed(closed);
        EXPECT_TRUE(closed) << "slow request " << i;
    }
    // Two more clients fill the server to its limit and beyond.
    for (const char* from : {"127.0.0.3", "127.0.0.4"})
        for (int i = 0; i < 4; ++i) openSlow(from);
    // Five open connections and eight more would be 13, but the server stops at 8. From here on it
    // is the total and not a client's share that closes older requests.
    c = waitForServer([](const ServerCounters& c) { return c.open == 8; });
    EXPECT_GT(c.evicted, before.evicted + 16) << "the full server made room";

    // Event streams beyond the limit: 503, and the connection closed.
    test::RawConnection secondStream(session.port(), "127.0.0.5");
    // The browser already holds one of the two streams, so this one still gets in and the next
    // does not. Both needed a place on a full server, so the 503 speaks of streams and not of
    // connections.
    secondStream.send("GET /events HTTP/1.1\r\n" + host + "\r\n");
    EXPECT_EQ(secondStream.status(), 200);
    test::RawConnection thirdStream(session.port(), "127.0.0.5");
    thirdStream.send("GET /events HTTP/1.1\r\n" + host + "\r\n");
    EXPECT_EQ(thirdStream.status(), 503);
    bool closed = false;
    EXPECT_NE(thirdStream.readUntilClosed(closed).find("too many event streams are open"), std::string::npos);
    EXPECT_TRUE(closed);

    // A new normal request of the browser takes a slow one's place and is answered; its change
    // reaches the stream the browser kept.
    httplib::Client fresh("127.0.0.1", session.port());
    fresh.set_read_timeout(5, 0);
    const auto state = fresh.Get("/api/state");
    ASSERT_TRUE(state);
    EXPECT_EQ(state->status, 200);
    const auto change =
        fresh.Post("/api/header", json{{"event", "events-present"}}.dump(), "application/json");
    ASSERT_TRUE(change);
    EXPECT_EQ(change->status, 200) << change->body;
    // Shows that the stream opened before the crowd is the same one still being served: the reader
    // does not connect again once it has ended.
    EXPECT_TRUE(browser.brings("\"eventsPresent\":true"));
    c = session.serverCounters();
    EXPECT_EQ(c.refused, 0u) << "a slow request always gave up its place";
    EXPECT_LE(c.open, 8u);
}

class NoRoomLeft : public ServerUnderAttack {
    // Streams that may take every connection, which the settings never allow: nothing is slow.
    void adjust() override {
        // The share of each client stays at 4 and is not reached, because the connections below
        // come from three different addresses.
        limits.connections = 2;
        limits.eventStreams = 2;
    }
};

TEST_F(NoRoomLeft, ANewConnectionIsRefusedWhenNoneIsSlow) {
    // The fixture's own last connections, while they close, would give up their places or fill the
    // library's own limit.
    client->stop();
    waitForServer([](const ServerCounters& c) { return c.open == 0 && c.closing == 0; });
    test::RawConnection first(session.port(), "127.0.0.2"), second(session.port(), "127.0.0.3");
    // A stream counts as busy and not as slow once its answer has begun. Waiting for both statuses
    // makes sure that neither is still an unfinished request that could give up its place.
    for (test::RawConnection* c : {&first, &second}) {
        c->send("GET /events HTTP/1.1\r\n" + host + "\r\n");
        EXPECT_EQ(c->status(), 200);
    }
    waitForServer([](const ServerCounters& c) { return c.eventStreams == 2; });
    test::RawConnection third(session.port(), "127.0.0.4");
    // Nothing has been sent on this connection, so the 503 comes from the moment it is accepted
    // and not from reading a request.
    EXPECT_EQ(third.status(), 503);
    bool closed = false;
    EXPECT_NE(third.readUntilClosed(closed).find("no room for another connection"), std::string::npos);
    EXPECT_TRUE(closed);
    // The refusal is counted on its own, so it can be told from older connections that were closed
    // to make room.
    EXPECT_EQ(session.serverCounters().refused, 1u);
}

// Uses no fixture, because the session must fail before there is a server to talk to. The error
// has to name the folder, and the port stays 0 as for any session that is not running.
TEST(ServeSession, AProjectThatCannotBeLoadedStartsNothing) {
    ServeSession session;
    ServeOptions options;
    options.project = "no/such/project";
    options.port = 0;
    std::string error;
    EXPECT_FALSE(session.start(options, error));
    EXPECT_NE(error.find("no/such/project"), std::string::npos);
    EXPECT_EQ(session.port(), 0);
}

}  // namespace
}  // namespace cab::host
