// The I3C trigger dialog registers itself for the I3C, MCTP over I3C and MCTP
// over SMBus/I2C trigger types; the two I3C types show the trademark notice.

#include "la/trigger/protocols/i3c/ui/I3C_Trigger.h"
#include "la/trigger/ui/ClauseTrigRegistry.h"

namespace la::trigger::protocols::i3c::ui {

namespace {
VirtualClauseTrig_UI* make(TRIG_RECORD* record, int channels, bool portAvailable, QWidget* parent, bool notice)
{
    auto* dlg = new I3C_Trigger(record, 0, channels, parent);
    dlg->setPortAvailable(portAvailable);
    dlg->setNoticeVisible(notice);
    return dlg;
}
} // namespace

void registerModule()
{
    registerClauseTrigDialog(LaTrigI3C, [](TRIG_RECORD* record, int channels, bool portAvailable,
                                           QWidget* parent) { return make(record, channels, portAvailable, parent, true); });
    registerClauseTrigDialog(LaTrigMctpOverI3C, [](TRIG_RECORD* record, int channels, bool portAvailable,
                                                   QWidget* parent) {
        return make(record, channels, portAvailable, parent, true);
    });
    registerClauseTrigDialog(LaTrigMctpOverSMBus, [](TRIG_RECORD* record, int channels, bool portAvailable,
                                                     QWidget* parent) {
        return make(record, channels, portAvailable, parent, false);
    });
}

} // namespace la::trigger::protocols::i3c::ui
