// Reduced RPC libraries for the binding's tests (no server inside): one
// without the version export, one whose Start always fails.

#include "sim/rpc/ZiZIDExports.h"

ZIZID_EXPORT bool Start(unsigned short)
{
    return false;
}

ZIZID_EXPORT void Close()
{
}

ZIZID_EXPORT bool IsListening()
{
    return false;
}

ZIZID_EXPORT int SetHandler(int, void *)
{
    return 0;
}

#ifndef ZIZID_VARIANT_NoVersion
ZIZID_EXPORT const char *get_version_string()
{
    return "ZiZID test variant";
}
#endif
