// The device list dialog on the demonstration driver: which devices are
// listed, the row it opens on, disconnecting.

#include "core/device/DrvLib.h"
#include "pa/window/ui/PADeviceDlg.h"
#include "pa/window/ui/PASubWindow.h"
#include "sim/core/SimDriverControl.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <QPushButton>
#include <QTableWidget>

TEST(PADeviceDlg, ListsReadyAndUsedDevicesAndDisconnects)
{
    sim::DriverControl ctl;
    ASSERT_TRUE(ctl.isLoaded());
    testenv::ScopedTestFolder folder;
    ASSERT_TRUE(ctl.setSettingsJson(R"({"devices": [
        {"model": 101, "name": "LA-A", "serial": "SN-READY"},
        {"model": 304, "name": "Hidden", "serial": "SN-304"},
        {"model": 102, "name": "LA-B", "serial": "SN-USED", "inUse": true}],
        "demoModels": [131, 121]})"));
    // The driver is loaded afresh after the settings are written, so that the devices listed are
    // the ones given above.
    DrvLib::unload();
    ASSERT_TRUE(DrvLib::load());
    {
        // The inner block destroys the dialog and its page before the driver is unloaded below.
        PASubWindow page(nullptr, 2);
        PADeviceDlg dlg(1, &page);
        EXPECT_EQ(dlg.windowTitle(), "Device List");
        auto *table = dlg.findChild<QTableWidget *>("deviceTable");
        ASSERT_TRUE(table);
        QStringList serials, states;
        for (int r = 0; r < table->rowCount(); ++r) {
            serials << table->item(r, 1)->text();
            states << table->item(r, 2)->text();
        }
        // Model 304 is left out although it is ready, and the two demonstration models share the
        // single row "Demo Mode".
        EXPECT_EQ(serials, (QStringList{"SN-READY", "SN-USED", "Demo Mode"}));
        EXPECT_EQ(states, (QStringList{"Ready", "In use", "Ready"}));
        const QString shots = qEnvironmentVariable("PELLUCAST_SCREENSHOT_DIR");
        if (!shots.isEmpty())
            dlg.grab().save(shots + QStringLiteral("/pa_device_dialog.png"));
        // The dialog opens on the device in use, not on the first row, so its button offers to
        // disconnect. Selecting the ready device in row 0 must change the button's text at once.
        EXPECT_EQ(dlg.selectedRow(), 1);
        EXPECT_EQ(dlg.connectButtonText(), "Disconnect");
        table->selectRow(0);
        EXPECT_EQ(dlg.connectButtonText(), "Connect");
    }
    DrvLib::unload();
    ctl.clearSettings();
}
