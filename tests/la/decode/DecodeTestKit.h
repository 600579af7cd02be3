#pragma once
// Shared by the decode tests and the benchmark: bus waveforms with chosen
// settings, the demonstration traffic at a chosen sample rate, a store built
// from them, VCD files and a synchronous decode through a handler.

#include "la/store/WfmList.h"
#include "la/decode/LaDecodeHandler.h"
#include "la/decode/LaDecodeReport.h"

#include <QCoreApplication>
#include <QFile>
#include <QSignalSpy>
#include <QString>
#include <QTextStream>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace dtk {

// Level changes by sample index: channel -> level.
struct Wave {
    std::map<quint64, std::map<int, int>> changes;
    std::map<int, int> initial;
    quint64 end = 0;
    void set(quint64 sample, int channel, int level)
    {
        changes[sample][channel] = level;
        end = std::max(end, sample + 1);
    }
};

// Fills a store with the wave (one entry per change, times = sample × period).
inline void fillStore(WFM_LIST &store, const Wave &w, quint64 periodPs)
{
    store.resetToRam();
    store.clearEntries();
    quint16 state = 0;
    for (const auto &c : w.initial)
        state = quint16((state & ~(1u << c.first)) | (quint32(c.second) << c.first));
    store.append(0, reinterpret_cast<const quint8 *>(&state), 2);
    for (const auto &ch : w.changes) {
        for (const auto &c : ch.second)
            state = quint16((state & ~(1u << c.first)) | (quint32(c.second) << c.first));
        store.append(ch.first * periodPs, reinterpret_cast<const quint8 *>(&state), 2);
    }
    quint16 last = state;
    store.append((w.end + 1000) * periodPs, reinterpret_cast<const quint8 *>(&last), 2);
}

// The store's channels as VCD with one sample per timescale step.
inline bool writeVcd(const QString &path, WFM_LIST &store, quint64 periodPs, const std::vector<std::pair<int, std::string>> &channels,
                     quint64 fromPs = 0, quint64 untilPs = ~0ull)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    QTextStream out(&f);
    out << "$timescale " << (periodPs / 1000) << " ns $end\n$scope module pellucast $end\n";
    for (size_t i = 0; i < channels.size(); ++i)
        out << "$var wire 1 " << char('!' + i) << ' ' << channels[i].second.c_str() << " $end\n";
    out << "$upscope $end\n$enddefinitions $end\n";
    quint16 lastState = 0;
    bool first = true;
    quint64 lastSample = 0;
    for (qint64 i = 0; i < store.count(); ++i) {
        const quint64 t = store.timeAt(i);
        if (t < fromPs && i + 1 < store.count() && store.timeAt(i + 1) <= fromPs)
            continue;
        if (t >= untilPs)
            break;
        quint16 s = 0;
        store.readSample(i, &s);
        QString line;
        for (size_t k = 0; k < channels.size(); ++k) {
            const int ch = channels[k].first;
            if (first || ((s >> ch) & 1) != ((lastState >> ch) & 1))
                line += QString("%1%2\n").arg((s >> ch) & 1).arg(QChar('!' + int(k)));
        }
        if (!line.isEmpty()) {
            lastSample = (t < fromPs ? 0 : (t - fromPs)) / periodPs;
            out << '#' << lastSample << '\n' << line;
            lastState = s;
            first = false;
        }
    }
    // The capture ends with its last stored sample.
    const quint64 endPs = std::min(untilPs, store.timeAt(store.count() - 1));
    out << '#' << std::max(lastSample + 10, (endPs < fromPs ? 0 : endPs - fromPs) / periodPs) << '\n';
    return true;
}

inline QString pluginPath(const QString &file)
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/plugin/x64/") + file;
}

// Decodes and waits for the results (false on time-out).
inline bool decode(LaDecodeHandler &h, int timeoutMs = 60000)
{
    QSignalSpy ready(&h, &LaDecodeHandler::sig_resultReady);
    if (!h.startDecode())
        return false;
    return ready.wait(timeoutMs) || ready.count() > 0;
}

} // namespace dtk
