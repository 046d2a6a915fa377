/*
 * Checks that a loaded DLL exports the COM server entry points but serves no class.
 * DllGetClassObject must refuse every class, whether it is called by reference or by pointer, and
 * even with null arguments. DllCanUnloadNow and DllRegisterServer must succeed, and
 * DllUnregisterServer must exist exactly when the caller says it should.
 */
#include "com_server_check.h"

#include <gtest/gtest.h>
#include <objbase.h>

void expect_classless_com_server(HMODULE library, bool exports_unregister)
{
    ASSERT_NE(nullptr, library);
    using get_class_object_fn = HRESULT(STDAPICALLTYPE*)(REFCLSID, REFIID, void**);
    using no_argument_fn = HRESULT(STDAPICALLTYPE*)();
    auto get_class_object = reinterpret_cast<get_class_object_fn>(GetProcAddress(library, "DllGetClassObject"));
    auto can_unload_now = reinterpret_cast<no_argument_fn>(GetProcAddress(library, "DllCanUnloadNow"));
    auto register_server = reinterpret_cast<no_argument_fn>(GetProcAddress(library, "DllRegisterServer"));
    auto unregister_server = reinterpret_cast<no_argument_fn>(GetProcAddress(library, "DllUnregisterServer"));
    ASSERT_TRUE(get_class_object && can_unload_now && register_server);
    ASSERT_EQ(exports_unregister, unregister_server != nullptr);

    const CLSID some_class = {0x12345678, 0x1234, 0x5678, {1, 2, 3, 4, 5, 6, 7, 8}};
    // The out pointer starts non-null, so the later check proves the call clears it.
    void* object = &object;
    EXPECT_EQ(CLASS_E_CLASSNOTAVAILABLE, get_class_object(some_class, IID_IClassFactory, &object));
    EXPECT_EQ(nullptr, object);
    // A C host passes the class and interface by pointer, and may pass none.
    using get_class_object_by_pointer_fn = HRESULT(STDAPICALLTYPE*)(const CLSID*, const IID*, void**);
    // REFCLSID and REFIID are passed as addresses, so this cast reaches the same entry point with
    // pointers that may be null.
    auto by_pointer = reinterpret_cast<get_class_object_by_pointer_fn>(get_class_object);
    EXPECT_EQ(CLASS_E_CLASSNOTAVAILABLE, by_pointer(&some_class, &IID_IClassFactory, nullptr));
    EXPECT_EQ(CLASS_E_CLASSNOTAVAILABLE, by_pointer(nullptr, nullptr, nullptr));
    EXPECT_EQ(S_OK, can_unload_now());
    EXPECT_EQ(S_OK, register_server());
    if (unregister_server) {
        EXPECT_EQ(S_OK, unregister_server());
    }
}
