// HardenDllSearch must stop a DLL lying next to the executable (and in the current folder, which
// is the same folder here) from being loaded by a bare name, and still let system DLLs load.
#include <gtest/gtest.h>
#include <windows.h>

#include "app/runtime/DllSearchHardening.h"

namespace {

TEST(DllSearchHardening, DllsBesideTheProgramNoLongerLoad) {
    // Without the hardening the probe beside the test program loads: the fixture can show a fault.
    HMODULE probe = LoadLibraryA("packaging_probe.dll");
    ASSERT_NE(probe, nullptr) << "packaging_probe.dll must lie beside the test program";
    ASSERT_NE(GetProcAddress(probe, "PackagingProbe"), nullptr);
    ASSERT_TRUE(FreeLibrary(probe));
    ASSERT_EQ(GetModuleHandleA("packaging_probe.dll"), nullptr);

    setup::HardenDllSearch();

    EXPECT_EQ(LoadLibraryA("packaging_probe.dll"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
    // A DLL that only the system folder holds is still found.
    HMODULE version = LoadLibraryA("version.dll");
    EXPECT_NE(version, nullptr);
    if (version != nullptr) {
        FreeLibrary(version);
    }
}

}  // namespace
