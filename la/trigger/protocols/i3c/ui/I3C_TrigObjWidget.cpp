#include "la/trigger/protocols/i3c/ui/I3C_TrigObjWidget.h"

#include "la/trigger/protocols/i2c/ui/I2CTrigText.h"
#include "la/trigger/protocols/common/ui/TrigFieldCheck.h"
#include "la/trigger/protocols/i3c/I3CClause.h"
#include "la/trigger/ui/ClauseWidgets.h"

#include "ui_I3C_TrigObjWidget.h"

#include <QSignalBlocker>

namespace {

const char* const kRw[] = {"---", "Read", "Write"};
const char* const kAck[] = {"---", "ACK", "NACK"};
const char* const kDataT[] = {"---", "T(0)", "T(1)"};
const char* const kCccT[] = {"--", "0 ", "1 "};
const char* const kPreamble[] = {"--", "2'b00", "2'b01", "2'b10", "2'b11"};
// The T nibble of each preamble choice (after "--"); compared bits 1100b.
const quint8 kPreambleBits[4] = {0x0, 0x8, 0x4, 0xC};
constexpr quint8 kPreambleCare = 0xC;

void fill(QComboBox* box, const char* const* items, int n)
{
    const QSignalBlocker block(box);
    box->clear();
    for (int i = 0; i < n; ++i)
        box->addItem(QString::fromLatin1(items[i]));
}

// A value text of `width` bits as value and compare mask.
void textToValue(const QString& text, int width, quint32* value, quint32* mask)
{
    char bits[65];
    I2CTrigText::ToBits(text, width, bits);
    quint32 v = 0, m = 0;
    for (int i = 0; i < width; ++i) {
        v <<= 1;
        m <<= 1;
        if (bits[i] == '1')
            v |= 1;
        if (bits[i] != 'X')
            m |= 1;
    }
    *value = v;
    *mask = m;
}

QString valueToText(quint32 value, quint32 mask, int width)
{
    char bits[65];
    for (int i = 0; i < width; ++i) {
        const quint32 bit = 1u << (width - 1 - i);
        bits[i] = !(mask & bit) ? 'X' : (value & bit) ? '1' : '0';
    }
    bits[width] = 0;
    return I2CTrigText::FromBits(bits, width);
}

// The names after "XXh " of the code entries 1..256, by code range.
struct CccRange {
    int first, last;
    const char* const* names;   // one per code, or null for `shared`
    const char* shared;
};
const char* const kBroadcast00[] = {"ENEC (Broadcast)", "DISEC (Broadcast)", "ENTAS0(Broadcast)",
                                    "ENTAS1(Broadcast)", "ENTAS2(Broadcast)", "ENTAS3(Broadcast)",
                                    "RSTDAA(Broadcast)", "ENTDAA(Broadcast)", "DEFSLVS(Broadcast)",
                                    "SETMWL(Broadcast)", "SETMRL(Broadcast)", "ENTTM(Broadcast)",
                                    "SETBUSCON(Broadcast)"};
const char* const kBroadcast12[] = {"ENDXFER(Broadcast)"};
const char* const kBroadcast20[] = {"ENTHDR0(Broadcast)", "ENTHDR1(Broadcast)", "ENTHDR2(Broadcast)",
                                    "ENTHDR3(Broadcast)", "ENTHDR4(Broadcast)", "ENTHDR5(Broadcast)",
                                    "ENTHDR6(Broadcast)", "ENTHDR7(Broadcast)", "SETXTIME(Broadcast)",
                                    "SETAASA(Broadcast)", "RSTACT(Broadcast)", "DEFGRPA(Broadcast)",
                                    "RSTGRPA(Broadcast)", "MLANE(Broadcast)"};
const char* const kDirect80[] = {"ENEC(Direct)", "DISEC(Direct)", "ENTAS0(Direct)", "ENTAS1(Direct)",
                                 "ENTAS2(Direct)", "ENTAS3(Direct)", "RSTDAA(Direct)"};
const char* const kDirect87[] = {"SETDASA(Direct Set)", "SETNEWDA(Direct Set)", "SETMWL(Direct Set)",
                                 "SETMRL(Direct Set)",  "GETMWL(Direct Get)",   "GETMRL(Direct Get)",
                                 "GETPID(Direct Get)",  "GETBCR(Direct Get)",   "GETDCR(Direct Get)",
                                 "GETSTATUS(Direct Get)", "GETACCCR(Direct Get)", "ENDXFER(Direct)",
                                 "SETBRGTGT(Direct Set)", "GETMXDS(Direct Get)", "GETCAPS(Direct Get)",
                                 "SETROUTE(Direct)",    "D2DXFER(Direct)",      "SETXTIME(Direct)",
                                 "GETXTIME(Direct)",    "RSTACT(Direct)",       "SETGRPA(Direct)",
                                 "RSTGRPA(Direct)",     "MLANE(Direct)"};
const char kReserved[] = "MIPI Reserved         ";
const CccRange kCccRanges[] = {
    {0x00, 0x0C, kBroadcast00, nullptr},
    {0x0D, 0x11, nullptr, kReserved},
    {0x12, 0x12, kBroadcast12, nullptr},
    {0x13, 0x1F, nullptr, kReserved},
    {0x20, 0x2D, kBroadcast20, nullptr},
    {0x2E, 0x48, nullptr, "MIPI Sensor WG Reserved"},
    {0x49, 0x57, nullptr, "MIPI Reserved for other WG's"},
    {0x58, 0x5B, nullptr, "MIPI Debug WG Reserved"},
    {0x5C, 0x60, nullptr, "MIPI RIO WG Reserved"},
    {0x61, 0x7F, nullptr, "Vendor Extension (Broadcast)"},
    {0x80, 0x86, kDirect80, nullptr},
    {0x87, 0x9D, kDirect87, nullptr},
    {0x9E, 0xBF, nullptr, "MIPI Sensor WG Reserved"},
    {0xC0, 0xD6, nullptr, "MIPI Reserved for other WG's"},
    {0xD7, 0xDA, nullptr, "MIPI Debug WG Reserved"},
    {0xDB, 0xDF, nullptr, "MIPI RIO WG Reserved"},
    {0xE0, 0xFE, nullptr, "Vendor Extension"},
    {0xFF, 0xFF, nullptr, "MIPI Sensor WG Reserved"},
};

} // namespace

QString I3CTrigCcc::entryText(int k)
{
    if (k == 0)
        return QStringLiteral("XXh") + QString(23, QLatin1Char(' '));
    if (k == kAllBroadcast)
        return QStringLiteral("All Broadcast CCC");
    if (k == kAllDirect)
        return QStringLiteral("All Direct CCC");
    if (k < 0 || k > kAllDirect)
        return QString();
    const int code = k - 1;
    for (const CccRange& r : kCccRanges) {
        if (code < r.first || code > r.last)
            continue;
        const char* name = r.names ? r.names[code - r.first] : r.shared;
        return QStringLiteral("%1h ").arg(QString::number(code, 16).rightJustified(2, QLatin1Char('0')).toUpper())
               + QString::fromLatin1(name);
    }
    return QString();
}

I3C_TrigObjWidget::I3C_TrigObjWidget(I3C_TrigObj* event, QWidget* parent)
    : TrigEventEditor(event, true, parent),
      ui(new Ui::I3C_TrigObjWidget),
      m_hdrChecker(new cEditValueChecker(this)),
      m_event(event)
{
    ui->setupUi(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    fill(ui->cbAddr_RW, kRw, 3);
    {
        const QSignalBlocker block(ui->cbCCC);
        ui->cbCCC->clear();
        for (int k = 0; k < I3CTrigCcc::kEntries; ++k)
            ui->cbCCC->addItem(I3CTrigCcc::entryText(k));
    }
    fill(ui->cbT, kCccT, 3);
    ui->spOffset->setRange(0, 255);
    fill(ui->cbAddr_ACK, kAck, 3);
    fillTChoices();
    addValueBox(ui->edAddr_Value, 7, tr("Address"));
    for (int k = 0; k < 4; ++k)
        addValueBox(dataEdit(k), 8, tr("Data %1").arg(k + 1));
    ui->spOffset_HDR->setRange(0, 63);
    fill(ui->cbPreamble_HDR, kPreamble, 5);
    m_hdrChecker->addEdit(ui->edData_HDR, 16);
    m_fieldCheck->addValue(ui->edData_HDR, 16, tr("HDR Data"));
    if (m_event)
        connect(m_hdrChecker, &cEditValueChecker::sig_EditValueErr, m_event, &cTrigObj::on_EditValueErr);
    on_cbCCC_currentIndexChanged(0);
    resetFields();
    hide();
}

I3C_TrigObjWidget::~I3C_TrigObjWidget() = default;

QLineEdit* I3C_TrigObjWidget::dataEdit(int k) const
{
    QLineEdit* const edits[] = {ui->edData_Value1, ui->edData_Value2, ui->edData_Value3, ui->edData_Value4};
    return k >= 0 && k < 4 ? edits[k] : nullptr;
}

QComboBox* I3C_TrigObjWidget::dataT(int k) const
{
    QComboBox* const boxes[] = {ui->cbData_ACK1, ui->cbData_ACK2, ui->cbData_ACK3, ui->cbData_ACK4};
    return k >= 0 && k < 4 ? boxes[k] : nullptr;
}

void I3C_TrigObjWidget::fillTChoices()
{
    for (int k = 0; k < 4; ++k)
        fill(dataT(k), kDataT, 3);
}

bool I3C_TrigObjWidget::entdaaDataShown() const
{
    return ui->cbCCC->currentIndex() == I3CTrigCcc::kEntdaa && m_event && m_event->number() != 0;
}

void I3C_TrigObjWidget::saveToObject()
{
    if (!m_event)
        return;
    I3C_TrigObj& e = *m_event;
    quint32 v = 0, m = 0;
    textToValue(ui->edAddr_Value->text(), 7, &v, &m);
    const int rw = ui->cbAddr_RW->currentIndex();
    e.ucAddrValue = quint8((v << 1) | (rw == 1 ? 1 : 0));
    e.ucAddrMask = quint8((m << 1) | (rw != 0 ? 1 : 0));
    const int ack = ui->cbAddr_ACK->currentIndex();
    e.ucAckBits = ack == 2 ? 1 : 0;
    e.ucAckCareBits = ack != 0 ? 1 : 0;

    const int c = ui->cbCCC->currentIndex();
    if (c < 1) {
        e.ucFrameKind = 1;
        e.ucCccValue = e.ucCccMask = 0;
        e.usCccIndex = 0;
    } else {
        e.ucFrameKind = 2;
        e.usCccIndex = quint16(c - 1);
        if (c == I3CTrigCcc::kAllBroadcast) {
            e.ucCccValue = 0x00;
            e.ucCccMask = 0x80;
        } else if (c == I3CTrigCcc::kAllDirect) {
            e.ucCccValue = 0x80;
            e.ucCccMask = 0x80;
        } else {
            e.ucCccValue = quint8(c - 1);
            e.ucCccMask = 0xFF;
        }
    }
    const int t = ui->cbT->currentIndex();
    if (t > 0) {
        e.ucAckBits |= quint8((t - 1) * 2);
        e.ucAckCareBits |= 2;
    }
    e.ucTBits = e.ucTCareBits = 0;
    e.ucDataTBits = e.ucDataTCareBits = 0;

    if (c >= I3CTrigCcc::kEnthdr0 && c <= I3CTrigCcc::kEnthdr0 + 2) {
        textToValue(ui->edData_HDR->text(), 16, &v, &m);
        const quint8 values[4] = {quint8(v >> 8), quint8(v), 0, 0};
        const quint8 masks[4] = {quint8(m >> 8), quint8(m), 0, 0};
        std::copy(values, values + 4, e.aucDataValue);
        std::copy(masks, masks + 4, e.aucDataMask);
        const int p = ui->cbPreamble_HDR->currentIndex();
        if (c == I3CTrigCcc::kEnthdr0 && p > 0) {
            e.ucTBits |= kPreambleBits[p - 1];
            e.ucTCareBits = kPreambleCare;
        }
        e.fFixedOffset = ui->raFixOfs_HDR->isChecked();
        e.ucOffset = e.fFixedOffset ? quint8(2 * ui->spOffset_HDR->value()) : 0;
    } else {
        if (c == I3CTrigCcc::kEntdaa && e.number() != 0) {
            packEntdaaData();
        } else {
            for (int j = 0; j < 4; ++j) {
                textToValue(dataEdit(j)->text(), 8, &v, &m);
                e.aucDataValue[j] = quint8(v);
                e.aucDataMask[j] = quint8(m);
                const int d = dataT(j)->currentIndex();
                e.ucDataTBits |= quint8((d == 2 ? 1 : 0) << (3 - j));
                e.ucDataTCareBits |= quint8((d != 0 ? 1 : 0) << (3 - j));
            }
            e.ucTBits = e.ucDataTBits;
            e.ucTCareBits = e.ucDataTCareBits;
        }
        e.fFixedOffset = ui->raFixOfs->isChecked();
        e.ucOffset = e.fFixedOffset ? quint8(ui->spOffset->value()) : 0;
    }
    e.fEntdaaData = c == I3CTrigCcc::kEntdaa && e.number() != 0 ? 1 : 0;
}

void I3C_TrigObjWidget::packEntdaaData()
{
    if (!m_event)
        return;
    I3C_TrigObj& e = *m_event;
    quint32 V = 0, M = 0;
    for (int j = 0; j < 4; ++j) {
        quint32 v = 0, m = 0;
        textToValue(dataEdit(j)->text(), 8, &v, &m);
        V = (V << 8) | v;
        M = (M << 8) | m;
    }
    // Four units of eight data bits and a T position, as the instrument sees
    // the answer: the stream's bits 23, 14 and 5 fall on T positions.
    auto units = [](quint32 x, quint8 out[4], quint8* t) {
        out[0] = quint8(x >> 24);
        out[1] = quint8((x >> 15) & 0xFF);
        out[2] = quint8((x >> 6) & 0xFF);
        out[3] = quint8((x & 0x1F) << 3);
        *t = quint8(((x >> 23) & 1) << 3 | ((x >> 14) & 1) << 2 | ((x >> 5) & 1) << 1);
    };
    units(V, e.aucDataValue, &e.ucTBits);
    units(M, e.aucDataMask, &e.ucTCareBits);
    e.ucDataTBits = e.ucDataTCareBits = 0;
    e.fFixedOffset = ui->raFixOfs->isChecked();
    e.ucOffset = quint8(ui->spOffset->value());
}

void I3C_TrigObjWidget::showEntdaaData()
{
    if (!m_event)
        return;
    const I3C_TrigObj& e = *m_event;
    auto stream = [](const quint8 d[4], quint8 t) {
        return quint32(d[0]) << 24 | quint32((t >> 3) & 1) << 23 | quint32(d[1]) << 15 | quint32((t >> 2) & 1) << 14
               | quint32(d[2]) << 6 | quint32((t >> 1) & 1) << 5 | quint32(d[3] >> 3);
    };
    const quint32 V = stream(e.aucDataValue, e.ucTBits);
    const quint32 M = stream(e.aucDataMask, e.ucTCareBits);
    for (int j = 0; j < 4; ++j)
        dataEdit(j)->setText(valueToText((V >> (24 - 8 * j)) & 0xFF, (M >> (24 - 8 * j)) & 0xFF, 8));
}

void I3C_TrigObjWidget::loadFromObject()
{
    if (!m_event)
        return;
    const I3C_TrigObj& e = *m_event;
    m_loading = true;
    ui->cbAddr_RW->setCurrentIndex(!(e.ucAddrMask & 1) ? 0 : (e.ucAddrValue & 1) ? 1 : 2);
    ui->edAddr_Value->setText(valueToText(e.ucAddrValue >> 1, e.ucAddrMask >> 1, 7));
    ui->cbAddr_ACK->setCurrentIndex(!(e.ucAckCareBits & 1) ? 0 : (e.ucAckBits & 1) ? 2 : 1);
    int c = 0;
    if (e.ucCccMask == 0x80) {
        // A whole class of codes reopens on its own entry.
        const bool direct = e.usCccIndex == 257 || (e.usCccIndex != 256 && (e.ucCccValue & 0x80));
        c = direct ? I3CTrigCcc::kAllDirect : I3CTrigCcc::kAllBroadcast;
    } else if (e.ucCccMask || e.ucSpare6) {
        c = e.ucCccValue + 1;
    }
    if (ui->cbCCC->currentIndex() != c)
        ui->cbCCC->setCurrentIndex(c);
    ui->cbT->setCurrentIndex(!(e.ucAckCareBits & 2) ? 0 : (e.ucAckBits & 2) ? 2 : 1);
    const bool hdr = c >= I3CTrigCcc::kEnthdr0 && c <= I3CTrigCcc::kEnthdr0 + 2;
    if (hdr) {
        ui->edData_HDR->setText(valueToText(quint32(e.aucDataValue[0]) << 8 | e.aucDataValue[1],
                                            quint32(e.aucDataMask[0]) << 8 | e.aucDataMask[1], 16));
        int p = 0;
        if (e.ucTCareBits) {
            for (int i = 0; i < 4; ++i)
                if (kPreambleBits[i] == (e.ucTBits & kPreambleCare))
                    p = i + 1;
        }
        ui->cbPreamble_HDR->setCurrentIndex(p);
    } else if (e.fEntdaaData) {
        showEntdaaData();
    } else {
        for (int j = 0; j < 4; ++j) {
            dataEdit(j)->setText(valueToText(e.aucDataValue[j], e.aucDataMask[j], 8));
            const quint8 bit = quint8(1u << (3 - j));
            dataT(j)->setCurrentIndex(!(e.ucDataTCareBits & bit) ? 0 : (e.ucDataTBits & bit) ? 2 : 1);
        }
    }
    (e.fFixedOffset ? ui->raFixOfs : ui->raAnyPos)->setChecked(true);
    (e.fFixedOffset ? ui->raFixOfs_HDR : ui->raAnyPos_HDR)->setChecked(true);
    {
        const QSignalBlocker block(ui->spOffset);
        ui->spOffset->setValue(e.ucOffset);
    }
    ui->spOffset_HDR->setValue(e.ucOffset / 2);
    m_loading = false;
    updateOffsetControls();
}

void I3C_TrigObjWidget::resetFields()
{
    ui->edAddr_Value->setText(QStringLiteral("XXh"));
    ui->cbAddr_RW->setCurrentIndex(0);
    ui->cbAddr_ACK->setCurrentIndex(0);
    ui->cbCCC->setCurrentIndex(0);
    ui->cbT->setCurrentIndex(0);
    ui->raAnyPos->setChecked(true);
    ui->raFixOfs->setChecked(false);
    ui->spOffset->setValue(0);
    ui->edData_HDR->setText(QStringLiteral("XXXXh"));
    ui->cbPreamble_HDR->setCurrentIndex(0);
    ui->raAnyPos_HDR->setChecked(true);
    ui->raFixOfs_HDR->setChecked(false);
    ui->spOffset_HDR->setValue(0);
    updateOffsetControls();
    for (int j = 0; j < 4; ++j) {
        if (m_event) {
            m_event->aucDataValue[j] = 0;
            m_event->aucDataMask[j] = 0;
        }
        dataEdit(j)->setText(QStringLiteral("XXh"));
        dataT(j)->setCurrentIndex(0);
    }
    if (m_event)
        m_event->ucTBits = m_event->ucTCareBits = 0;
}

void I3C_TrigObjWidget::updateOffsetControls()
{
    if (ui->gbData->isHidden()) {
        const bool fixed = !ui->raAnyPos_HDR->isChecked();
        ui->spOffset_HDR->setEnabled(fixed);
        ui->lbOffset_HDR->setEnabled(fixed);
    } else {
        const bool fixed = !ui->raAnyPos->isChecked();
        ui->spOffset->setEnabled(fixed);
        ui->lbOffset->setEnabled(fixed);
    }
    setEntdaaMode(entdaaDataShown());
}

void I3C_TrigObjWidget::setEntdaaMode(bool on)
{
    for (int j = 0; j < 4; ++j) {
        if (on)
            dataT(j)->setCurrentIndex(0);
        dataT(j)->setVisible(!on);
    }
    ui->gbData->setTitle(on ? tr("Data (ENTDAA)") : tr("Data"));
    // Entering the mode shows the event's answer; the texts typed since stay
    // when only the offset controls change.
    if (on && !m_entdaaMode)
        showEntdaaData();
    m_entdaaMode = on;
}

void I3C_TrigObjWidget::on_raAnyPos_clicked() { updateOffsetControls(); }
void I3C_TrigObjWidget::on_raFixOfs_clicked() { updateOffsetControls(); }
void I3C_TrigObjWidget::on_raAnyPos_HDR_clicked() { updateOffsetControls(); }
void I3C_TrigObjWidget::on_raFixOfs_HDR_clicked() { updateOffsetControls(); }

void I3C_TrigObjWidget::on_spOffset_valueChanged(int) { setEntdaaMode(entdaaDataShown()); }

void I3C_TrigObjWidget::on_cbCCC_currentIndexChanged(int c)
{
    for (int j = 0; j < 4; ++j) {
        dataEdit(j)->setText(QStringLiteral("XXh"));
        dataT(j)->setCurrentIndex(0);
        dataT(j)->setEnabled(true);
    }
    const bool number0 = !m_event || m_event->number() == 0;
    if (c >= I3CTrigCcc::kEnthdr0 && c <= I3CTrigCcc::kEnthdr0 + 2) {
        ui->gbData->hide();
        ui->gbHDRData->show();
        updateOffsetControls();
        ui->lbPreamble_HDR->setEnabled(c == I3CTrigCcc::kEnthdr0);
        ui->cbPreamble_HDR->setEnabled(c == I3CTrigCcc::kEnthdr0);
    } else if (c >= I3CTrigCcc::kEnthdr0 + 3 && c <= I3CTrigCcc::kEnthdr0 + 7) {
        ui->gbData->show();
        ui->gbData->setEnabled(false);
        ui->gbHDRData->hide();
    } else {
        ui->gbData->setEnabled(true);
        ui->gbData->show();
        ui->gbHDRData->hide();
        if (c == I3CTrigCcc::kRstdaa || (c == I3CTrigCcc::kEntdaa && number0))
            ui->gbData->setEnabled(false);
    }
    if (!m_loading) {
        if (c <= 0) {
            ui->edAddr_Value->setText(QStringLiteral("XXh"));
            ui->cbAddr_RW->setCurrentIndex(0);
        } else {
            ui->edAddr_Value->setText(QStringLiteral("7Eh"));
            ui->cbAddr_RW->setCurrentIndex(2);
        }
        if (m_event && (c == I3CTrigCcc::kRstdaa || c == I3CTrigCcc::kEntdaa)) {
            for (int j = 0; j < 4; ++j)
                m_event->aucDataValue[j] = m_event->aucDataMask[j] = 0;
            m_event->ucTBits = m_event->ucTCareBits = 0;
        }
    }
    fillTChoices();
    setEntdaaMode(c == I3CTrigCcc::kEntdaa && !number0);
}
