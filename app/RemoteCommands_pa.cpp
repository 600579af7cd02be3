// Remote commands of the protocol-analyzer and exerciser pages. The dispatch
// refuses them (1006, 1034) unless such a page is current; the handlers come
// with the pages' report, statistics and result-list functions.

#include "app/RemoteHandlers.h"

const RemoteHandlerEntry *remotePaHandlers(int *count)
{
    *count = 0;
    return nullptr;
}
