// Registration of the PWM module's widgets with its registry entry.

#include "pa/framework/ui/ProtocolWidgets.h"
#include "pa/modules/pwm/PWMModule.h"
#include "pa/modules/pwm/ui/PWMFilterWidget.h"
#include "pa/modules/pwm/ui/cPWMSetDlg.h"

namespace pa::modules::pwm::ui {

struct PWMWidgetTraits {
    static constexpr qint32 Id = PWMProtocolId;
    using Param = cPWMParam;
    using Filter = cPWMFilter;
};

PA_MODULE_WIDGETS(PWMWidgetTraits, cPWMSetDlg, PWMFilterWidget)

} // namespace pa::modules::pwm::ui
