/*
 * Holds the one process-wide hook set, built on first use.
 */
#include "remote/RemotePageHooks.h"

RemotePageHooks &RemotePageHooks::get()
{
    static RemotePageHooks hooks;
    return hooks;
}
