#include "services/err_message.h"

#include "platform/automation/late_binding.h"
#include "platform/automation/references.h"
#include "platform/automation/variant.h"
#include "platform/errorlog/error_log_ids.h"
#include "services/guard.h"
#include "services/module_state.h"
#include "services/objects.h"

namespace cab::MGlobal {

void ErrMessage(double& number, std::string& description, std::string& source, std::string& procedure) {
    ModuleState& m = state();
    bool first = false;
    // After shutdown has released the log the count is still above 0: a later report gets a new log
    // object, announced as a first report to it.
    if (m.FehlerAnzahl == 0 || !m.ErrorLog) {
        setNothing(m.ErrorLog);
        m.ErrorLog = createObject<Dispatch>(errlog::CLSID_ErrorLog, errlog::IID_ErrorLog);
        first = true;
    }
    callByName(m.ErrorLog.get(), "ErrMessage", InvokeKind::Method, Variant::refR8(&number),
               Variant::refText(&description), Variant::refText(&source), Variant::refText(&procedure),
               Variant::boolean(first));
    // Only tested for 0 and above 0: it stops at the top instead of overflowing.
    if (m.FehlerAnzahl < INT16_MAX) ++m.FehlerAnzahl;
}

void CloseErrorLog() {
    ModuleState& m = state();
    if (m.FehlerAnzahl <= 0) return;
    skipFailures([&] { callByName(m.ErrorLog.get(), "CloseMe", InvokeKind::Method); });
    setNothing(m.ErrorLog);
}

}  // namespace cab::MGlobal
