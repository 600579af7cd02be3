/*
 * Settles the port choice before a dialog stores its channels: the answer tells the caller whether
 * the mask names the port or the probes.
 */
#include "pa/modules/common/ui/StorePortChoice.h"

#include "pa/framework/ProtocolBases.h"
#include "widgets/cChannelWidget.h"
#include "widgets/cDetectDataRate.h"

namespace pa::modules::common::ui {

bool StorePortChoice(quint8 *blob, const cChannelWidget *panel, bool portOffered)
{
    cDetectDataRate::stopInstance();
    blob[PAParam::OptionByte] &= quint8(~0x40);
    const bool port = portOffered && panel->isExtPortSelected();
    blob[PAParam::PortFlag] = port ? 1 : 0;
    return port;
}

} // namespace pa::modules::common::ui
