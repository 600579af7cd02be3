#pragma once
// The fixture of the protocol modules' whole-capture tests: the
// demonstration driver loaded with the test's settings, a device connected
// with the protocol selected, the module selected in a page context with a
// data model, and a capture run on its own thread for a while.

#include "core/device/DrvLib.h"
#include "pa/framework/PACapture.h"
#include "pa/framework/PADataModel.h"
#include "pa/framework/ProtocolRegistry.h"
#include "pa/framework/cPAFWData.h"
#include "sim/core/SimDriverControl.h"
#include "support/TestEnv.h"

#include <QElapsedTimer>
#include <QMutexLocker>
#include <QThread>

#include <gtest/gtest.h>

#include <memory>

class DemoCaptureTest : public ::testing::Test {
protected:
    // Loads the driver with `settingsJson` and selects `protocolId` on the
    // device and in the context; the test may then change the settings before
    // it runs a capture.
    void open(const char *settingsJson, qint32 protocolId)
    {
        ASSERT_TRUE(ctl.isLoaded()) << ctl.errorString().toStdString();
        ASSERT_TRUE(ctl.setSettingsJson(settingsJson));
        ASSERT_TRUE(DrvLib::load());
        ASSERT_TRUE(DrvLib::connectDevice(&slot, -131, 131, 0));
        ASSERT_TRUE(DrvLib::paSelectProtocol(slot, protocolId));
        // A module of two tables (MCTP, LTPI) gets a store for its second.
        const int tables = SelectProtocol(&ctx, protocolId);
        ASSERT_TRUE(tables == 1 || tables == 2) << tables;
        PARowStore *other = tables == 2 ? &secondStore : nullptr;
        model = std::make_unique<PADataModel>(&ctx, nullptr, nullptr, 0);
        ctx.decoder->AttachStores(model->Mutex(), other ? &secondLock : nullptr, model->Store(), other);
        PASetSinks(&ctx, model->Store(), nullptr, 0, other);
    }
    void TearDown() override
    {
        model.reset();
        CloseModule(&ctx);
        if (slot < 32)
            DrvLib::paDisConnectDev(slot, false);
        DrvLib::unload();
        ctl.clearSettings();
    }
    // Captures for `ms` milliseconds (the page's refresh ticking), then stops.
    void runCapture(int ms) { capture([&](const QElapsedTimer &t) { return t.elapsed() >= ms; }); }
    // Captures for at least `ms` milliseconds and until the store holds a row
    // of instrument time `rowPs` or later (the frames before it are then whole,
    // however late a loaded machine starts the capture thread), then stops;
    // fails after `limitMs`.
    void runCaptureUntil(qint64 rowPs, int ms, int limitMs = 60000)
    {
        bool reached = false;
        capture([&](const QElapsedTimer &t) {
            if (!reached) {
                QMutexLocker lock(model->Mutex());
                const qint64 n = model->Store()->Count();
                reached = n > 0 && model->RowTime(n - 1) >= rowPs;
            }
            return (reached && t.elapsed() >= ms) || t.elapsed() >= limitMs;
        });
        EXPECT_TRUE(reached) << "no row at " << rowPs << " ps within " << limitMs << " ms";
    }
    // Captures until `done` (given the time since the start) holds, then stops.
    template <class Done>
    void capture(Done done)
    {
        auto *thread = new QThread;
        auto *worker = new PACapture(slot, &ctx);
        worker->SetOutputs(model.get(), nullptr, nullptr, nullptr);
        worker->moveToThread(thread);
        QObject::connect(thread, &QThread::started, worker, &PACapture::process);
        QObject::connect(worker, &PACapture::finished, thread, &QThread::quit);
        thread->start();
        QElapsedTimer t;
        t.start();
        while (!done(t)) {
            QThread::msleep(20);
            emit model->UpdateUI();
        }
        worker->RequestStop();
        ASSERT_TRUE(thread->wait(10000));
        failed = worker->FailedCalls();
        delete worker;
        delete thread;
    }

    sim::DriverControl ctl;
    testenv::ScopedTestFolder folder;
    uint32_t slot = 32;
    PAModuleCtx ctx;
    std::unique_ptr<PADataModel> model;
    QMutex secondLock;
    PARowStore secondStore;
    QStringList failed;
};
