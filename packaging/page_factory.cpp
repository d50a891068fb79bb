/*
 * Makes a page and brings it to its running state. createPage gives the control its design size
 * and its children from designLayout, then wire binds the lifecycle moments and the children's
 * events to the page's handler methods, and start-up comes last. Event arguments arrive as
 * Variants; the lambdas in wire turn them into the typed references the handlers take, so a
 * handler's change reaches the raiser where it passed a matching reference.
 */
#include "packaging/page_factory.h"

#include <string>

#include "control/cabinet.h"
#include "control/child_members.h"
#include "packaging/design_layout.h"
#include "platform/automation/coerce.h"

namespace cab::packaging {
namespace {

using fw::EventSink;
using fw::Lifecycle;

// An event's Integer argument: the raiser's own storage when it passed a reference (the handler may
// change it), else a local copy of the value.
std::int16_t& integerArg(Variant& arg, std::int16_t& local) {
    // The result refers either to the raiser's storage or to `local`, so both have to outlive the
    // handler call.
    if (std::int16_t* ref = arg.i2Ref()) return *ref;
    local = asInteger(arg);
    return local;
}

// A child whose events cannot be connected raises none on this page; the page goes on without them.
void wire(Cabinet& page) {
    // The callbacks hold a plain pointer; a Ref captured here would have the page keep a count on
    // itself.
    Cabinet* p = &page;
    page.onLifecycle(Lifecycle::Initialize, [p] { p->UserControl_Initialize(); });
    page.onLifecycle(Lifecycle::Resize, [p] { p->UserControl_Resize(); });
    page.onLifecycle(Lifecycle::Paint, [p] { p->UserControl_Paint(); });
    page.onLifecycle(Lifecycle::Show, [p] { p->UserControl_Show(); });
    page.onLifecycle(Lifecycle::Terminate, [p] { p->UserControl_Terminate(); });

    (void)page.connect(page::Fusszeile, {{page::fusszeile::TasteClick, [p](const Arguments& a) {
                                              if (a.indexCount() < 1) return;
                                              std::int16_t local = 0;
                                              p->Fußzeile_TasteClick(integerArg(a.index(0), local));
                                          }}});

    (void)page.connect(
        page::Header,
        {
            {page::header::EreignisVorhanden, [p](const Arguments&) { p->Header_EreignisVorhanden(); }},
            {page::header::EreignisNichtVorhanden,
             [p](const Arguments&) { p->Header_EreignisNichtVorhanden(); }},
            {page::header::Highalarm,
             [p](const Arguments& a) {
                 // Each argument needs a local of its own: with one shared, the values 3 and 7
                 // would both reach the handler as 7.
                 if (a.indexCount() < 2) return;
                 std::int16_t alarm = 0, machine = 0;
                 p->Header_Highalarm(integerArg(a.index(0), alarm), integerArg(a.index(1), machine));
             }},
        });

    (void)page.connect(
        page::VWAlarmInfo,
        {
            {page::alarminfo::GetParentInfo,
             [p](const Arguments& a) {
                 if (a.indexCount() < 2) return;
                 Variant& window = a.index(0);
                 Variant& name = a.index(1);
                 // Unlike integerArg, the fallbacks do not take over the incoming value: without a
                 // matching reference the handler sees 0 and an empty text, and what it writes is
                 // dropped.
                 std::int32_t windowLocal = 0;
                 std::string nameLocal;
                 std::int32_t& w = window.i4Ref() ? *window.i4Ref() : windowLocal;
                 std::string& n = name.textRef() ? *name.textRef() : nameLocal;
                 p->VWAlarmInfo_GetParentInfo(w, n);
             }},
            {page::alarminfo::GetAlarmSymbol,
             [p](const Arguments& a) {
                 if (a.indexCount() < 2) return;
                 Variant& symbol = a.index(1);
                 Ref<Dispatch> local;
                 Ref<Dispatch>& out = symbol.dispatchRef() ? *symbol.dispatchRef() : local;
                 p->VWAlarmInfo_GetAlarmSymbol(asText(a.index(0)), out);
             }},
            {page::alarminfo::EndOfTestMode, [p](const Arguments&) { p->VWAlarmInfo_EndOfTestMode(); }},
        });

    (void)page.connect(page::Timer, {{page::timer::TimerEvent, [p](const Arguments&) { p->Timer_Timer(); }}});
}

}  // namespace

HResult createPage(Ref<Cabinet>& out) {
    Ref<Cabinet> page = makeRef<Cabinet>();
    page->setDesignSize(DesignWidth, DesignHeight);
    for (const ChildDesign& c : designLayout()) {
        // A failed child does not end the loop; its error is kept in its place.
        if (const HResult hr = page->addChild(c.name, c.progId, c.rect, c.settings, c.stream); hr.failed())
            page->addMissingChild(c.name, c.progId, c.rect, hr);
    }
    // Wiring names the children, so it follows their creation, and it precedes initialize so that
    // the Initialize handler is already bound when start-up runs.
    wire(*page);
    page->initialize();
    out = std::move(page);
    return hr::Ok;
}

}  // namespace cab::packaging
