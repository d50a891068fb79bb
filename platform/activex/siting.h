#pragma once

#include <windows.h>

#include <unknwn.h>

// How the framework tells a control of our platform its name and its place on the design page (the
// part of a child's design data that its container keeps, not the control), besides the standard
// interfaces every control has. Our stand-ins answer it; another control need not.
// {37EDA816-6DEA-4145-A40C-F417DD70E55E}
inline constexpr GUID IID_CabinetSiting = {
    0x37eda816, 0x6dea, 0x4145, {0xa4, 0x0c, 0xf4, 0x17, 0xdd, 0x70, 0xe5, 0x5e}};

struct ICabinetSiting : public IUnknown {
    // `name` is the child's name on its page; the place is in twips of the design page.
    virtual HRESULT STDMETHODCALLTYPE Site(LPCOLESTR name, float left, float top, float width,
                                           float height) = 0;
};
