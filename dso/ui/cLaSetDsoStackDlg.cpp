#include "dso/ui/cLaSetDsoStackDlg.h"

#include "ui_cLaSetDsoStackDlg.h"

#include "core/settings/EnvSetting.h"
#include "dso/DsoCommandLog.h"
#include "dso/DsoFlow.h"
#include "dso/DsoSessionRunner.h"
#include "dso/legacy/DedicatedDso.h"
#include "dso/ui/DsoStackRouteDlg.h"
#include "dso/ui/cStackConnectReportDlg.h"
#include "widgets/kVMessageBox.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QRegularExpression>

using namespace DsoStackV2;

namespace {

struct BrandOption {
    bool connectionGroup;
    int defaultConnection;   // 0 USB, 1 TCP/IP
};
const BrandOption kBrandOptions[9] = {{false, 0}, {false, 0}, {true, 0}, {false, 0}, {true, 0},
                                      {true, 0},  {true, 0},  {true, 1}, {true, 0}};
const char *const kBrandNames[9] = {"Emulation", "Tavik", "Agilent", "GwInstek", "HAMEG", "Keysight", "LeCroy", "Rohde & Schwarz", "Tektronix"};

QString onlyGeneric()
{
    return QCoreApplication::translate("cLaSetDsoStackDlg", "Only the generic DSO Stack reads this. Switch with Advanced Settings to use it.");
}

// The simulator's name of a brand (its --brand option).
const char *const kSimBrandNames[9] = {"", "tavik", "agilent", "gwinstek", "hameg", "keysight", "lecroy", "rs", "tektronix"};

} // namespace

cLaSetDsoStackDlg::cLaSetDsoStackDlg(const StackDsoSettings &settings, QWidget *parent)
    : QDialog(parent), ui(new Ui::cLaSetDsoStackDlg), m_settings(settings)
{
    ui->setupUi(this);
    setStyleSheet(QStringLiteral("QDialog#cLaSetDsoStackDlg * { font-family: Arial; }"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    {
        const QSignalBlocker block(ui->cbDSOBrand);
        for (int i = 0; i < 9; ++i)
            ui->cbDSOBrand->addItem(QString::fromLatin1(kBrandNames[i]), i);
    }
    if (!m_settings.enabled) {
        m_settings.brandId = 0;
        m_settings.connectionKind = 255;
        m_settings.reserved = 65000;
        m_settings.model.clear();
        m_settings.ip[0] = 192;
        m_settings.ip[1] = 168;
        m_settings.ip[2] = 1;
        m_settings.ip[3] = 3;
    }
    QLineEdit *fields[4] = {ui->ed1stIP, ui->ed2ndIP, ui->ed3rdIP, ui->ed4thIP};
    for (int i = 0; i < 4; ++i)
        connect(fields[i], &QLineEdit::textEdited, this, [this, i](const QString &t) { editOctet(i, t); });
    if (m_settings.enabled && m_settings.connected)
        m_connectedBrand = m_settings.brandId;
    applyBrand(m_settings.brandId, m_settings.enabled);
    m_routeSwitched = false;
}

cLaSetDsoStackDlg::~cLaSetDsoStackDlg()
{
    delete ui;
}

StackDsoSettings cLaSetDsoStackDlg::choice() const
{
    StackDsoSettings c = m_settings;
    c.brandId = selectedBrand();
    c.connectionKind = ui->rdEthernet->isChecked() ? 1 : 0;
    for (int i = 0; i < 4; ++i)
        c.ip[i] = octet(i);
    return c;
}

void cLaSetDsoStackDlg::resumeChoice(const StackDsoSettings &choice)
{
    for (int i = 0; i < 4; ++i)
        m_settings.ip[i] = choice.ip[i];
    applyBrand(choice.brandId, true);
    const bool tcp = choice.connectionKind == 1;
    if (ui->gpConnectionType->isEnabled() && tcp != ui->rdEthernet->isChecked()) {
        ui->rdEthernet->setChecked(tcp);
        ui->rdUSB->setChecked(!tcp);
        applyBrand(choice.brandId, false);
    }
}

int cLaSetDsoStackDlg::selectedBrand() const
{
    const QVariant d = ui->cbDSOBrand->currentData();
    return d.isValid() ? d.toInt() : ui->cbDSOBrand->currentIndex();
}

int cLaSetDsoStackDlg::octet(int field) const
{
    const QLineEdit *fields[4] = {ui->ed1stIP, ui->ed2ndIP, ui->ed3rdIP, ui->ed4thIP};
    return fields[field]->text().toInt() & 0xFF;
}

void cLaSetDsoStackDlg::applyBrand(int brand, bool fromBrandChange)
{
    {
        const QSignalBlocker block(ui->cbDSOBrand);
        const int row = ui->cbDSOBrand->findData(brand);
        ui->cbDSOBrand->setCurrentIndex(row >= 0 ? row : brand);
    }
    updateChannelSpin(brand);
    updateSampleFormat(brand);
    const BrandOption opt = (brand >= 0 && brand < 9) ? kBrandOptions[brand] : BrandOption{false, 0};
    ui->gpConnectionType->setEnabled(opt.connectionGroup);
    ui->bnDsoConnect->setEnabled(brand != 0);
    QLineEdit *fields[4] = {ui->ed1stIP, ui->ed2ndIP, ui->ed3rdIP, ui->ed4thIP};
    bool tcp = false;
    if (fromBrandChange) {
        tcp = opt.defaultConnection == 1;
        ui->lbDSOModel->setText(m_settings.model);
        for (int i = 0; i < 4; ++i)
            fields[i]->setText(QString::number(m_settings.ip[i]));
    } else {
        tcp = !ui->rdUSB->isChecked();
    }
    ui->rdEthernet->setChecked(tcp);
    ui->rdUSB->setChecked(!tcp);
    for (QLineEdit *f : fields)
        f->setEnabled(tcp);
    if (brand == 0) {
        for (int i = 0; i < 4; ++i) {
            fields[i]->setEnabled(false);
            fields[i]->setText(QString::number(m_settings.ip[i]));
        }
    }
    updateStackHint(brand);
}

void cLaSetDsoStackDlg::updateChannelSpin(int brand)
{
    const bool generic = useV2();
    ui->sbDSOChannels->setEnabled(generic);
    ui->lbDSOChannelsCaption->setEnabled(generic);
    {
        const QSignalBlocker block(ui->sbDSOChannels);
        ui->sbDSOChannels->setValue(generic ? storedChannelCount(brand) : 0);
    }
    if (!generic)
        ui->sbDSOChannels->setToolTip(onlyGeneric());
    ui->sbDSOChannels->setSuffix(QString());
    ui->sbDSOChannels->setSpecialValueText(tr("Auto"));
}

void cLaSetDsoStackDlg::updateSampleFormat(int brand)
{
    const bool generic = useV2();
    const int format = generic ? int(storedSampleFormat(brand)) : 0;
    ui->ckSampleFormatManual->setEnabled(generic);
    {
        const QSignalBlocker block(ui->ckSampleFormatManual);
        ui->ckSampleFormatManual->setChecked(format != 0);
    }
    ui->cbSampleFormat->setCurrentIndex(format == 2 ? 1 : 0);
    ui->cbSampleFormat->setEnabled(generic && format != 0);
    if (!generic)
        ui->ckSampleFormatManual->setToolTip(onlyGeneric());
}

void cLaSetDsoStackDlg::showProbedChannels(int n)
{
    if (n > 0) {
        ui->sbDSOChannels->setSuffix(tr("  (probed %1)").arg(n));
        ui->sbDSOChannels->setSpecialValueText(tr("Auto  (probed %1)").arg(n));
    } else {
        ui->sbDSOChannels->setSuffix(QString());
        ui->sbDSOChannels->setSpecialValueText(tr("Auto"));
    }
}

void cLaSetDsoStackDlg::editOctet(int field, const QString &text)
{
    static const QRegularExpression digitsOnly(QStringLiteral("^[0-9]*$"));
    if (digitsOnly.match(text).hasMatch())
        return;
    QLineEdit *fields[4] = {ui->ed1stIP, ui->ed2ndIP, ui->ed3rdIP, ui->ed4thIP};
    QString t = text;
    if (t.endsWith(QLatin1Char('.')) && field < 3) {
        t.chop(1);
        fields[field + 1]->setFocus();
        fields[field + 1]->selectAll();
    }
    QString digits;
    for (QChar c : t) {
        if (c.isDigit())
            digits += c;
    }
    fields[field]->setText(digits);
}

void cLaSetDsoStackDlg::on_cbDSOBrand_currentIndexChanged(int index)
{
    const QVariant d = ui->cbDSOBrand->itemData(index);
    applyBrand(d.isValid() ? d.toInt() : index, true);
}

void cLaSetDsoStackDlg::on_rdUSB_clicked()
{
    applyBrand(selectedBrand(), false);
}

void cLaSetDsoStackDlg::on_rdEthernet_clicked()
{
    applyBrand(selectedBrand(), false);
}

void cLaSetDsoStackDlg::on_ckSampleFormatManual_toggled(bool fChecked)
{
    ui->cbSampleFormat->setEnabled(fChecked && useV2());
}

DsoConnectParams cLaSetDsoStackDlg::connectParams(int brand) const
{
    DsoConnectParams p;
    p.brandId = brand;
    p.legacySetting = m_settings.reserved;
    for (int i = 0; i < 4; ++i)
        p.resource.ip[i] = octet(i);
    p.resource.kind = dsoBrandConnectionKind(brand, ui->rdEthernet->isChecked() ? TcpipInstr : Usb);
    return p;
}

DsoSessionSnapshot cLaSetDsoStackDlg::runConnect(const DsoConnectParams &p, bool keepStanding)
{
    DsoSessionRunner runner;
    QEventLoop loop;
    bool done = false;
    connect(&runner, &DsoSessionRunner::requestFinished, &loop, [&](int kind, bool) {
        if (kind == DsoSessionRunner::Connect) {
            done = true;
            loop.quit();
        }
    }, Qt::QueuedConnection);
    setEnabled(false);
    runner.connectDevice(p);
    if (!done)
        loop.exec();
    setEnabled(true);
    const DsoSessionSnapshot s = runner.snapshot();
    if (keepStanding)
        runner.releaseDevice();
    else
        runner.disconnectDevice();
    runner.waitIdle(10000);
    return s;
}

bool cLaSetDsoStackDlg::connectDso()
{
    const int brand = selectedBrand();
    if (brand == 0)
        return false;
    // The brand's driver is made, opened and identified on the worker; a
    // standing connection to the same brand and address that still
    // identifies itself is kept rather than opened again.
    const DsoSessionSnapshot s = runConnect(connectParams(brand), true);
    if (s.lastOk && s.channelCount > 0) {
        ui->lbDSOModel->setText(s.identity);
        m_settings.connected = true;
        m_settings.channels = s.channelCount;
        showProbedChannels(s.channelCount);
        m_connectedBrand = brand;
        updateStackHint(brand);
        return true;
    }
    if (!s.connectRecords.isEmpty()) {
        const QVector<StackConnectRecord> records = s.connectRecords.toVector();
        cStackConnectReportDlg report(records.constData(), records.size(), this);
        report.setWindowTitle(tr("DSO Stack Connection Information"));
        report.exec();
    }
    QString message;
    if (brand == BrandGwInstek || s.connectErrorCode == StackErrorNoInstrument)
        message = tr("Can't find the DSO!!");
    else if (s.connectErrorCode == StackErrorNoLibrary)
        message = tr("Can't find the VISA!!");
    else
        message = s.errorText.isEmpty() ? tr("Can't find the DSO!!") : s.errorText;
    KvBoxResponder::ask(nullptr, QMessageBox::Warning, tr("Stack"), withSimulatorHint(message, brand, s.connectErrorCode != StackErrorNoLibrary));
    ui->lbDSOModel->clear();
    showProbedChannels(0);
    m_connectedBrand = -1;
    updateStackHint(brand);
    return false;
}

void cLaSetDsoStackDlg::updateStackHint(int brand)
{
    QString hint;
    if (brand == 0)
        hint = tr("Emulation: no oscilloscope takes part, so captures show the logic rows only. "
                  "Choose a brand and Connect to stack an oscilloscope.");
    else if (brand != m_connectedBrand)
        hint = tr("Not connected: press Connect to reach the oscilloscope. Its channels appear as analog rows "
                  "beside the logic rows only once it answered.");
    ui->lbStackHint->setText(hint);
    ui->lbStackHint->setVisible(!hint.isEmpty());
}

QString cLaSetDsoStackDlg::withSimulatorHint(const QString &message, int brand, bool notFound) const
{
    if (!notFound || brand < 1 || brand > 8)
        return message;
    return message + QStringLiteral("\n\n")
           + tr("No oscilloscope at hand? Start a simulated one in a terminal:\n"
                "pellucast-dsosim --brand %1 --setup /tmp/dsosim\n"
                "then start the program where /tmp/dsosim/env.sh was sourced (README: \"Stacking a simulated oscilloscope\").")
                 .arg(QLatin1String(kSimBrandNames[brand]));
}

bool cLaSetDsoStackDlg::probeGenericStack()
{
    const int brand = selectedBrand();
    if (brand == 0)
        return false;
    // A dedicated driver left standing goes: the generic stack opens the
    // instrument itself.
    withdrawStandingDso();
    const DsoSessionSnapshot s = runConnect(connectParams(brand), false);
    const bool ok = s.lastOk;
    if (ok) {
        showProbedChannels(s.probedChannelCount > 0 ? s.probedChannelCount : s.channelCount);
        ui->lbDSOModel->setText(s.identity);
        if (s.channelCount > 0) {
            m_settings.connected = true;
            m_settings.channels = s.channelCount;
            m_settings.model = s.identity;
            m_connectedBrand = brand;
            updateStackHint(brand);
            return true;
        }
        KvBoxResponder::ask(nullptr, QMessageBox::Warning, tr("Stack"),
                            tr("%1 answered but reports no channels.\nSet the channel count by hand in the VISA Flow Editor if the scope will not report it.")
                                .arg(s.identity.isEmpty() ? tr("The DSO") : s.identity));
        return false;
    }
    // A missing VISA runtime (error 2 of the transport) is no instrument
    // that did not answer.
    KvBoxResponder::ask(nullptr, QMessageBox::Warning, tr("Stack"),
                        withSimulatorHint(s.errorText.isEmpty() ? tr("Can't find the DSO!!") : s.errorText, brand, s.connectErrorCode != 2));
    ui->lbDSOModel->clear();
    showProbedChannels(0);
    m_connectedBrand = -1;
    updateStackHint(brand);
    return false;
}

void cLaSetDsoStackDlg::on_bnDsoConnect_clicked()
{
    bool ok = false;
    if (useV2())
        ok = probeGenericStack();
    else
        ok = connectDso();
    if (ok) {
        QFile f(QDir(EnvSetting::workingDirectory()).filePath(QStringLiteral("Stack_IP.kvr")));
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            f.write(QStringLiteral("%1.%2.%3.%4").arg(ui->ed1stIP->text(), ui->ed2ndIP->text(), ui->ed3rdIP->text(), ui->ed4thIP->text()).toLatin1());
    }
}

void cLaSetDsoStackDlg::on_okButton_clicked()
{
    const int brand = selectedBrand();
    if (brand == 0) {
        m_settings.enabled = false;
        m_settings.connected = false;
        m_settings.brandId = 0;
        withdrawStandingDso();
    }
    if (m_settings.connected) {
        m_settings.enabled = true;
        m_settings.model = ui->lbDSOModel->text();
        m_settings.connectionKind = ui->rdUSB->isChecked() ? 0 : 1;
        m_settings.brandId = brand;
        for (int i = 0; i < 4; ++i)
            m_settings.ip[i] = octet(i);
    }
    if (useV2()) {
        QString error;
        if (ui->sbDSOChannels->value() != storedChannelCount(brand)) {
            m_settingsChanged = true;
            if (!setStoredChannelCount(brand, ui->sbDSOChannels->value(), &error))
                KvBoxResponder::ask(this, QMessageBox::Warning, tr("Channel count"), tr("Could not save the channel count: %1").arg(error));
        }
        const int format = !ui->ckSampleFormatManual->isChecked() ? 0 : ui->cbSampleFormat->currentIndex() == 1 ? 2 : 1;
        if (format != int(storedSampleFormat(brand))) {
            m_settingsChanged = true;
            if (!setStoredSampleFormat(brand, DsoSampleFormat(format), &error))
                KvBoxResponder::ask(this, QMessageBox::Warning, tr("Sample format"), tr("Could not save the sample format: %1").arg(error));
        }
    }
    accept();
}

void cLaSetDsoStackDlg::on_bnDsoStackRoute_clicked()
{
    // The route dialog sets the model line and VISA runtime of the brand
    // chosen here, so it gets the dialog's current choice (not the record as
    // it came in, which names no brand on a first set-up).
    DsoConnectParams p;
    p.brandId = selectedBrand();
    p.legacySetting = m_settings.reserved;
    for (int i = 0; i < 4; ++i)
        p.resource.ip[i] = octet(i);
    p.resource.kind = ui->rdEthernet->isChecked() ? TcpipInstr : Usb;
    DsoStackRouteDlg route(this);
    route.setConnectParams(p);
    if (route.exec() == QDialog::Accepted && route.methodChanged()) {
        // The capture controller reopens the flow of the other route.
        m_routeSwitched = true;
        reject();
    }
}

void cLaSetDsoStackDlg::on_cancelButton_clicked()
{
    reject();
}
