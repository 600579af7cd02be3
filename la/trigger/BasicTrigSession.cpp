/*
 * Prepares the session's trigger form without a dialog: the default stands in for an absent form,
 * and pulse-width limits can be recomputed from the record.
 */
#include "la/trigger/BasicTrigSession.h"

#include "la/trigger/BasicTrigForm.h"

#include <cstring>

void basicTrigSilentForm(LaBasicTrigSession& s, bool rebuild)
{
    if (!s.haveForm)
        basicFormDefault(s.form);
    s.usedChannels.clear();
    if (rebuild && s.type == LaTrigPulseWidth && s.record) {
        WidthTrigSettings settings;
        std::memcpy(&settings, s.record->bytes() + 112, sizeof settings);
        rebuildWidthForm(s.form, settings, s.record->u64SampleRate);
    }
}
