/*
 * Describes a live page as JSON for the browser to draw. pageView sorts the page's children by
 * class, builds one object for each control it finds and puts null for a missing one; places and
 * sizes pass through one conversion from twips to pixels. Pictures are not embedded: the JSON
 * carries a URL with a handle or a name, and pictureOf finds a held picture again by that handle.
 * Nothing is kept between calls, so a view shows the page as it stands at that moment.
 */
#include "host/page_view.h"

#include <cctype>
#include <cmath>

#include "platform/controls/alarm_info.h"
#include "platform/controls/caption.h"
#include "platform/controls/footer.h"
#include "platform/controls/header.h"
#include "platform/framework/timer.h"
#include "platform/os/screen_metrics.h"
#include "platform/runtime/variables_file.h"
#include "platform/text/hex.h"

namespace cab::host {
namespace {

using nlohmann::json;

// The fallback is 1440 twips an inch at 96 dots an inch, and it keeps the divisions below away
// from zero.
float twipsPerPixel() {
    const float t = os::screenMetrics().twipsPerPixelX;
    return t > 0 ? t : 15.0f;
}

// Edges and sizes are rounded separately, so sums can be a pixel off. At 15 twips a pixel, left
// 100 and width 100 both give 7, while the right edge at 200 would give 13.
int pixels(float twips) {
    return static_cast<int>(std::lround(twips / twipsPerPixel()));
}

// A font size in points as CSS pixels of the drawn page (20 twips a point).
double pixelsOfPoints(double points) {
    // Rounded to one decimal: at 15 twips a pixel, 10 points are 200 twips, 13.33 pixels, given as
    // 13.3.
    return std::round(points * 20.0 / twipsPerPixel() * 10.0) / 10.0;
}

json rectJson(const fw::Rect& r) {
    return {{"left", pixels(r.left)},
            {"top", pixels(r.top)},
            {"width", pixels(r.width)},
            {"height", pixels(r.height)}};
}

// A null pointer and an object of another class both come out as null, so pictureJson writes JSON
// null for either.
os::Picture* asPicture(Dispatch* d) {
    return dynamic_cast<os::Picture*>(d);
}

json pictureJson(Dispatch* d) {
    os::Picture* p = asPicture(d);
    if (!p) return nullptr;
    return {{"handle", p->handle()},
            {"width", p->width()},
            {"height", p->height()},
            {"url", "/api/held-picture/" + std::to_string(p->handle())}};
}

// Works byte by byte: a space becomes %20, and a letter of two UTF-8 bytes becomes two escapes.
// The unsigned char keeps bytes above 127 within what std::isalnum accepts.
std::string percentEncoded(std::string_view s) {
    std::string out;
    for (unsigned char c : s) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            appendHex(out, c, 2);
        }
    }
    return out;
}

json footerJson(const ctl::Footer& footer, const TextTable& texts) {
    json keys = json::array();
    for (int k = 1; k <= ctl::Footer::KeyCount; ++k) {
        const ctl::FooterKey& key = footer.key(k);
        // The alarm name is worked out from the key's colour, not from a state of its own. A key
        // without a picture name gets a null URL, so there is nothing to fetch.
        keys.push_back({{"key", k},
                        {"enabled", key.enabled},
                        {"colour", cssColour(key.color)},
                        {"colourValue", key.color},
                        {"picture", key.picture},
                        {"pictureUrl", key.picture.empty() ? json(nullptr) : json(pictureUrl(key.picture))},
                        {"textNumber", key.textNumber},
                        {"text", texts.keyText(k, key.textNumber)},
                        {"shortText", texts.keyShortText(k, key.textNumber)},
                        {"alarm", ctl::keyAlarmName(ctl::keyAlarmOf(key.color))}});
    }
    return {{"rect", rectJson(footer.rect())},
            {"offText", texts.format("@Key.off", "off")},
            {"keys", std::move(keys)}};
}

// An alarm number of 0 stands for no alarm: its text is then empty, while the numbers are still
// sent.
json headerJson(const ctl::Header& header, const TextTable& texts) {
    const std::string alarm = std::to_string(header.highAlarm());
    const std::string machine = std::to_string(header.highAlarmMachine());
    return {{"rect", rectJson(header.rect())},
            {"eventsPresent", header.eventsPresent()},
            {"highAlarm", header.highAlarm()},
            {"highAlarmMachine", header.highAlarmMachine()},
            {"testIndication", header.testIndication()},
            {"texts",
             {{"events", header.eventsPresent() ? texts.format("@Header.events", "Events present")
                                                : texts.format("@Header.noEvents", "No events")},
              {"highAlarm", header.highAlarm() == 0 ? std::string()
                                                    : texts.format("@Header.highAlarm",
                                                                   "Highest alarm {alarm}, machine {machine}",
                                                                   {{"alarm", alarm}, {"machine", machine}})},
              {"test", texts.format("@Header.test", "ALARM TEST")}}}};
}

json captionJson(const ctl::Caption& caption, const TextTable& texts) {
    // A font class that can be read wins over the control's own font for family and size; boldness
    // comes from the control in both cases.
    const auto font = fontOfClass(caption.fontClass());
    const std::string& key = caption.textKey();
    // A text key without an entry in the table is shown as the key itself.
    return {{"rect", rectJson(caption.rect())},
            {"textKey", key},
            {"text", texts.find(key).value_or(key)},
            {"fontClass", caption.fontClass()},
            // Before the page sets a class the caption draws in its own font.
            {"fontFamily", font ? font->family : caption.font().name},
            {"fontPoints", font ? font->points : caption.font().size},
            {"bold", caption.font().bold},
            {"alignment", caption.alignment()},
            {"textAlign", textAlignOf(caption.alignment())},
            {"mirrored", caption.alignment() >= 3},
            {"background", cssColour(caption.background())}};
}

json alarmInfoJson(const ctl::AlarmInfo& info, const TextTable& texts) {
    const ctl::StripLayout& layout = info.layout();
    json lines = json::array();
    for (const ctl::AlarmLine& line : info.alarms())
        lines.push_back(
            {{"text", line.text}, {"symbol", line.symbol}, {"picture", pictureJson(line.picture.get())}});
    // The symbol box is null for a cell with a negative line number or a symbol without width; the
    // text box is given for every cell.
    json cells = json::array();
    for (const ctl::StripCell& c : layout.cells)
        cells.push_back({{"line", c.line},
                         {"rect", rectJson(c.box)},
                         {"symbol", c.line >= 0 && c.symbol.width > 0 ? rectJson(c.symbol) : json(nullptr)},
                         {"text", rectJson(c.text)}});
    // The test's step count is the number of alarms held, so with five alarms step 2 reads "Test
    // step 2 of 5" in the built-in wording.
    const int count = static_cast<int>(info.alarms().size());
    return {{"rect", rectJson(layout.box)},
            {"fontPx", pixelsOfPoints(layout.fontPoints)},
            {"lineHeight", pixels(layout.lineHeight)},
            {"cells", std::move(cells)},
            {"hiddenLines", layout.hiddenLines},
            {"started", info.started()},
            {"testMode", info.testMode()},
            {"testStep", info.testStep()},
            {"testStepText",
             texts.format("@AlarmInfo.testStep", "Test step {step} of {count}",
                          {{"step", std::to_string(info.testStep())}, {"count", std::to_string(count)}})},
            {"lines", std::move(lines)}};
}

}  // namespace

// The pointers are borrowed from the page and hold only as long as it keeps its children. Of two
// children of one class the later one wins; children of other classes are passed over.
PageChildren childrenOf(const fw::UserControl& page) {
    PageChildren c;
    for (const fw::Child& child : page.children()) {
        Dispatch* d = child.object.get();
        if (auto* f = dynamic_cast<ctl::Footer*>(d))
            c.footer = f;
        else if (auto* h = dynamic_cast<ctl::Header*>(d))
            c.header = h;
        else if (auto* cap = dynamic_cast<ctl::Caption*>(d))
            c.caption = cap;
        else if (auto* a = dynamic_cast<ctl::AlarmInfo*>(d))
            c.alarmInfo = a;
        else if (auto* t = dynamic_cast<fw::Timer*>(d))
            c.timer = t;
    }
    return c;
}

std::string cssColour(std::int32_t colour) {
    // Unsigned, so that the test of the high bit and the shifts work on plain bits. Red,
    // 0x000000FF, has its low byte moved to the top and comes out as "#ff0000".
    auto bits = static_cast<std::uint32_t>(colour);
    if (bits & 0x80000000u) {
        // The system colours a page may keep: button face, window, window text.
        switch (bits & 0xFF) {
            case 0x05:
                bits = 0xFFFFFF;
                break;
            case 0x08:
                bits = 0x000000;
                break;
            default:
                bits = 0xF0F0F0;
                break;
        }
    }
    // 0x00BBGGRR as #rrggbb.
    const std::uint32_t rgb = ((bits & 0xFF) << 16) | (bits & 0xFF00) | ((bits >> 16) & 0xFF);
    std::string out = "#";
    appendHex(out, rgb, 6, HexCase::Lower);
    return out;
}

std::optional<FontOfClass> fontOfClass(std::string_view fontClass) {
    // Walks back over the trailing digits: "LSU26" stops at 3, which leaves "LSU" and 26.
    std::size_t digits = fontClass.size();
    while (digits > 0 && std::isdigit(static_cast<unsigned char>(fontClass[digits - 1]))) --digits;
    // Refuses a class without letters, without a number or with more than three digits; that limit
    // also keeps std::stoi below within range.
    if (digits == 0 || digits == fontClass.size() || fontClass.size() - digits > 3) return std::nullopt;
    const std::string_view letters = fontClass.substr(0, digits);
    for (char c : letters)
        if (!std::isalpha(static_cast<unsigned char>(c))) return std::nullopt;
    const int points = std::stoi(std::string(fontClass.substr(digits)));
    if (points <= 0) return std::nullopt;
    return FontOfClass{letters == "LSU" ? "Lucida Sans Unicode" : std::string(letters), points};
}

// Mirroring swaps the sides: 3 is a mirrored left and goes right, 5 is a mirrored right and
// reaches the default, as do 0 and unknown values.
const char* textAlignOf(int alignment) {
    switch (alignment) {
        case 1:
        case 4:
            return "center";
        case 2:
        case 3:
            return "right";
        default:
            return "left";
    }
}

// The background is tried before the alarm symbols. No reference is added, so the result must be
// used while the page still holds the picture.
os::Picture* pictureOf(const fw::UserControl& page, std::uint32_t handle) {
    if (os::Picture* p = asPicture(page.picture().get()); p && p->handle() == handle) return p;
    if (const ctl::AlarmInfo* info = childrenOf(page).alarmInfo) {
        for (const ctl::AlarmLine& line : info->alarms())
            if (os::Picture* p = asPicture(line.picture.get()); p && p->handle() == handle) return p;
    }
    return nullptr;
}

nlohmann::json pageView(const fw::UserControl& page, const TextTable& texts, bool rightToLeft) {
    const PageChildren c = childrenOf(page);
    // The timer counts as running only when it exists, is enabled and has an interval above zero.
    json view = {{"widthTwips", page.width()},
                 {"heightTwips", page.height()},
                 {"width", pixels(page.width())},
                 {"height", pixels(page.height())},
                 {"backColour", cssColour(page.backColor())},
                 {"picture", pictureJson(page.picture().get())},
                 {"rightToLeft", rightToLeft},
                 {"timerRunning", c.timer && c.timer->enabled() && c.timer->interval() > 0}};
    view["footer"] = c.footer ? footerJson(*c.footer, texts) : json(nullptr);
    view["header"] = c.header ? headerJson(*c.header, texts) : json(nullptr);
    view["caption"] = c.caption ? captionJson(*c.caption, texts) : json(nullptr);
    view["alarmInfo"] = c.alarmInfo ? alarmInfoJson(*c.alarmInfo, texts) : json(nullptr);
    return view;
}

nlohmann::json variableValue(const Variant& v) {
    // The base type lets a by-reference value come out like a plain one. Types without a JSON form
    // of their own are given as their description.
    switch (v.baseType()) {
        case vt::I2:
            return v.i2();
        case vt::I4:
            return v.i4();
        case vt::UI1:
            return v.ui1();
        case vt::R4:
            return v.r4();
        case vt::R8:
            return v.r8();
        case vt::Bool:
            return v.boolValue() != 0;
        case vt::Bstr:
            return v.text();
        default:
            return v.describe();
    }
}

std::string variableTypeName(VarType type) {
    // The by-reference flag is masked off first, so that a reference to an I2 is looked up as I2;
    // a type the variables file has no name for gets its general name.
    const char* name = rt::fileTypeName(type & ~vt::ByRef);
    return name ? name : varTypeName(type);
}

std::string pictureUrl(std::string_view name) {
    // Encoded because picture names hold backslashes and may hold spaces or '&', which would break
    // the query.
    return "/api/picture?name=" + percentEncoded(name);
}

}  // namespace cab::host
