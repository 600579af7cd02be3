// What an oscilloscope answers the flow editor's query steps: byte 0 gives the
// number of steps (1 + byte % 6, each a query that may fail); the rest is the
// instrument's byte stream (a reply read takes its next line, cut to the
// reply buffer, a byte read its next bytes). Each step reads its whole reply:
// lines longer than a buffer, definite-length blocks ("#<n><length><data>")
// with line feeds in their data, blocks that break off.

#include "dso/DsoFlow.h"
#include "dso/DsoFlowRun.h"
#include "fuzz/FuzzDsoTransport.h"
#include "fuzz/FuzzSupport.h"

#include <QRegularExpression>

using namespace DsoStackV2;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzInput in(data, size);
    const int steps = 1 + in.u8() % 6;
    const QByteArray stream = in.rest();
    FuzzDsoTransport transport(stream);
    transport.connect(DsoResource{}, nullptr);

    DsoFlow flow;
    for (int i = 0; i < steps; ++i) {
        DsoFlowStep s;
        s.command = QStringLiteral("Q%1?").arg(i);
        s.query = true;
        s.delayMs = 0;
        s.allowSkip = true;
        flow.phase(PhaseReadData) << s;
    }
    QStringList received;
    DsoFlowRun::Sink sink;
    sink.line = [&](DsoFlowRun::LineKind, const QString &text) {
        if (text.startsWith(QLatin1String("RX   ")))
            received << text.mid(5);
    };
    DsoFlowRun run(transport, sink);
    FUZZ_CHECK(run.runPhase(flow, PhaseReadData));
    // A reply is shown with at most 200 characters and the count of its bytes,
    // which together never exceed what the instrument sent.
    static const QRegularExpression counted(QStringLiteral("\\.\\.\\. \\((\\d+) bytes\\)$"));
    qint64 total = 0;
    for (const QString &r : received) {
        const QRegularExpressionMatch m = counted.match(r);
        if (m.hasMatch()) {
            FUZZ_CHECK(m.capturedStart() <= DsoFlowRun::kTranscriptCut);
            total += m.captured(1).toLongLong();
        } else {
            FUZZ_CHECK(r.size() <= DsoFlowRun::kTranscriptCut);
        }
    }
    FUZZ_CHECK(total <= stream.size());
    return 0;
}
