#pragma once
// cDeviceManager: the result of the last device scan, owned by the main
// window: which instruments answered, their DevModelInfo records, how many a
// new page connects, and whether the program runs without an instrument (demo
// mode). Lives in the GUI thread; the start-up worker reads and writes its
// fields while the GUI waits for it.

#include "core/device/DevModelInfo.h"

#include <QObject>
#include <QString>
#include <QStringList>

class cDeviceManager : public QObject
{
public:
    static constexpr int kMaxRecords = 32;
    static constexpr int kMaxAnswering = 8;

    explicit cDeviceManager(QObject *parent = nullptr);

    // Counts and lists the instruments (see the implementation). Returns the
    // chosen-device count; 1 when more than one answered an interactive scan.
    int scanDevices(bool interactive);
    // Position of the first record (among the chosen ones) whose
    // identification text equals `serial` exactly, else -1.
    int indexOfSerial(const QString &serial) const;
    // The device index stored in record k when 0 <= k <= 32 and k <= the chosen count, else 0.
    int deviceIndexOf(int k) const;
    // Collects the identification texts of the answering devices; with a
    // request every requested text must be among them (then the list becomes
    // the request). False when no device is counted or a text is missing.
    bool rescanSerials(QStringList &requested);
    void clearSerialList() { m_serials.clear(); }
    // Returns the stack-check failure flag, hands over and clears its message.
    bool takeStackCheckError(QString *message = nullptr);

    int chosenCount() const { return m_chosenCount; }
    void setChosenCount(int n) { m_chosenCount = n; }
    int firstChosenPosition() const { return m_firstChosen; }
    void setFirstChosenPosition(int p) { m_firstChosen = p; }
    int answeringCount() const { return m_answeringCount; }
    bool isDemo() const { return m_demo; }
    void setDemo(bool demo) { m_demo = demo; }
    // Record i (0..31); a position out of range gives an empty record.
    const DevModelInfo &record(int i) const;
    // Entry i (0..7) of the answering-index table: device index + 1, 0 = empty.
    int answeringIndex(int i) const { return i >= 0 && i < kMaxAnswering ? m_answering[i] : 0; }
    const QStringList &serialList() const { return m_serials; }

private:
    int m_chosenCount = 0;
    int m_firstChosen = 0;
    int m_answeringCount = 0;
    bool m_demo = true;
    DevModelInfo m_records[kMaxRecords];
    int m_answering[kMaxAnswering] = {};
    QStringList m_serials;
    bool m_stackCheckFailed = false;
    QString m_stackCheckMessage;
};
