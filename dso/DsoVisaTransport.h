#pragma once
// The transport over a VISA runtime chosen per brand and loaded at run time.

#include "dso/DsoTransport.h"
#include "dso/DsoVisaLibrary.h"

#include <QList>
#include <QStringList>

namespace DsoStackV2 {

struct ScannedInstrument {
    QString resource;
    QString reply;
    bool accepted = false;
};

struct VisaRuntimeChoice {
    const char *label;
    const char *const *files;   // null-terminated
};

const VisaRuntimeChoice *visaRuntimeChoices(int *count);
QString firstVisaFile(int row);
QString firstInstalledVisaFile(int row);
QStringList visaCandidatesForBrand(int brandId);

class VisaTransport : public IDsoTransport
{
public:
    static constexpr int kOpenTimeoutMs = 5000;

    explicit VisaTransport(int brandId);
    // A transport that tries exactly these runtime files (the tests' empty list).
    VisaTransport(int brandId, const QStringList &candidates);
    ~VisaTransport() override;

    bool connect(const DsoResource &resource, const IIdnMatcher *matcher) override;
    void close() override;
    bool isOpen() const override { return m_instrument != 0; }
    bool write(const char *command) override;
    int readReply(char *buffer, int size) override;
    int query(const char *command, char *buffer, int size) override;
    int readBytes(char *buffer, int count) override;
    bool lastReadFilledBuffer() const override { return m_lastStatus == kViSuccessMaxCnt; }
    void resync() override;
    int setTimeout(int ms) override;
    QString resourceName() const override { return m_resourceName; }
    QString identity() const override { return m_identity; }
    int state() const override { return m_state; }
    QString errorText() const override;

    QString loadedLibraryName() const { return m_lib.fileName; }
    QStringList candidates() const { return m_candidates; }
    const QList<ScannedInstrument> &scanned() const { return m_scanned; }
    ViStatus lastStatus() const { return m_lastStatus; }

private:
    bool loadVisaLibrary();
    bool prepareVisa();
    bool scanUsb(const IIdnMatcher *matcher);
    bool scanSerialResources(const IIdnMatcher *matcher);
    bool openAndIdentify(const QString &resource, const IIdnMatcher *matcher);
    QString queryIdentity(ViSession session);
    // viRead in slices of at most 100 ms so that an interrupt ends a wait
    // long before the time-out; the status of the last slice.
    ViStatus readSliced(ViSession session, unsigned char *buffer, ViUInt32 count, ViUInt32 *got);

    VisaLibrary m_lib;
    QStringList m_candidates;
    bool m_scanSerialAfterUsb = false;
    ViSession m_manager = 0;
    ViSession m_instrument = 0;
    bool m_managerOpen = false;
    QString m_resourceName;
    QString m_identity;
    int m_state = 0;
    ViStatus m_lastStatus = 0;
    int m_timeoutMs = kOpenTimeoutMs;
    QList<ScannedInstrument> m_scanned;
};

} // namespace DsoStackV2
