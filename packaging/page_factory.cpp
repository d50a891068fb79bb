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

// An event's by-reference argument, or a local copy when the raiser passed it by value.
template <class T, class Read>
void withArg(Variant& arg, T* ref, Read read, const std::function<void(T&)>& use) {
    if (ref) return use(*ref);
    T local = read(arg);
    use(local);
}

HResult wire(Cabinet& page) {
    Cabinet* p = &page;
    page.onLifecycle(Lifecycle::Initialize, [p] { p->UserControl_Initialize(); });
    page.onLifecycle(Lifecycle::Resize, [p] { p->UserControl_Resize(); });
    page.onLifecycle(Lifecycle::Paint, [p] { p->UserControl_Paint(); });
    page.onLifecycle(Lifecycle::Show, [p] { p->UserControl_Show(); });
    page.onLifecycle(Lifecycle::Terminate, [p] { p->UserControl_Terminate(); });

    HResult hr = page.connect(page::Fusszeile, {{page::fusszeile::TasteClick, [p](Arguments a) {
        if (a.indexCount() < 1) return;
        Variant& key = a.index(0);
        withArg<std::int16_t>(key, key.i2Ref(), [](Variant& v) { return asInteger(v); },
                              [p](std::int16_t& k) { p->Fußzeile_TasteClick(k); });
    }}});
    if (hr.failed()) return hr;

    hr = page.connect(page::Header, {
        {page::header::EreignisVorhanden, [p](Arguments) { p->Header_EreignisVorhanden(); }},
        {page::header::EreignisNichtVorhanden, [p](Arguments) { p->Header_EreignisNichtVorhanden(); }},
        {page::header::Highalarm, [p](Arguments a) {
            if (a.indexCount() < 2) return;
            Variant& alarm = a.index(0);
            Variant& machine = a.index(1);
            std::int16_t alarmLocal = alarm.i2Ref() ? 0 : asInteger(alarm);
            std::int16_t machineLocal = machine.i2Ref() ? 0 : asInteger(machine);
            p->Header_Highalarm(alarm.i2Ref() ? *alarm.i2Ref() : alarmLocal,
                                machine.i2Ref() ? *machine.i2Ref() : machineLocal);
        }},
    });
    if (hr.failed()) return hr;

    hr = page.connect(page::VWAlarmInfo, {
        {page::alarminfo::GetParentInfo, [p](Arguments a) {
            if (a.indexCount() < 2) return;
            Variant& window = a.index(0);
            Variant& name = a.index(1);
            std::int32_t windowLocal = 0;
            std::string nameLocal;
            std::int32_t& w = window.i4Ref() ? *window.i4Ref() : windowLocal;
            std::string& n = name.textRef() ? *name.textRef() : nameLocal;
            p->VWAlarmInfo_GetParentInfo(w, n);
        }},
        {page::alarminfo::GetAlarmSymbol, [p](Arguments a) {
            if (a.indexCount() < 2) return;
            Variant& symbol = a.index(1);
            Ref<Dispatch> local;
            Ref<Dispatch>& out = symbol.dispatchRef() ? *symbol.dispatchRef() : local;
            p->VWAlarmInfo_GetAlarmSymbol(asText(a.index(0)), out);
        }},
        {page::alarminfo::EndOfTestMode, [p](Arguments) { p->VWAlarmInfo_EndOfTestMode(); }},
    });
    if (hr.failed()) return hr;

    return page.connect(page::Timer, {{page::timer::TimerEvent, [p](Arguments) { p->Timer_Timer(); }}});
}

}  // namespace

HResult createPage(Ref<Cabinet>& out) {
    Ref<Cabinet> page = makeRef<Cabinet>();
    page->setDesignSize(DesignWidth, DesignHeight);
    for (const ChildDesign& c : designLayout()) {
        const HResult hr = page->addChild(c.name, c.progId, c.rect, c.settings, c.stream);
        if (hr.failed()) return hr;
    }
    const HResult hr = wire(*page);
    if (hr.failed()) return hr;
    page->initialize();
    out = std::move(page);
    return hr::Ok;
}

}  // namespace cab::packaging
