/*
 * Loads ledgerfill.dll and passes it to expect_classless_com_server, the check behind this test's
 * claim of no served class, unloading allowed and nothing registered.
 */
#include "com_server_check.h"
#include "loaded_library.h"

#include <gtest/gtest.h>
#include <windows.h>

namespace {

TEST(ComServerEntries, ServeNoClassCanUnloadAndRegisterNothing)
{
    loaded_library library("ledgerfill.dll");
    expect_classless_com_server(library.get(), true);
}

}  // namespace
