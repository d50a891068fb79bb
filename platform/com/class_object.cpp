/*
 * Implements the class factory that newClassObject() hands out with its count already at one.
 * CreateInstance() checks its arguments and leaves the making to the stored function, while
 * LockServer() works on the module's lock count, not the object's own. The last Release() deletes
 * the factory together with that function.
 */
#include "platform/com/class_object.h"

#include <atomic>
#include <new>
#include <utility>

#include "platform/com/server_objects.h"

namespace cab::com {
namespace {

class ClassObject final : public IClassFactory {
  public:
    explicit ClassObject(InstanceMaker make) : make_(std::move(make)) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        if (iid != ::IID_IUnknown && iid != ::IID_IClassFactory) return E_NOINTERFACE;
        AddRef();
        *out = static_cast<IClassFactory*>(this);
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
    ULONG STDMETHODCALLTYPE Release() override {
        // Kept in a local because refs_ must not be read once the object is deleted.
        const ULONG left = --refs_;
        if (left == 0) delete this;
        return left;
    }
    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID iid, void** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        if (outer) return CLASS_E_NOAGGREGATION;
        // C++ exceptions must not cross a COM call, so they end here as result codes.
        try {
            return make_(iid, out);
        } catch (const std::bad_alloc&) {
            return E_OUTOFMEMORY;
        } catch (...) {
            return E_UNEXPECTED;
        }
    }
    HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) override {
        if (lock)
            ++serverLocks();
        else if (serverLocks() > 0)
            --serverLocks();
        return S_OK;
    }

  private:
    // Private, so that code outside the class cannot delete a factory past its count.
    ~ClassObject() = default;
    std::atomic<ULONG> refs_{1};
    InstanceMaker make_;
};

}  // namespace

IClassFactory* newClassObject(InstanceMaker make) {
    return new ClassObject(std::move(make));
}

}  // namespace cab::com
