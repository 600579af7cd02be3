#include "pa/modules/uart/UARTModule.h"

#include "pa/modules/common/ModuleKit.h"
#include "pa/modules/common/SerialBusParam.h"

#include <cstring>

namespace pa::modules::uart {

namespace F = UARTParamField;

namespace {

#define UART_COL(kind, fmt, title, width, mark) PAColumnDesc{kind, fmt, title, width, mark, {0, 0, 0}}
const PAColumnDesc kCols[] = {
    UART_COL(1, 2, "Timestamp (h:m:s.ms.us.ns dur)", 280, 0), UART_COL(10, 9, "Status", 65, 0),
    UART_COL(2, 1, "Data(h)", 250, 1),        UART_COL(2, 1, "ASCII", 200, 0),
    UART_COL(2, 1, "Parity Error", 200, 0),   UART_COL(2, 1, "Stop Bit Error", 200, 0),
    UART_COL(2, 1, "Information", 200, 0),    PAColumnDesc{0, 0, "", 0, 0, {0, 0, 0}}};
#undef UART_COL

} // namespace

const QString &UartAsciiText(quint32 value)
{
    static const struct Table {
        Table()
        {
            for (int v = 0; v < 256; ++v) {
                if (v == 39)
                    texts[v] = QStringLiteral("''");
                else if (v == 42)
                    texts[v] = QStringLiteral("* ");
                else if (v >= 32 && v <= 126)
                    texts[v] = QString(QLatin1Char(char(v)));
                else
                    texts[v] = QStringLiteral(".");
            }
        }
        QString texts[256];
    } table;
    return table.texts[value & 0xFF];
}

// ---- settings ---------------------------------------------------------------------------

cUARTParam::cUARTParam()
{
    SetDefaults();
}

void cUARTParam::SetDefaults()
{
    ResetBlob();
    common::SetCaptureDefaults(m_data, 0, 1600, 15);
    SetField(F::Interface, 5);
    SetField(F::Baud, 9600);
    SetField(F::DataBits, 4);
    SetField(F::TxChannel, 0);
    SetField(F::RxChannel, 1);
    m_data[F::IdleWrap] = 1;
    SetBitRate(9600);
    SetSampleRate(10 * 9600);
}

void cUARTParam::Validate()
{
    BoundField(F::Interface, 0, 7, 5);
    BoundField(F::Baud, 0, 100000000, 9600);
    BoundField(F::DataBits, 0, 12, 4);
    BoundField(F::Parity, 0, 4, 0);
    BoundField(F::StopBits, 0, 7, 0);
    BoundField(F::Polarity, 0, 1, 0);
    BoundField(F::TxChannel, 0, 15, 0);
    BoundField(F::RxChannel, 0, 15, 1);
    for (int off : {int(F::IdleWrap), int(F::PatternOn), int(F::TwoBytePattern)})
        m_data[off] = m_data[off] ? 1 : 0;
    if (Field(F::Stamp) == UARTWrapStamp)
        BoundField(F::WrapLength, 1, UARTMaxWrapLength, 8);
}

void cUARTParam::EnsureWrapStamp()
{
    if (Field(F::Stamp) == UARTWrapStamp)
        return;
    SetField(F::Stamp, UARTWrapStamp);
    SetField(F::WrapLength, 8);
    m_data[F::IdleWrap] = 0;
    m_data[F::PatternOn] = 0;
    m_data[F::TwoBytePattern] = 0;
    SetField(F::Pattern1, 0);
    SetField(F::Pattern2, 0);
}

bool cUARTParam::LoadParam(const void *stored, int available)
{
    if (!stored) {
        SetDefaults();
        return true;
    }
    const qint32 baud = Field(F::Baud);
    SetBitRate(quint32(qMax(baud, 0)));
    SetSampleRate(10ull * quint64(qMax(baud, 0)));
    return cModuleParam::LoadParam(stored, available);
}

bool cUARTParam::WriteDeviceOption(void *buffer, int capacity)
{
    if (!buffer || capacity < 2)
        return false;
    return WritePortOption(buffer, m_data[PAParam::PortFlag] ? 1 : 0);
}

qint32 cUARTParam::BuildDecodeSettings(PAModuleCtx *, void *buffer, int capacity, char **names, char *display)
{
    Validate();
    quint8 records[2 * PADecodeSettingSize];
    std::memset(records, 0, sizeof(records));
    const bool port = m_data[PAParam::PortFlag] != 0;
    const quint16 tx = quint16(port ? 4 : Field(F::TxChannel));
    const quint16 rx = quint16(port ? 5 : Field(F::RxChannel));
    for (int r = 0; r < 2; ++r) {
        quint8 *rec = records + r * PADecodeSettingSize;
        rec[0] = 1;
        PASetLE<quint32>(rec, 1, (quint32(Field(F::Polarity)) << 30) | quint32(Field(F::Baud)));
        PASetLE<quint32>(rec, 5, 0x80000000u | (quint32(Field(F::DataBits)) << 19) | (quint32(Field(F::Parity)) << 16) |
                                     (quint32(Field(F::StopBits)) << 5));
        PASetLE<quint32>(rec, 9, r == 0 ? 0x29000A0Au : 0x39000A0Au);
        rec[129] = 1;
        PASetLE<quint16>(rec, 130, r == 0 ? 33 : 49);
        if (r == 0) {
            PASetLE<quint16>(rec, 134, tx);
            PASetLE<quint16>(rec, 390, 1);
        } else {
            PASetLE<quint16>(rec, 134, rx);
            PASetLE<quint16>(rec, 136, tx);
            PASetLE<quint16>(rec, 390, 2);
        }
    }
    common::NameTxRxDecoders(names, display, "UART(RS232)", true);
    return common::CopyTxRxRecords(buffer, capacity, records);
}

const quint8 *cUARTParam::BuildFwBlock()
{
    Validate();
    std::memset(m_fw, 0, sizeof(m_fw));
    const bool port = m_data[PAParam::PortFlag] != 0;
    AddChannelMask(port ? 14 : Field(F::TxChannel), reinterpret_cast<quint16 *>(m_fw));
    AddChannelMask(port ? 15 : Field(F::RxChannel), nullptr);
    m_fw[110] = quint8(Field(F::Polarity) << 7);
    const quint32 spb = quint32(SamplesPerBit()) & 0xFFFFFFu;
    common::WriteSerialFrameBytes(m_fw, spb, spb / 2, Field(F::DataBits), Field(F::Parity), Field(F::StopBits));
    m_fw[129] = quint8(1u << Field(F::Interface));
    return m_fw;
}

// ---- filter -------------------------------------------------------------------------------

bool cUARTFilter::ReadFields(const PARowStore &store, qint64 r, PARowFields &out, QByteArray &) const
{
    qint64 line = 0;
    if (!UARTRowLine(*store.At(quint64(r)), line))
        return false;
    out.Set(FieldLine, line);
    return true;
}

void cUARTFilter::Compile(PAFieldFilter &out) const
{
    const qint32 hidden = PAGetLE<qint32>(m_data, UARTFilterField::HiddenLine);
    if (hidden == 1 || hidden == 2)
        out.Add(PAFieldCondition::Equals(FieldLine, hidden - 1));
}

// ---- registry entry ------------------------------------------------------------------------

const PAColumnDesc *UARTTraits::Columns() { return kCols; }

PA_MODULE_REGISTRATION(UARTTraits)

} // namespace pa::modules::uart
