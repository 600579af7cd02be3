#pragma once
// The newer protocol modules whose page files fuzz_pa_module_page loads: an
// input's first byte names one by its place here, and make_seeds.cpp writes
// a seed page for each in this order.

#include "pa/modules/bissc/BissCModule.h"
#include "pa/modules/dali/DALIModule.h"
#include "pa/modules/i2s/I2SModule.h"
#include "pa/modules/ltpi/LTPIModule.h"
#include "pa/modules/mctp/MctpModule.h"
#include "pa/modules/mdio/MDIOModule.h"
#include "pa/modules/pwm/PWMModule.h"
#include "pa/modules/t1s/T1SModule.h"
#include "pa/modules/usb11/USB11Module.h"
#include "pa/modules/usbpd/UsbPdModule.h"

namespace fuzzpages {

inline const qint32 kModules[] = {
    pa::modules::mctp::MctpOverI2cId, pa::modules::mctp::MctpOverI3cId, pa::modules::ltpi::LTPIProtocolId,
    pa::modules::usbpd::UsbPdProtocolId, pa::modules::usb11::USB11ProtocolId, pa::modules::i2s::I2SProtocolId,
    pa::modules::mdio::MDIOProtocolId, pa::modules::dali::DALIProtocolId, pa::modules::bissc::BissCProtocolId,
    pa::modules::pwm::PWMProtocolId, pa::modules::t1s::XBaseT1SProtocolId,
};
constexpr int kModuleCount = int(sizeof kModules / sizeof kModules[0]);

inline void registerModules()
{
    pa::modules::mctp::registerModule();
    pa::modules::ltpi::registerModule();
    pa::modules::usbpd::registerModule();
    pa::modules::usb11::registerModule();
    pa::modules::i2s::registerModule();
    pa::modules::mdio::registerModule();
    pa::modules::dali::registerModule();
    pa::modules::bissc::registerModule();
    pa::modules::pwm::registerModule();
    pa::modules::t1s::registerModule();
}

} // namespace fuzzpages
