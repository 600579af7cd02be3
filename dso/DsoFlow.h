#pragma once
// Command flows: per-brand SCPI steps in three phases (init before arming,
// waitCapture while waiting for the trigger, readData before the read) and
// the flow files of the "DsoFlow" folder below the working directory.
//
// A stored flow runs around captures only when this program wrote or the user
// accepted exactly that file: saving records the file's SHA-256 under
// "DsoStack/FlowHash/<brand>"; a file that appeared by other means is named
// once in the command log and not run.

#include <QList>
#include <QString>
#include <QStringList>

namespace DsoStackV2 {

struct DsoFlowStep {
    bool enabled = true;
    QString label;
    QString command;
    bool query = false;
    int delayMs = 100;
    QString expect;
    bool allowSkip = false;

    QStringList expectAlternatives() const;
    bool replyMatches(const QString &reply) const;
    bool operator==(const DsoFlowStep &o) const;
};

enum DsoFlowPhase { PhaseInit = 0, PhaseWaitCapture = 1, PhaseReadData = 2 };
enum DsoSampleFormat { FormatAuto = 0, FormatUnsigned = 1, FormatSigned = 2 };

struct DsoFlow {
    int brandId = 0;
    int channels = 0;
    DsoSampleFormat sampleFormat = FormatAuto;
    QList<DsoFlowStep> phases[3];

    QList<DsoFlowStep> &phase(int index);
    const QList<DsoFlowStep> &phase(int index) const;
    bool isEmpty() const;
    void clearPhases();
    // Writes the stored flow of its brand and records the file's hash.
    bool saveStored(QString *error) const;
    bool operator==(const DsoFlow &o) const;
};

QString phaseName(int phase);
DsoSampleFormat parseSampleFormat(const QString &text);
QString sampleFormatName(DsoSampleFormat format);

// Parses a flow file's bytes (also what the fuzz harness drives). A text
// whose arrays and objects nest deeper than kFlowFileMaxDepth is refused
// ("Not a valid flow file: ...") before it is parsed.
constexpr int kFlowFileMaxDepth = 32;
bool parseFlowBytes(DsoFlow &flow, const QByteArray &bytes, QString *error);
bool readFlowFile(DsoFlow &flow, const QString &path, QString *error);
// Written through a temporary file renamed into place.
bool writeFlowFile(const DsoFlow &flow, const QString &path, QString *error);
bool loadStoredFlow(int brandId, DsoFlow &flow, QString *error);
// As loadStoredFlow, but only a file whose hash matches the recorded one; an
// unaccepted file is noted once per content in the command log under `context`.
bool loadTrustedStoredFlow(int brandId, DsoFlow &flow, QString *error, const QString &context);
// Records the present stored file's hash (the user accepted it).
bool acceptStoredFlow(int brandId);
bool hasStoredFlow(int brandId);
QString flowFolder();
QString flowFilePath(int brandId);
QString flowExportFileName(int brandId);
int storedChannelCount(int brandId);
DsoSampleFormat storedSampleFormat(int brandId);
bool setStoredChannelCount(int brandId, int count, QString *error);
bool setStoredSampleFormat(int brandId, DsoSampleFormat format, QString *error);
bool isArmingCommand(const QString &command);
void disableArmingSteps(QList<DsoFlowStep> &steps);

DsoFlow builtinFlow(int brandId);
void applyVariant(DsoFlow &flow, int variantId);

} // namespace DsoStackV2
