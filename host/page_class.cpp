/*
 * Registers a factory that builds a page on demand and hands out the interface asked for, or a
 * failure code.
 */
#include "host/page_class.h"

#include "control/cabinet.h"
#include "packaging/class_ids.h"
#include "packaging/page_factory.h"
#include "platform/os/class_registry.h"

namespace cab::host {

void registerPageClass() {
    os::ClassRegistry::instance().registerFactory(
        packaging::CLSID_Cabinet, packaging::ProgId_Cabinet, [](const Guid& iid, void** out) -> HResult {
            Ref<Cabinet> page;
            const HResult hr = packaging::createPage(page);
            if (hr.failed()) return hr;
            void* p = page->queryInterface(iid);
            if (!p) return hr::NoInterface;
            // The caller's own reference: `page` gives up its reference when the lambda returns.
            page->addRef();
            *out = p;
            return hr::Ok;
        });
}

}  // namespace cab::host
