// The standard entry points of an in-process COM server, for the libraries
// that hosts probe for them. No class stands behind them: nothing can be
// created, the library can always be unloaded, and there is nothing to
// register or unregister. Each library's .def says which of them it exports.
#include "win/export_barrier.h"

#include <windows.h>
#include <objbase.h>

STDAPI DllGetClassObject(REFCLSID, REFIID, LPVOID* object)
{
    if (object)
        *object = nullptr;
    return export_barrier(nullptr, 0, CLASS_E_CLASSNOTAVAILABLE, [] { return CLASS_E_CLASSNOTAVAILABLE; });
}

STDAPI DllCanUnloadNow()
{
    return export_barrier(nullptr, 0, S_OK, [] { return S_OK; });
}

STDAPI DllRegisterServer()
{
    return export_barrier(nullptr, 0, E_UNEXPECTED, [] { return S_OK; });
}

STDAPI DllUnregisterServer()
{
    return export_barrier(nullptr, 0, E_UNEXPECTED, [] { return S_OK; });
}
