#include "ethernet/media/MediaFrameAssembly.h"

#include "ethernet/dissect/EthBytes.h"

namespace {

const char kStartCode[4] = {0, 0, 0, 1};

// A picture that grows beyond this without an M bit is given up (a stream
// that never marks its pictures would otherwise collect all of itself).
const int kMaxPictureBytes = 64 * 1024 * 1024;

// ITU-T T.81 Table K.1 and K.2, in zigzag order.
const quint8 kLumaQuant[64] = {
    16, 11, 12, 14, 12, 10, 16, 14, 13, 14, 18, 17, 16, 19, 24, 40, 26, 24, 22, 22, 24, 49,
    35, 37, 29, 40, 58, 51, 61, 60, 57, 51, 56, 55, 64, 72, 92, 78, 64, 68, 87, 69, 55, 56,
    80, 109, 81, 87, 95, 98, 103, 104, 103, 62, 77, 113, 121, 112, 100, 120, 92, 101, 103, 99};
const quint8 kChromaQuant[64] = {
    17, 18, 18, 24, 21, 24, 47, 26, 26, 47, 99, 66, 56, 66, 99, 99, 99, 99, 99, 99, 99, 99,
    99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99,
    99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99};

// ITU-T T.81 Annex K.3: code-length counts and symbols.
const quint8 kDcLumaBits[16] = {0, 1, 5, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0};
const quint8 kDcChromaBits[16] = {0, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0};
const quint8 kDcSymbols[12] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
const quint8 kAcLumaBits[16] = {0, 2, 1, 3, 3, 2, 4, 3, 5, 5, 4, 4, 0, 0, 1, 0x7d};
const quint8 kAcLumaSymbols[162] = {
    0x01, 0x02, 0x03, 0x00, 0x04, 0x11, 0x05, 0x12, 0x21, 0x31, 0x41, 0x06, 0x13, 0x51, 0x61, 0x07, 0x22, 0x71,
    0x14, 0x32, 0x81, 0x91, 0xa1, 0x08, 0x23, 0x42, 0xb1, 0xc1, 0x15, 0x52, 0xd1, 0xf0, 0x24, 0x33, 0x62, 0x72,
    0x82, 0x09, 0x0a, 0x16, 0x17, 0x18, 0x19, 0x1a, 0x25, 0x26, 0x27, 0x28, 0x29, 0x2a, 0x34, 0x35, 0x36, 0x37,
    0x38, 0x39, 0x3a, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0x4a, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59,
    0x5a, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0x6a, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7a, 0x83,
    0x84, 0x85, 0x86, 0x87, 0x88, 0x89, 0x8a, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97, 0x98, 0x99, 0x9a, 0xa2, 0xa3,
    0xa4, 0xa5, 0xa6, 0xa7, 0xa8, 0xa9, 0xaa, 0xb2, 0xb3, 0xb4, 0xb5, 0xb6, 0xb7, 0xb8, 0xb9, 0xba, 0xc2, 0xc3,
    0xc4, 0xc5, 0xc6, 0xc7, 0xc8, 0xc9, 0xca, 0xd2, 0xd3, 0xd4, 0xd5, 0xd6, 0xd7, 0xd8, 0xd9, 0xda, 0xe1, 0xe2,
    0xe3, 0xe4, 0xe5, 0xe6, 0xe7, 0xe8, 0xe9, 0xea, 0xf1, 0xf2, 0xf3, 0xf4, 0xf5, 0xf6, 0xf7, 0xf8, 0xf9, 0xfa};
const quint8 kAcChromaBits[16] = {0, 2, 1, 2, 4, 4, 3, 4, 7, 5, 4, 4, 0, 1, 2, 0x77};
const quint8 kAcChromaSymbols[162] = {
    0x00, 0x01, 0x02, 0x03, 0x11, 0x04, 0x05, 0x21, 0x31, 0x06, 0x12, 0x41, 0x51, 0x07, 0x61, 0x71, 0x13, 0x22,
    0x32, 0x81, 0x08, 0x14, 0x42, 0x91, 0xa1, 0xb1, 0xc1, 0x09, 0x23, 0x33, 0x52, 0xf0, 0x15, 0x62, 0x72, 0xd1,
    0x0a, 0x16, 0x24, 0x34, 0xe1, 0x25, 0xf1, 0x17, 0x18, 0x19, 0x1a, 0x26, 0x27, 0x28, 0x29, 0x2a, 0x35, 0x36,
    0x37, 0x38, 0x39, 0x3a, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0x4a, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58,
    0x59, 0x5a, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0x6a, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7a,
    0x82, 0x83, 0x84, 0x85, 0x86, 0x87, 0x88, 0x89, 0x8a, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97, 0x98, 0x99, 0x9a,
    0xa2, 0xa3, 0xa4, 0xa5, 0xa6, 0xa7, 0xa8, 0xa9, 0xaa, 0xb2, 0xb3, 0xb4, 0xb5, 0xb6, 0xb7, 0xb8, 0xb9, 0xba,
    0xc2, 0xc3, 0xc4, 0xc5, 0xc6, 0xc7, 0xc8, 0xc9, 0xca, 0xd2, 0xd3, 0xd4, 0xd5, 0xd6, 0xd7, 0xd8, 0xd9, 0xda,
    0xe2, 0xe3, 0xe4, 0xe5, 0xe6, 0xe7, 0xe8, 0xe9, 0xea, 0xf2, 0xf3, 0xf4, 0xf5, 0xf6, 0xf7, 0xf8, 0xf9, 0xfa};

void put8(QByteArray &out, int v) { out.append(char(v & 0xFF)); }
void put16(QByteArray &out, int v)
{
    out.append(char((v >> 8) & 0xFF));
    out.append(char(v & 0xFF));
}
void putBytes(QByteArray &out, const quint8 *p, int n) { out.append(reinterpret_cast<const char *>(p), n); }

void putHuffmanTable(QByteArray &out, int classId, const quint8 *bits, const quint8 *symbols, int count)
{
    put8(out, classId);
    putBytes(out, bits, 16);
    putBytes(out, symbols, count);
}

} // namespace

// ---- H.264 -------------------------------------------------------------------------

void H264FrameAssembler::appendUnit(const char *bytes, int length)
{
    m_frame.append(kStartCode, 4);
    m_frame.append(bytes, length);
}

bool H264FrameAssembler::addPacket(const QByteArray &payload, bool marker, int sequence, QByteArray &frame,
                                   qint32 &dropped)
{
    if (m_lastSequence >= 0 && sequence != (m_lastSequence + 1) % 256)
        m_damaged = true;
    m_lastSequence = sequence;

    const int n = payload.size();
    const uchar *p = reinterpret_cast<const uchar *>(payload.constData());
    if (n > 0) {
        const int type = p[0] & 0x1F;
        if (type >= 1 && type <= 23) {
            appendUnit(payload.constData(), n);
        } else if (type == 24) {
            if (n >= 3) {
                int i = 1;
                while (n - i >= 2) {
                    const int size = ethRead16(p + i);
                    i += 2;
                    if (size == 0 || size > n - i) {
                        m_damaged = true;
                        break;
                    }
                    appendUnit(payload.constData() + i, size);
                    i += size;
                }
            }
        } else if (type == 28) {
            if (n < 2) {
                m_damaged = true;
            } else {
                const quint8 fu = p[1];
                const bool start = fu & 0x80;
                const bool end = fu & 0x40;
                if (start) {
                    if (m_inFragment)
                        m_damaged = true;
                    m_frame.append(kStartCode, 4);
                    m_frame.append(char((p[0] & 0xE0) | (fu & 0x1F)));
                    m_inFragment = true;
                    m_frame.append(payload.constData() + 2, n - 2);
                    if (end)
                        m_inFragment = false;
                } else if (!m_inFragment) {
                    m_damaged = true;
                } else {
                    m_frame.append(payload.constData() + 2, n - 2);
                    if (end)
                        m_inFragment = false;
                }
            }
        } else {
            m_damaged = true;
        }
    }
    if (m_frame.size() > kMaxPictureBytes) {
        m_frame.clear();
        m_damaged = true;
    }
    if (!marker)
        return false;

    bool delivered = false;
    if (!m_damaged && !m_inFragment && !m_frame.isEmpty()) {
        frame.swap(m_frame);
        delivered = true;
    } else if (!m_frame.isEmpty() || m_damaged || m_inFragment) {
        ++dropped;
    }
    m_frame.clear();
    m_damaged = false;
    m_inFragment = false;
    return delivered;
}

// ---- MJPEG ---------------------------------------------------------------------------

void MjpegFrameAssembler::leaveFrame()
{
    m_inFrame = false;
    m_scan.clear();
}

bool MjpegFrameAssembler::addPacket(const QByteArray &payload, bool marker, QByteArray &frame, qint32 &dropped)
{
    const int n = payload.size();
    if (n < 8)
        return false;
    const uchar *p = reinterpret_cast<const uchar *>(payload.constData());
    const qint32 offset = qint32(ethRead24(p + 1));
    int type = p[4];
    const int q = p[5];
    int header = 8;
    quint16 restart = 0;
    if (type >= 64 && type <= 127) {
        if (n < 12)
            return false;
        restart = quint16(ethRead16(p + 8));
        header = 12;
        type -= 64;
    }

    if (offset != 0) {
        if (!m_inFrame) {
            m_scan.clear();
            return false;
        }
        if (offset != m_bytesSoFar) {
            ++dropped;
            leaveFrame();
            return false;
        }
    } else {
        if (m_inFrame)
            ++dropped;
        leaveFrame();
        QByteArray tables;
        if (q < 128) {
            tables = rfc2435QuantTables(q);
        } else {
            if (n < header + 4)
                return false;
            const int precision = p[header + 1];
            const int length = ethRead16(p + header + 2);
            if (precision != 0 || length != 128 || n < header + 132) {
                ++dropped;
                return false;
            }
            tables = QByteArray(payload.constData() + header + 4, 128);
            header += 132;
        }
        m_inFrame = true;
        m_bytesSoFar = 0;
        m_type = quint8(type);
        m_width = p[6] * 8;
        m_height = p[7] * 8;
        m_restartInterval = restart;
        m_tables = tables;
    }

    m_scan.append(payload.constData() + header, n - header);
    m_bytesSoFar += n - header;
    if (!marker)
        return false;

    m_inFrame = false;
    const QByteArray head = rfc2435JpegHeader(m_type, m_width, m_height, m_restartInterval, m_tables);
    if (head.isEmpty()) {
        ++dropped;
        m_scan.clear();
        return false;
    }
    const bool hasEoi = m_scan.size() >= 2 && uchar(m_scan.at(m_scan.size() - 2)) == 0xFF &&
                        uchar(m_scan.at(m_scan.size() - 1)) == 0xD9;
    frame.clear();
    frame.reserve(head.size() + m_scan.size() + 2);
    frame.append(head);
    frame.append(m_scan);
    if (!hasEoi)
        frame.append("\xFF\xD9", 2);
    m_scan.clear();
    return true;
}

// ---- JPEG headers ------------------------------------------------------------------------

QByteArray rfc2435QuantTables(int q)
{
    int factor;
    if (q <= 0)
        factor = 5000;
    else if (q >= 100)
        factor = 2;
    else if (q >= 50)
        factor = 200 - 2 * q;
    else
        factor = 5000 / q;
    QByteArray out(128, Qt::Uninitialized);
    for (int i = 0; i < 128; ++i) {
        const int base = i < 64 ? kLumaQuant[i] : kChromaQuant[i - 64];
        int v = (factor * base + 50) / 100;
        if (v < 1)
            v = 1;
        if (v > 255)
            v = 255;
        out[i] = char(v);
    }
    return out;
}

QByteArray rfc2435JpegHeader(int type, int width, int height, int restartInterval, const QByteArray &tables)
{
    if (type < 0 || type >= 2 || width <= 0 || height <= 0 || tables.size() != 128 || width > 65535 ||
        height > 65535)
        return QByteArray();
    QByteArray out;
    out.reserve(640);
    put16(out, 0xFFD8);

    put16(out, 0xFFDB);
    put16(out, 132);
    put8(out, 0x00);
    out.append(tables.constData(), 64);
    put8(out, 0x01);
    out.append(tables.constData() + 64, 64);

    if (restartInterval != 0) {
        put16(out, 0xFFDD);
        put16(out, 4);
        put16(out, restartInterval);
    }

    put16(out, 0xFFC0);
    put16(out, 17);
    put8(out, 8);
    put16(out, height);
    put16(out, width);
    put8(out, 3);
    put8(out, 1);
    put8(out, type == 0 ? 0x21 : 0x22);
    put8(out, 0);
    put8(out, 2);
    put8(out, 0x11);
    put8(out, 1);
    put8(out, 3);
    put8(out, 0x11);
    put8(out, 1);

    put16(out, 0xFFC4);
    put16(out, 418);
    putHuffmanTable(out, 0x00, kDcLumaBits, kDcSymbols, 12);
    putHuffmanTable(out, 0x10, kAcLumaBits, kAcLumaSymbols, 162);
    putHuffmanTable(out, 0x01, kDcChromaBits, kDcSymbols, 12);
    putHuffmanTable(out, 0x11, kAcChromaBits, kAcChromaSymbols, 162);

    put16(out, 0xFFDA);
    put16(out, 12);
    put8(out, 3);
    put8(out, 1);
    put8(out, 0x00);
    put8(out, 2);
    put8(out, 0x11);
    put8(out, 3);
    put8(out, 0x11);
    put8(out, 0);
    put8(out, 63);
    put8(out, 0);
    return out;
}
