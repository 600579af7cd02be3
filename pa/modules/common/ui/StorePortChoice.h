#pragma once
// The first step of every setting dialog's SettingOK: the rate detection
// stopped, the blob's detection option cleared and the port choice stored.

#include <QtGlobal>

class cChannelWidget;

namespace pa::modules::common::ui {

// Writes the port flag (the module's port only where the store offers it)
// and answers it.
bool StorePortChoice(quint8 *blob, const cChannelWidget *panel, bool portOffered = true);

} // namespace pa::modules::common::ui
