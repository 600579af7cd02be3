#include "la/waveform/LaPaLabels.h"

#include "la/waveform/LaWaveformRecords.h"

#include <QtEndian>

#include <cstring>

namespace {

quint16 le16(const quint8 *p) { return quint16(p[0] | (p[1] << 8)); }

// Cuts UTF-8 text to at most `max` bytes without splitting a character.
QByteArray cutUtf8(const QByteArray &text, int max)
{
    if (text.size() <= max)
        return text;
    int n = max;
    while (n > 0 && (quint8(text[n]) & 0xC0) == 0x80)
        --n;
    return text.left(n);
}

class Reader {
public:
    Reader(const quint8 *data, qsizetype size) : m_data(data), m_size(data ? size : 0) {}
    bool byte(int *out)
    {
        if (m_pos >= m_size)
            return false;
        *out = m_data[m_pos++];
        return true;
    }
    bool bytes(int n, QByteArray *out)
    {
        if (n > m_size - m_pos)
            return false;
        *out = QByteArray(reinterpret_cast<const char *>(m_data + m_pos), n);
        m_pos += n;
        return true;
    }
    bool lengthPrefixed(QByteArray *out)
    {
        int n = 0;
        return byte(&n) && bytes(n, out);
    }
    qsizetype pos() const { return m_pos; }
    qsizetype left() const { return m_size - m_pos; }

private:
    const quint8 *m_data;
    qsizetype m_size;
    qsizetype m_pos = 0;
};

bool readChannels(Reader &r, LaPaLabelBlock *out)
{
    int flags = 0, n = 0;
    if (!r.byte(&flags) || !r.byte(&n))
        return false;
    out->mapped = flags & 1;
    out->podB = flags & 2;
    out->channels.clear();
    for (int i = 0; i < n; ++i) {
        int c = 0;
        if (!r.byte(&c))
            return false;
        out->channels << c;
    }
    return true;
}

bool readNames(Reader &r, LaPaLabelBlock *out)
{
    out->names.clear();
    for (int i = 0; i < out->channels.size(); ++i) {
        QByteArray name;
        if (!r.lengthPrefixed(&name))
            return false;
        out->names << name;
    }
    return true;
}

QByteArray entry(const char *const *list, int i)
{
    return list && list[i] ? QByteArray(list[i]) : QByteArray();
}

LaPaRow channelRow(int channel, const QByteArray &name, bool mapped, int height)
{
    LaPaRow row;
    row.kind = kLaRowChannel;
    row.name = cutUtf8(name, 31);
    row.channels = {channel};
    row.flags = mapped ? quint32(kLaRowFlagMappedPort) : 0u;
    row.height = height;
    return row;
}

} // namespace

quint32 DecodeDataSetting::modeWord() const
{
    quint32 w = 0;
    std::memcpy(&w, bytes + 1, 4);
    return qFromLittleEndian(w);
}

int DecodeDataSetting::channel(int i) const
{
    return i >= 0 && i < kLaDecodeSettingChannels ? le16(bytes + 134 + 2 * i) : 0;
}

void DecodeDataSetting::setChannel(int i, int channel)
{
    if (i < 0 || i >= kLaDecodeSettingChannels)
        return;
    bytes[134 + 2 * i] = quint8(channel);
    bytes[135 + 2 * i] = quint8(channel >> 8);
}

int DecodeDataSetting::channelCount() const
{
    return qMin(int(le16(bytes + 390)), kLaDecodeSettingChannels);
}

bool laParsePaLabelBlock(const quint8 *data, qsizetype size, LaPaLabelBlock *out)
{
    LaPaLabelBlock block;
    Reader r(data, size);
    if (!readChannels(r, &block) || !readNames(r, &block))
        return false;
    *out = block;
    return true;
}

bool laParsePaSingleBlock(const quint8 *data, qsizetype size, LaPaLabelBlock *out)
{
    LaPaLabelBlock block;
    Reader r(data, size);
    if (!readChannels(r, &block) || !r.lengthPrefixed(&block.pluginName) || !readNames(r, &block))
        return false;
    // The single-decoder form has one flag byte: the mapped flag.
    block.mapped = data[0] != 0;
    block.podB = false;
    int present = 0;
    if (!r.byte(&present))
        return false;
    if (present) {
        // The record starts at the flag byte (its own first byte is 1).
        if (r.left() + 1 < kLaDecodeSettingSize)
            return false;
        std::memcpy(block.setting.bytes, data + r.pos() - 1, kLaDecodeSettingSize);
        block.hasSetting = true;
    }
    *out = block;
    return true;
}

quint32 laPaRowColor(quint32 modeWord)
{
    static const quint32 kColors[12] = {0, 2, 3, 4, 5, 6, 7, 9, 10, 11, 12, 13};
    return kColors[(quint64(modeWord) + 8) % 12];
}

QVector<LaPaRow> laPaRows(const LaPaLabelBlock &block, int decodeCount, const DecodeDataSetting *settings,
                          const char *const *decodeNames, const char *const *displayNames, int defaultHeight,
                          const LaPaCatalog &catalog)
{
    QVector<LaPaRow> rows;
    const quint32 mapped = block.mapped ? quint32(kLaRowFlagMappedPort) : 0u;
    for (int i = 0; settings && i < decodeCount; ++i) {
        const DecodeDataSetting &s = settings[i];
        const QByteArray decoder = entry(decodeNames, i);
        LaPaRow row;
        row.kind = kLaRowProtocol;
        row.name = cutUtf8(entry(displayNames, i), 31);
        row.channels = {0};
        row.flags = kLaRowFlagExpanded | mapped;
        const int n = s.channelCount();
        row.height = n > 0 ? defaultHeight * n : defaultHeight;
        QVector<int> channels;
        for (int k = 0; k < n; ++k)
            channels << laPaPodBChannel(s.channel(k), block.podB);
        if (decoder == "LA" || decoder == "Bus") {
            const bool bus = decoder == "Bus";
            row.kind = bus ? kLaRowBus : kLaRowChannel;
            row.channels = bus ? channels : QVector<int>{channels.value(0)};
            row.color = laPaRowColor(s.modeWord());
        } else {
            row.decodeIdx = catalog.indexOf ? catalog.indexOf(QString::fromUtf8(decoder)) : -1;
            if (row.decodeIdx >= 0) {
                row.pluginName = cutUtf8(catalog.pluginName ? catalog.pluginName(row.decodeIdx) : decoder, 15);
                row.displayName = cutUtf8(catalog.displayName ? catalog.displayName(row.decodeIdx) : decoder, 47);
            } else {
                row.pluginName = cutUtf8(decoder, 15);
            }
        }
        rows << row;
    }
    for (int k = 0; k < block.channels.size(); ++k) {
        const int c = block.channels[k];
        if (c > 128)
            continue;
        rows << channelRow(laPaPodBChannel(c, block.podB), block.names.value(k), block.mapped, defaultHeight);
    }
    return rows;
}

QVector<LaPaRow> laPaSingleRows(const LaPaLabelBlock &block, int defaultHeight, const LaPaCatalog &catalog)
{
    QVector<LaPaRow> rows;
    const QByteArray plugin = cutUtf8(block.pluginName, 15);
    LaPaRow decode;
    decode.kind = kLaRowProtocol;
    decode.name = "Decode";
    decode.channels = block.channels;
    decode.flags = block.mapped ? quint32(kLaRowFlagMappedPort) : 0u;
    decode.height = defaultHeight;
    decode.pluginName = plugin;
    decode.decodeIdx = catalog.indexOf ? catalog.indexOf(QString::fromUtf8(plugin)) : -1;
    rows << decode;
    for (int k = 0; k < block.channels.size(); ++k) {
        LaPaRow row = channelRow(block.channels[k], block.names.value(k), block.mapped, defaultHeight);
        row.pluginName = plugin;
        rows << row;
    }
    return rows;
}

QVector<DecodeDataSetting> laPaKeptSettings(const DecodeDataSetting *settings, int count, bool podB)
{
    QVector<DecodeDataSetting> kept;
    for (int i = 0; settings && i < count; ++i) {
        DecodeDataSetting s = settings[i];
        if (podB) {
            for (int k = 0; k < kLaDecodeSettingChannels; ++k) {
                if (s.channel(k) >= 32)
                    s.setChannel(k, s.channel(k) - 32);
            }
        }
        kept << s;
    }
    return kept;
}
