/* hidapi's Windows backend looks its system functions up when it starts and refuses to
 * start when one is missing. Wine 8 (where the Windows build is tested) lacks
 * CM_Get_Device_Interface_PropertyW, which hidapi only asks for a present HID interface's
 * details; Wine shows no HID interface at all. With this lookup hidapi starts, and the
 * missing function answers "no such value". On Windows 8 and later the function exists
 * and is used as it is. hid.c is built with GetProcAddress renamed to this lookup. */
#include <windows.h>

static unsigned long WINAPI NoInterfaceProperty(const wchar_t* iface, const void* key, unsigned long* type,
                                                unsigned char* buffer, unsigned long* size, unsigned long flags) {
    (void)iface;
    (void)key;
    (void)type;
    (void)buffer;
    (void)size;
    (void)flags;
    return 0x25; /* CR_NO_SUCH_VALUE */
}

static FARPROC WINAPI LookUp(HMODULE module, LPCSTR name) {
    FARPROC found = GetProcAddress(module, name);
    if (found == NULL && name != NULL && ((ULONG_PTR)name >> 16) != 0 &&
        lstrcmpA(name, "CM_Get_Device_Interface_PropertyW") == 0) {
        found = (FARPROC)(void*)NoInterfaceProperty;
    }
    return found;
}

/* hid.c calls the lookup through the import pointer a DLL function would have. */
FARPROC(WINAPI* __imp_NimboHidapiGetProcAddress)(HMODULE, LPCSTR) = LookUp;
