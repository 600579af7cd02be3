#include "la/capture/LaFrameLayout.h"

namespace {

const LaFrameLayout kLayouts[] = {
    {200, 32, 32, 29, 12, 16},
    {kLaModePlain, 32, 32, 29, 12, 16},
    {201, 16, 16, 13, 8, 4},
    {100, 32, 32, 29, 12, 16},
};

} // namespace

const LaFrameLayout *laFrameLayoutForMode(quint32 mode)
{
    if ((mode >= 100 && mode <= 126) || mode == 0x11003E8 || mode == 0x1100514)
        mode = 100;
    for (const LaFrameLayout &l : kLayouts) {
        if (l.mode == mode)
            return &l;
    }
    return nullptr;
}
