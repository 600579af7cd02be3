#pragma once
// Demonstration captures of a protocol trigger set up in its real dialog:
// the capture controller opens the family's dialog (the callback presses
// its buttons), the demonstration instrument captures with the buffer the
// controller built, and the journal tells where the pre-trigger part ended
// and where the instrument fired.

#include "la/trigger/ui/VirtualClauseTrig_UI.h"
#include "support/SigrokCli.h"

#include <QLineEdit>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace trigfire {

constexpr quint64 kRate = 200000000;
constexpr quint64 kPeriodPs = 1000000000000ull / kRate;

// Runs `act` on the next modal widget that shows.
void whenModal(std::function<void(QWidget*)> act);

// Replaces the text of `edit` by `text` typed as keys (its checks run as for a user).
void typeInto(QLineEdit* edit, const QString& text);

template <class T> T* child(QWidget* w, const char* name)
{
    T* c = w->findChild<T*>(QLatin1String(name));
    EXPECT_TRUE(c) << name;
    return c;
}

// Adds a counter state after state 0 (the second state button) that passes
// `passes` times and fires the trigger: the dialog's Add-counter button, the
// counter's value, the Trigger button's cross (no state fires), the counter's
// button and the Trigger button (the counter fires).
void addCounter(VirtualClauseTrig_UI* dlg, int passes);

struct Fired {
    quint64 fromPs = 0, trigPs = 0;
    long long kind = -1;     // the instrument's cause (journal "simLaTrigger")
    bool extPin = false;     // the capture ran with the external pin (protocol port) on
    std::vector<uint8_t> buffer;   // the trigger buffer the instrument received last
    // The page's store after the capture: each sample's time (ps) and its 16 channels.
    std::vector<std::pair<quint64, quint16>> samples;
};

// One annotation of an outside decoder (sigrok-cli) over the store.
using Decoded = sigrokcli::Annotation;
// Decodes the store's `channels` (sigrok's ch0, ch1, ... in that order) from
// fromPs to toPs, sampled every unitPs, with sigrok-cli's decoders (each a
// "-P" argument) and, when given, its "-A" annotation selection.
std::vector<Decoded> sigrokDecode(const Fired& f, const std::vector<int>& channels, quint64 fromPs, quint64 toPs,
                                  quint64 unitPs, const QStringList& decoders, const QString& annotations = QString());

// Runs a capture at kRate of the trigger the dialog callback sets up on a
// demonstration model; the journal's buffer must be the controller's, of
// `length` bytes. The dialog is offered the protocol ports the model
// answers (query 13). `settings` adds keys to the simulated device's
// settings ("" none).
Fired runCapture(int type, int length, uint64_t seed, qint64 memory, std::function<void(QWidget*)> dialog,
                 const QString& settings = QString(), int model = 131);

// A capture of a trigger whose event never comes, stopped after waitMs.
struct Waited {
    bool waiting = false;         // the last progress said "Wait For Trigger"
    bool endedByItself = false;   // the capture ended before it was stopped
    qint64 stored = 0;            // the samples the stopped capture kept
    int marks = 0;                // trigger cursor updates with a mark
    long long trigTick = 0;       // the journal's trigger tick (-1: no event found)
};
Waited runWaitingCapture(int type, uint64_t seed, qint64 memory, std::function<void(QWidget*)> dialog,
                         int waitMs = 1500);

} // namespace trigfire
