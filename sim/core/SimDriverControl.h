#pragma once
// Test access to the demonstration driver library that the program loaded.
//
// The driver library (libZaREVodIZ64.so beside the program) exports, besides
// the instrument entry points, a few functions for tests:
//
//   size_t  simJournalText(char *buf, size_t cap)        journal text, lines ended by '\n';
//                                                         returns the full length (copies at most cap-1 + NUL)
//   void    simJournalClear(void)                         empties the journal and the kept commands
//   int32_t simSentCommandCount(void)                     blocks kept from paSendCmd
//   int64_t simSentCommand(int32_t i, uint32_t *slot, int32_t *cmd, uint8_t *buf, int64_t cap)
//                                                         copies block i; returns its length, -1 for a bad index
//   bool    simSetSettingsJson(const char *json, char *err, int32_t errCap)
//                                                         replaces the settings (see SimSettings.h); they stay
//                                                         until simClearSettings, also across paClose
//   void    simClearSettings(void)                        back to PELLUCAST_SIM_SETTINGS / defaults
//   bool    simSetConnectStatus(uint32_t slot, int32_t s) paIsConnectDev answers s from now on (s >= 0: connected
//                                                         again); false when the slot is not connected
//   uint64_t simStreamPositionPs(uint32_t slot)           scenario time delivered by the slot's read queue or live stream
//   uint64_t simSeed(void)                                the traffic seed in use
//   void    simSetDsoTriggerHook(void (*hook)(void *ctx, const char *trace), void *ctx)
//                                                         calls hook (on the driver's read thread) when the
//                                                         analyzer's trigger fires in a memory capture, with the
//                                                         SCL trace a simulated oscilloscope reads; null: none
//
// DriverControl resolves them from the library file in the program's folder.
// While a DriverControl exists it holds a reference on the library, so an
// unload by the binding does not take the code away; the driver still resets
// its device state on paClose.

#include <QLibrary>
#include <QString>

#include <cstdint>
#include <string>
#include <vector>

#include "sim/core/SimJournal.h"

namespace sim {

class DriverControl {
public:
    // `file`: the library file name without prefix and suffix, from the program's folder.
    explicit DriverControl(const QString &file = QStringLiteral("ZaREVodIZ64"));
    ~DriverControl();
    DriverControl(const DriverControl &) = delete;
    DriverControl &operator=(const DriverControl &) = delete;

    bool isLoaded() const { return m_lib.isLoaded(); }
    QString errorString() const { return m_lib.errorString(); }

    std::vector<std::string> journal() const;
    std::string journalText() const;
    void clearJournal();
    std::vector<SentCommand> sentCommands() const;

    bool setSettingsJson(const std::string &json, std::string *error = nullptr);
    void clearSettings();
    bool setConnectStatus(uint32_t slot, int32_t status);
    uint64_t streamPositionPs(uint32_t slot);
    uint64_t seed();
    // The in-process control call of a stacked simulated oscilloscope (null: none).
    bool setDsoTriggerHook(void (*hook)(void *context, const char *trace), void *context);

private:
    QFunctionPointer fn(const char *name) const;
    mutable QLibrary m_lib;
};

// The folder the program runs from (where the driver libraries are built).
QString programFolder();

} // namespace sim
