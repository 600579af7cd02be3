#include "pa/modules/usbpd/UsbPdModule.h"

#include <cstring>

namespace pa::modules::usbpd {

namespace C = UsbPdCell;

namespace {

// Appends `prefix` and `digits` upper-case hexadecimal digits of v (the
// Sequence text is built for every packet: no format parsing here).
void appendHex(QString &s, const char *prefix, quint32 v, int digits)
{
    static const char hex[] = "0123456789ABCDEF";
    s += QLatin1String(prefix);
    QChar buf[8];
    for (int i = 0; i < digits; ++i)
        buf[i] = QLatin1Char(hex[(v >> (4 * (digits - 1 - i))) & 15]);
    s.append(buf, digits);
}

} // namespace

cPAUSB_PD_FWData::cPAUSB_PD_FWData(PAModuleCtx *ctx, int columnCount) : cPAFWData(ctx)
{
    SetEventFields(this, kEventFields);
    SetColumnCount(columnCount);
    for (int &t : m_posTypes)
        t = -1;
    std::memset(m_svids, 0, sizeof(m_svids));
    std::memset(m_extBytes, 0, sizeof(m_extBytes));
}

cPAUSB_PD_FWData::~cPAUSB_PD_FWData() = default;

void cPAUSB_PD_FWData::WalkBlockEvents() { WalkEvents<cPAUSB_PD_FWData, kEventFields>(*this); }

cUSB_PDStat *cPAUSB_PD_FWData::stat() const { return m_ctx ? static_cast<cUSB_PDStat *>(m_ctx->stat) : nullptr; }

QList<quint16> cPAUSB_PD_FWData::Svids() const
{
    QList<quint16> list;
    for (int i = 0; i < m_svidCount; ++i)
        list.append(m_svids[i]);
    return list;
}

int cPAUSB_PD_FWData::SourcePdoType(int position) const
{
    return (position >= 1 && position <= UsbPdPositions) ? m_source[position - 1].type : -1;
}

void cPAUSB_PD_FWData::BeginDecode(int bytes, bool trace)
{
    BeginCapture(bytes, trace);
    m_started = true;
    auto *param = m_ctx ? static_cast<cUSB_PDParam *>(m_ctx->param) : nullptr;
    m_longLayout = m_ctx && m_ctx->columns ? m_ctx->columns->Count() >= 13 : true;
    SetColumnCount(m_longLayout ? 13 : 12);
    (void)param;
    m_inPacket = m_endSeen = false;
    m_packetStart = 0;
    m_symbolCount = 0;
    m_errorText = "";
    for (Pos &p : m_source)
        p = Pos();
    for (Pos &p : m_sink)
        p = Pos();
    m_caps = m_source;
    for (int &t : m_posTypes)
        t = -1;
    m_posCount = 0;
    m_capsComplete = true;
    m_capsObjectCount = 0;
    m_eprRequestCounter = 0;
    m_svidCount = 0;
    m_vdmCommand = m_vdmCommandType = m_vdmSvid = m_vdmStructured = m_productType = 0;
    m_nextRowSymbol = 0;
    m_savedClass = 15;
    m_cablePlug = 0;
    m_chunked = m_request = m_chunkNumber = 0;
    m_eprChunk = 0;
    m_rateShown = false;
    {
        QMutexLocker lock(&detailLock);
        detailState.dfpCheck = 0;
        detailState.avsFlag = 0;
    }
    if (cUSB_PDStat *st = stat())
        st->ResetTree();
}

void cPAUSB_PD_FWData::FinishDecode()
{
    RunEventCallback();
    if (m_symbolCount > 0) {
        EmitPacket();
        m_symbolCount = 0;
    }
    auto *param = m_ctx ? static_cast<cUSB_PDParam *>(m_ctx->param) : nullptr;
    if (param && param->CustomVdm() && m_svidCount > 0)
        param->SaveSvids(m_svids, m_svidCount);
}

bool cPAUSB_PD_FWData::OnEvent()
{
    if (m_fStart) {
        if (m_symbolCount > 0) {
            EmitPacket();
            m_symbolCount = 0;
        }
        m_inPacket = true;
        m_endSeen = false;
        m_errorText = "";
        m_packetStart = m_runningTime;
    }
    if (m_fEnd && m_inPacket)
        m_endSeen = true;
    if (m_fError) {
        m_lastError = m_fError;
        if (m_fError <= 4 && !*m_errorText)
            m_errorText = UsbPdErrorText(m_fError);
    }
    if (m_symbolCount >= UsbPdMaxSymbols) {
        m_inPacket = m_endSeen = false;
        m_symbolCount = 0;
        return false;
    }
    if (m_inPacket && m_fValid) {
        m_symbols[m_symbolCount].code = quint8(m_fSymbol);
        m_symbols[m_symbolCount].time = m_runningTime;
        ++m_symbolCount;
    }
    if (m_inPacket && m_endSeen) {
        m_inPacket = false;
        if (m_symbolCount > 0) {
            EmitPacket();
            m_symbolCount = 0;
            m_errorText = "";
        }
        m_endSeen = false;
    }
    return true;
}

int cPAUSB_PD_FWData::cell(int value) const
{
    if (m_longLayout)
        return value;
    // The 12-column table has no extended-header column: the later values move up.
    if (value == C::ExtHeader)
        return -1;
    return value > C::ExtHeader ? value - 1 : value;
}

void cPAUSB_PD_FWData::setCell(int value, const QVariant &v)
{
    const int c = cell(value);
    if (c >= 0)
        m_row.cells[c] = v;
}

void cPAUSB_PD_FWData::clearCells(int from, int to)
{
    for (int v = from; v <= to; ++v)
        setCell(v, QVariant());
}

void cPAUSB_PD_FWData::addRow()
{
    // The row's cells move into the store; every value a later row shows is written again.
    AddRowTaking(m_row);
}

void cPAUSB_PD_FWData::decodeHeader(quint16 h)
{
    appendHex(m_sequence, " H:", h, 4);
    m_headerTextLength = m_sequence.size();
    m_extended = (h >> 15) & 1;
    m_objectCount = (h >> 12) & 7;
    const int revision = (h >> 6) & 3;
    m_rev30 = revision == 2;
    setCell(C::Extended, 8 + int(m_extended));
    setCell(C::ObjectCount, m_objectCount);
    setCell(C::MessageId, (h >> 9) & 7);
    setCell(C::Rev, 12 + revision);
    m_cablePlug = (h >> 8) & 1;
    if (m_sopKind == 0) {
        static const QString roles[4] = {QStringLiteral("UFP/SNK"), QStringLiteral("DFP/SNK"),
                                         QStringLiteral("UFP/SRC"), QStringLiteral("DFP/SRC")};
        setCell(C::Role, roles[((h >> 5) & 1) | (((h >> 8) & 1) << 1)]);
        setCell(C::CablePlug, QVariant());
    } else if (m_sopKind == 1 || m_sopKind == 2) {
        setCell(C::CablePlug, 10 + m_cablePlug);
        setCell(C::Role, QVariant());
    } else {
        setCell(C::Role, QVariant());
        setCell(C::CablePlug, QVariant());
    }
    const int type = h & 0x1F;
    if (m_objectCount == 0)
        m_messageIndex = UsbPdControlBase + type;
    else if (m_extended)
        m_messageIndex = UsbPdExtendedBase + type;
    else
        m_messageIndex = UsbPdDataBase + type;
    m_dataIndex = (!m_extended && m_objectCount) ? m_messageIndex : -1;
    setCell(C::MessageType, m_messageIndex);
    if (m_dataIndex == 49 || m_dataIndex == 52)
        m_capsObjectCount = m_objectCount;
    if (cUSB_PDStat *st = stat())
        st->CountMessage(m_messageIndex, qint32(RowCount()));
    const int cls = UsbPdRowClass(m_messageIndex);
    m_savedClass = cls;
    if (!*m_errorText)
        m_row.flags = quint8(cls);
}

void cPAUSB_PD_FWData::objectRow(quint32 obj, int kind, int sub)
{
    setCell(C::DataObjects, objectBlob(obj, sub, m_dataIndex, 4, kind));
}

QByteArray cPAUSB_PD_FWData::objectBlob(quint32 obj, int b1, int b2, int b3, int b4)
{
    // {0x03, four descriptor bytes} and the raw-bytes blob {0x01, the object, most significant first}.
    QByteArray blob(10, Qt::Uninitialized);
    char *d = blob.data();
    d[0] = 0x03;
    d[1] = char(b1);
    d[2] = char(b2);
    d[3] = char(b3);
    d[4] = char(b4);
    d[5] = 0x01;
    d[6] = char(obj >> 24);
    d[7] = char(obj >> 16);
    d[8] = char(obj >> 8);
    d[9] = char(obj);
    return blob;
}

void cPAUSB_PD_FWData::recordPdo(quint32 obj)
{
    // Positions beyond the tables are not kept.
    const int type = UsbPdPdoType(obj);
    if (m_posCount < UsbPdTypePositions)
        m_posTypes[m_posCount] = type;
    if (m_posCount < UsbPdPositions) {
        m_caps[m_posCount].raw = obj;
        m_caps[m_posCount].type = type;
    }
    if (m_posCount < UsbPdPositions)
        ++m_posCount;
}

void cPAUSB_PD_FWData::vdmObject(quint32 obj, int n)
{
    auto put = [&](int b1, int b2, int b3, int b4) { setCell(C::DataObjects, objectBlob(obj, b1, b2, b3, b4)); };
    if (n == 0) {
        m_vdmCommand = obj & 0x1F;
        m_vdmCommandType = (obj >> 6) & 3;
        m_vdmSvid = int(obj >> 16);
        m_vdmStructured = (obj >> 15) & 1;
        auto *param = m_ctx ? static_cast<cUSB_PDParam *>(m_ctx->param) : nullptr;
        if (param && param->CustomVdm()) {
            bool seen = false;
            for (int i = 0; i < m_svidCount; ++i)
                seen = seen || m_svids[i] == quint16(m_vdmSvid);
            if (!seen && m_svidCount < UsbPdMaxSvids)
                m_svids[m_svidCount++] = quint16(m_vdmSvid);
        }
        put(0, 63, 4, 11);
        return;
    }
    const int hi = (m_vdmSvid >> 8) & 0xFF, lo = m_vdmSvid & 0xFF;
    if (m_vdmStructured && m_vdmCommand == 1) {
        const int vdo = n - 1;
        int flags = (m_rev30 ? 1 : 0) | (m_cablePlug ? 4 : 0);
        if (vdo == 0) {
            m_productType = int((obj >> 27) & 7);
            QMutexLocker lock(&detailLock);
            detailState.savedProductType = m_productType;
        } else if (vdo == 3 || vdo == 4) {
            flags |= m_productType << 4;
        } else if (vdo == 5) {
            QMutexLocker lock(&detailLock);
            flags |= (detailState.dfpCheck & 15) << 4;
        }
        put(flags, vdo, 4, 12);
    } else if (m_vdmStructured && m_vdmCommand == 2) {
        put(0, n, 4, 13);
    } else if (m_vdmStructured && m_vdmCommand == 3) {
        put(hi, n - 1, lo, 14);
    } else {
        put(hi, m_vdmCommand, lo, ((n * 16) + 15) & 0xFF);
    }
}

void cPAUSB_PD_FWData::dispatchObject(quint32 obj, int n)
{
    const int subRev = m_rev30 ? 1 : 0;
    switch (m_dataIndex) {
    case 49:
    case 52: {
        if (n == 0 && m_capsComplete) {
            m_posCount = 0;
            for (int &t : m_posTypes)
                t = -1;
            m_caps = m_dataIndex == 49 ? m_source : m_sink;
            for (int i = 0; i < UsbPdPositions; ++i)
                m_caps[i] = Pos();
        }
        recordPdo(obj);
        m_capsComplete = n + 1 >= m_objectCount;
        const int type = UsbPdPdoType(obj);
        const int sub = (type == 0) ? (subRev | (m_dataIndex == 52 ? 2 : 0)) : 0;
        objectRow(obj, type, sub);
        break;
    }
    case 50:
    case 57: {
        if (m_dataIndex == 57 && !m_rev30) {
            setCell(C::DataObjects, QVariant());
            break;
        }
        if (m_dataIndex == 57 && m_eprRequestCounter % 2 == 1) {
            // The copy of the requested PDO.
            const int type = UsbPdPdoType(obj);
            recordPdo(obj);
            objectRow(obj, type, type == 0 ? subRev : 0);
            ++m_eprRequestCounter;
            break;
        }
        const int position = int((obj >> 28) & 7);
        const int sub = subRev;
        if (position < 1 || position > m_posCount || position > UsbPdPositions) {
            objectRow(obj, 4, sub);
            setCell(C::Information, QStringLiteral("D[%1]:NONE;").arg(position - 1));
        } else {
            const int type = position <= UsbPdTypePositions ? m_posTypes[position - 1] : m_caps[position - 1].type;
            objectRow(obj, UsbPdRdoKind(type), sub);
            setCell(C::Information, QStringLiteral("D[%1]:%2,%3;")
                                        .arg(position - 1)
                                        .arg(m_caps[position - 1].raw, 8, 16, QLatin1Char('0'))
                                        .arg(type)
                                        .toUpper());
        }
        if (m_dataIndex == 57)
            ++m_eprRequestCounter;
        break;
    }
    case 51:
        objectRow(obj, 7, subRev);
        break;
    case 53: case 54: case 55: case 56: case 58: case 59: case 60: {
        static const int kinds[] = {8, 9, 10, 16, 0, 18, 19, 20};
        if (m_rev30)
            objectRow(obj, kinds[m_dataIndex - 53], 0);
        else
            setCell(C::DataObjects, QVariant());
        break;
    }
    case 63:
        vdmObject(obj, n);
        break;
    default:
        setCell(C::DataObjects, QVariant());
        break;
    }
    // A message of several objects: this object's row goes now and the next one is prepared.
    if (m_objectCount >= 2 && n + 1 < m_objectCount) {
        setCell(C::Sequence, m_sequence);
        addRow();
        const int next = qBound(0, m_nextRowSymbol, m_symbolCount - 1);
        m_row.time = m_symbols[next].time;
        m_row.flags = 15;
        clearCells(C::Sequence, C::ObjectCount + 1);
        setCell(C::Error, QVariant());
        setCell(C::Information, QVariant());
    }
}

void cPAUSB_PD_FWData::EmitPacket()
{
    if (m_symbolCount <= 0)
        return;
    m_row.ClearColumns();
    m_row.time = m_packetStart;
    const bool error = *m_errorText != 0;
    m_row.flags = error ? 0 : 15;
    if (error)
        setCell(C::Error, QLatin1String(m_errorText));
    m_sopKind = 0;
    m_dataIndex = -1;
    m_messageIndex = -1;
    m_objectCount = 0;
    m_objectCounter = 0;
    m_extended = false;
    m_chunked = m_request = m_chunkNumber = m_dataSize = m_expected = 0;
    m_extCount = 0;
    m_sequence.clear();
    {
        QMutexLocker lock(&detailLock);
        detailState.dfpCheck = 0;
    }
    const int n = m_symbolCount;
    int i = 0;
    auto nibbles = [&](int count) {
        quint32 v = 0;
        for (int k = 0; k < count; ++k)
            v |= quint32(UsbPd4b5bNibble(m_symbols[i + k].code)) << (4 * k);
        i += count;
        return v;
    };
    bool crcDone = false, rowAdded = false;
    if (n >= 4) {
        const int sym[4] = {m_symbols[0].code, m_symbols[1].code, m_symbols[2].code, m_symbols[3].code};
        m_sopKind = UsbPdMatchOrderedSet(sym);
        m_sequence = QLatin1String(UsbPdStatusText(m_sopKind));
        i = 4;
        if (m_sopKind == 5 || m_sopKind == 6) {
            // A reset is its ordered set alone: a row of its own.
            setCell(C::Sequence, m_sequence);
            addRow();
            rowAdded = true;
        } else if (i + 4 <= n) {
            decodeHeader(quint16(nibbles(4)));
            bool dataDone = true;
            if (m_extended) {
                dataDone = false;
                if (i + 4 <= n) {
                    const quint16 x = quint16(nibbles(4));
                    appendHex(m_sequence, " Ext H:", x, 4);
                    m_headerTextLength = m_sequence.size();
                    m_chunked = (x >> 15) & 1;
                    m_chunkNumber = (x >> 11) & 15;
                    m_request = (x >> 10) & 1;
                    m_dataSize = x & 0x1FF;
                    setCell(C::ExtHeader, QString::asprintf("Chunked(%d)/Number(%X)/Request(%d)/Size(%X)", m_chunked,
                                                            m_chunkNumber, m_request, m_dataSize));
                    m_expected = m_objectCount ? m_objectCount * 4 - 2 : m_dataSize;
                    m_expected = qMin(m_expected, UsbPdMaxExtBytes);
                    if (m_expected == 0) {
                        dataDone = true;
                    } else {
                        while (i + 2 <= n && m_extCount < m_expected) {
                            const quint8 b = quint8(nibbles(2));
                            appendHex(m_sequence, m_extCount ? " " : " D:", b, 2);
                            m_extBytes[m_extCount++] = b;
                        }
                        if (m_extCount == m_expected) {
                            dataDone = true;
                            const int flags = 1 | (m_chunked << 1) | (m_request << 2) | ((m_eprChunk & 3) << 3) |
                                              ((m_capsObjectCount & 7) << 5);
                            QByteArray blob;
                            blob.append(char(0x03));
                            blob.append(char(flags));
                            blob.append(char(m_extCount >> 8));
                            blob.append(char(m_extCount & 0xFF));
                            blob.append(char(m_messageIndex | 0x80));
                            blob.append(MakeRawBytesBlob(m_extBytes, m_extCount));
                            setCell(C::DataObjects, blob);
                            if (m_messageIndex == 97 || m_messageIndex == 98) {
                                if (m_eprChunk == 2)
                                    m_eprChunk = 0;
                                ++m_eprChunk;
                            }
                            if (cUSB_PDStat *st = stat())
                                st->CountData(m_messageIndex, true, m_extCount, qint32(RowCount()));
                        }
                    }
                }
                if (m_expected == 0) {
                    clearCells(C::ExtHeader, C::DataObjects);
                    setCell(C::Information, QVariant());
                }
            } else if (m_objectCount > 0) {
                dataDone = false;
                while (i + 8 <= n && m_objectCounter < m_objectCount) {
                    const quint32 v = nibbles(8);
                    const qint32 row = qint32(RowCount());
                    if (m_objectCounter == 0) {
                        appendHex(m_sequence, " D[0]:", v, 8);
                        if (cUSB_PDStat *st = stat())
                            st->CountData(m_messageIndex, true, 4, row);
                    } else {
                        const char prefix[] = {' ', 'D', '[', char('0' + (m_objectCounter & 7)), ']', ':', 0};
                        m_sequence.fill(QLatin1Char(' '), m_headerTextLength);
                        appendHex(m_sequence, prefix, v, 8);
                        m_row.flags = quint8(m_savedClass + 16);
                        if (cUSB_PDStat *st = stat())
                            st->CountData(m_messageIndex, false, 4, row);
                    }
                    ++m_objectCounter;
                    m_nextRowSymbol = i;
                    dispatchObject(v, m_objectCounter - 1);
                }
                dataDone = m_objectCounter == m_objectCount;
            } else {
                clearCells(C::ExtHeader, C::DataObjects);
                setCell(C::Information, QVariant());
            }
            if (dataDone && i + 8 <= n) {
                appendHex(m_sequence, " CRC:", nibbles(8), 8);
                crcDone = true;
            }
        }
    }
    if (crcDone) {
        if (m_endSeen)
            m_sequence += QLatin1String(" EOP");
        setCell(C::Sequence, m_sequence);
        if (!m_rateShown) {
            const double rate = m_ctx && m_ctx->param ? double(m_ctx->param->GetBitRate()) : 0.0;
            setCell(C::Information, QString::asprintf("%.3f kbps", rate / 2000.0));
            m_rateShown = true;
        }
        addRow();
        setCell(C::ExtHeader, QVariant());
        setCell(C::Information, QVariant());
        rowAdded = true;
    }
    if (error && !rowAdded) {
        setCell(C::Sequence, QVariant());
        addRow();
    }
    if (error) {
        m_row.ClearColumns();
        m_errorText = "";
    }
}

} // namespace pa::modules::usbpd
