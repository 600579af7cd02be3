// Editing label rows from the area: protocol rows, an edited record applied
// to its row, the decoder's own settings dialog, the add menu's protocol and
// label-set submenus, and the page's label operations reached through the
// hooks (combine, decompose, move, CSV import, bus and channel settings).

#include "la/waveform/ui/WaveformArea.h"

#include "core/settings/EnvSetting.h"
#include "la/decode/DecoderCatalog.h"
#include "la/decode/LaDecodeHandler.h"
#include "widgets/ChannelLabel.h"
#include "widgets/ProtocolPicker.h"

#include <QApplication>
#include <QMenu>
#include <QSet>
#include <QTimer>

#include <cstring>
#include <vector>

namespace {
void copyText(char *out, int size, const QByteArray &text)
{
    std::memset(out, 0, size_t(size));
    std::memcpy(out, text.constData(), size_t(qMin(text.size(), size - 1)));
}
} // namespace

int WaveformArea::decoderIndexByName(const QString &name)
{
    if (name.isEmpty())
        return -1;
    const int i = DecoderCatalog::indexOf(name);
    return i < DecoderCatalog::pluginNames().size() ? i : -1;
}

// ---- The add menu's submenus --------------------------------------------------------------

void WaveformArea::fillAddMenuSubmenus()
{
    if (m_protocolMenu) {
        m_protocolMenu->clear();
        const QStringList shown = DecoderCatalog::displayNames();
        m_protocolMenu->menuAction()->setVisible(!shown.isEmpty());
        if (!shown.isEmpty()) {
            ProtocolPickerWidget *picker = ProtocolPickerWidget::attachToMenu(m_protocolMenu, shown);
            connect(picker, &ProtocolPickerWidget::sig_ProtocolSelected, this, &WaveformArea::onProtocolPicked);
        }
    }
    if (m_labelSetMenu) {
        m_labelSetMenu->clear();
        if (m_hooks.fillLabelSetMenu)
            m_hooks.fillLabelSetMenu(*this, m_labelSetMenu);
        m_labelSetMenu->menuAction()->setEnabled(!m_labelSetMenu->isEmpty());
    }
    for (QAction *a : m_addMenu ? m_addMenu->actions() : QList<QAction *>()) {
        if (a->data().toInt() == 1280)
            a->setEnabled(bool(m_hooks.importLabelsFromCsv));
    }
}

void WaveformArea::onProtocolPicked(QString strDisplayName)
{
    if (strDisplayName.isEmpty())
        return;
    if (m_rbtnMenu)
        m_rbtnMenu->close();
    if (m_addMenu)
        m_addMenu->close();
    if (refuseWhileCapturing())
        return;
    addRecentProtocol(strDisplayName);
    onAddDefaultProtocol(strDisplayName);
}

// ---- Protocol rows --------------------------------------------------------------------------

bool WaveformArea::onAddDefaultProtocol(QString strDecodeDisplayName)
{
    if (m_table.isFull())
        return false;
    emit sig_DecodeLabelUpdate(false);
    m_reportRow = -1;
    const int idx = decoderIndexByName(strDecodeDisplayName);
    if (idx < 0)
        return false;
    const QString plugin = DecoderCatalog::pluginNames().value(idx);
    QString shown = DecoderCatalog::displayNames().value(idx);
    if (shown.isEmpty())
        shown = plugin;

    CHINFO rec;
    std::memset(static_cast<void *>(&rec), 0, sizeof rec);
    rec.iLabelType = kLaRowProtocol;
    const qint32 placeholder = 0;
    rec.setChannels(&placeholder, 1);
    rec.iColorIdx = 10;
    rec.uFlags = kLaRowFlagExpanded;
    rec.iDecodeIdx = idx;
    const int h = qMax(defaultLabelHeight(), 40);
    const int k = DecoderCatalog::pluginInfoField(DecoderCatalog::libraryPaths().value(idx));
    rec.iHeight = k <= 5 ? h * (k + 1) : int(h * (k + 1) * 0.5);
    rec.iHeight = qBound(10, rec.iHeight, 700);
    copyText(rec.szDecodeName, int(sizeof rec.szDecodeName), plugin.toLatin1());
    copyText(rec.szDisplayName, int(sizeof rec.szDisplayName), shown.toUtf8());
    const int cut = shown.indexOf(QLatin1Char('('));
    rec.setName(QStringLiteral("BUS_") + (cut >= 0 ? shown.left(cut) : shown));

    const bool added = onAddDefaultLabel(true);
    if (added) {
        const int row = m_table.count() - 1;
        m_currentRow = row;
        onLabelUpdate(&rec);
        // Cancel in the new decoder's settings dialog: no decoder is wanted,
        // the row goes again (it read "Analysis Error!!" with nothing decoded).
        if (LaDecodeHandler *h = decoderAt(row); h && h->settingsCancelled() && row < m_table.count()) {
            onDelLabel(row);
            rec.clear();
            emitLabelUpdate();
            update();
            return false;
        }
        showDecoderInputs(m_currentRow);
        openChannelSettingsFor(m_currentRow);
    }
    rec.clear();
    emitLabelUpdate();
    return added;
}

void WaveformArea::showDecoderInputs(int row)
{
    // The channels a decoder was set up to read (its dialog accepted) that
    // no channel or bus row of the page shows get rows of their own at the
    // end: the user sees the lines the decode comes from.
    LaDecodeHandler *h = decoderAt(row);
    if (!h || h->context().dialogResult != 1)
        return;
    int n = 0;
    const int *map = decoderChannelList(row, &n);
    if (!map || n <= 0)
        return;
    QSet<int> shown;
    for (int i = 0; i < m_table.count(); ++i) {
        const CHINFO &r = m_table.row(i);
        if (r.iLabelType == kLaRowChannel || r.iLabelType == kLaRowBus)
            for (int k = 0; k < int(r.iChCount); ++k)
                shown.insert(r.piChList[k]);
    }
    QStringList unrecorded;
    for (int k = 0; k < n; ++k) {
        const int c = map[k];
        if (c < 0 || c >= m_channelCount || shown.contains(c))
            continue;
        if (!onAddSpecifiedLabel(c, QString()))
            break;   // the table is full
        shown.insert(c);
        if (m_store->count() > 0 && !channelInSetting(c))
            unrecorded << QStringLiteral("CH-%1").arg(c, 2, 10, QLatin1Char('0'));
    }
    // The instrument records the channels the rows show: a channel that had
    // no row at the last capture has no samples of it (its row says so).
    if (!unrecorded.isEmpty())
        showHint(tr("%1 not recorded by the last capture: capture again to see the decoder's signals.")
                     .arg(unrecorded.join(QStringLiteral(", "))));
}

// ---- An edited record applied to the current row ------------------------------------------

void WaveformArea::onLabelUpdate(LPCHINFO lpChInfo)
{
    const int r = m_currentRow;
    if (!lpChInfo || r < 0 || r >= m_table.count())
        return;
    CHINFO rec;
    std::memset(static_cast<void *>(&rec), 0, sizeof rec);
    rec.assign(*lpChInfo);
    int selected = 0;
    for (int i = 0; i < m_table.count(); ++i) {
        if (isRowSelected(i)) {
            m_table.row(i).iHeight = rec.iHeight;
            ++selected;
        }
    }
    bool changed = selected > 0;
    if (selected == 1 && !m_table.row(r).isSameAs(rec)) {
        changed = true;
        CHINFO &row = m_table.row(r);
        // A decoded protocol row turned into a channel or bus keeps the decoder's inputs.
        if (row.iLabelType == kLaRowProtocol && (rec.iLabelType == kLaRowChannel || rec.iLabelType == kLaRowBus)
            && decoderAt(r)) {
            int n = 0;
            const int *map = decoderChannelList(r, &n);
            if (map && n > 0) {
                QVector<qint32> chs;
                for (int k = 0; k < (rec.iLabelType == kLaRowChannel ? 1 : n); ++k)
                    chs << map[k];
                rec.setChannels(chs.constData(), chs.size());
                rec.uFlags |= kLaRowFlagUserList;
            }
        }
        // Built-in analog channels taken together share scale and offset.
        if (rec.iLabelType == kLaRowMsoAnalog && m_mixedSignal && (rec.uFlags & kLaRowFlagSyncCapture)) {
            for (int i = 0; i < m_table.count(); ++i) {
                CHINFO &o = m_table.row(i);
                if (o.iLabelType == kLaRowMsoAnalog && (o.uFlags & kLaRowFlagSyncCapture)
                    && o.firstChannel() == rec.firstChannel()) {
                    o.i64VoltDiv = rec.i64VoltDiv;
                    o.iVoltOffset = rec.iVoltOffset;
                }
            }
        }
        if (rec.iLabelType == kLaRowProtocol)
            m_refreshChannelMap = row.iDecodeIdx == -1 || rec.iDecodeIdx == -1;
        else
            m_refreshChannelMap = false;
        const QString oldName = row.name();
        const QString oldPlugin = QString::fromLatin1(row.szDecodeName);
        const int oldDecoder = row.iDecodeIdx;
        const quint32 oldKind = row.iLabelType;
        const qint32 oldValueType = row.iValueType;
        if (rec.iLabelType != kLaRowProtocol) {
            std::memset(rec.szDecodeName, 0, sizeof rec.szDecodeName);
            std::memset(rec.szDisplayName, 0, sizeof rec.szDisplayName);
        }
        m_table.replace(r, rec);
        refreshRowWidget(r);
        CHINFO &now = m_table.row(r);
        const QString oldReport = oldName + QLatin1Char('(') + oldPlugin + QLatin1Char(')');
        if (now.iLabelType != kLaRowProtocol || !isLaPage()) {
            if (oldKind == kLaRowProtocol) {
                emit sig_UpdateDecodeReport(oldReport, nullptr);
                if (LaDecodeHandler *h = decoderAt(r)) {
                    h->abortDecode();
                    h->clearResults();
                    m_session->dropDecodeResult(r);
                }
            }
        } else if (now.iDecodeIdx != oldDecoder || now.iLabelType != oldKind || now.iValueType != oldValueType
                   || !decoderAt(r)) {
            emit sig_DecodeLabelUpdate(false);
            // Only a decoder row had a report to withdraw: a row that becomes
            // one leaves the report the user is reading as it is (it emptied
            // the pane and greyed its search).
            if (oldKind == kLaRowProtocol)
                emit sig_UpdateDecodeReport(oldReport, nullptr);
            startDecoders(r);
        } else if (now.name() != oldName) {
            emit sig_DecodeLabelUpdate(true);
        }
        if (now.iLabelType == kLaRowChannel) {
            const int c = now.firstChannel();
            if (m_mapBegin >= 0 && c >= m_mapBegin && c < m_mapBegin + m_mapNames.size())
                now.uFlags |= kLaRowFlagMappedPort;
            else
                now.uFlags &= ~quint32(kLaRowFlagMappedPort);
        }
        m_table.backup(r)[LaLabelTable::backupSlot(now.iLabelType)].assign(now);
        emitLabelUpdate();
    }
    rec.clear();
    if (!changed)
        return;
    restackRows();
    updateScrollBars(false);
    m_force = true;
    update();
}

// ---- Settings of a row ------------------------------------------------------------------------

void WaveformArea::openChannelSettingsFor(int row)
{
    // Rows added in bulk (quiet) open no popup.
    if (!m_hooks.openChannelSettings || row < 0 || row >= m_table.count() || !isLaPage() || m_quietDecode)
        return;
    emit sig_CloseChSetting();
    int left = m_rcWave.left();
    for (int c = 0; c < kLaSideColumns; ++c) {
        if (m_layout.sideOn[c]) {
            left = m_layout.side[c].left();
            break;
        }
    }
    ChannelLabel *w = m_rowWidgets[size_t(row)];
    const int top = qMax(0, w ? w->geometry().top() : 0) + m_rcLabel.top();
    m_hooks.openChannelSettings(*this, row, mapToGlobal(QPoint(left + 5, top)));
}

void WaveformArea::onbnProtocolSettingClicked()
{
    const int r = m_currentRow;
    if (r < 0 || r >= m_table.count() || !decoderAt(r) || m_table.row(r).iDecodeIdx < 0)
        return;
    if (refuseWhileCapturing())
        return;
    onForceStopDecode();
    emit sig_DecodeLabelUpdate(false);
    QWidget *top = window();
    const bool drops = top->acceptDrops();
    top->setAcceptDrops(false);
    m_reportRow = r;
    LaDecodeHandler *h = decoderAt(r);
    prepareDecodeHandler(r, h);
    if (h->configure()) {
        ++m_runningDecoders;
        m_decodeTimer->start(100);
    }
    showDecoderInputs(r);
    top->setAcceptDrops(drops);
    emit sig_SetToolbarDisable(m_runningDecoders > 0);
    emitLabelUpdate();
    openChannelSettingsFor(r);
}

void WaveformArea::openRowSettings(int row)
{
    if (row < 0 || row >= m_table.count())
        return;
    selectOnly(row);
    m_currentRow = row;
    const CHINFO &r = m_table.row(row);
    if (r.iLabelType == kLaRowProtocol) {
        onbnProtocolSettingClicked();
    } else if (r.iLabelType == kLaRowBus && m_hooks.editBusSettings) {
        CHINFO copy;
        std::memset(static_cast<void *>(&copy), 0, sizeof copy);
        copy.assign(r);
        if (m_hooks.editBusSettings(*this, copy))
            onLabelUpdate(&copy);
        copy.clear();
    }
}

// ---- Port names and the Pod B channel mapping ---------------------------------------------------

void WaveformArea::onUpdateMappingPort(bool fMapping, QStringList strName, int iChMapBegin)
{
    if (fMapping) {
        m_mapNames = strName;
        m_mapBegin = iChMapBegin;
    } else {
        m_mapNames.clear();
        m_mapBegin = -1;
    }
    m_table.setMappedPort(m_mapBegin, int(m_mapNames.size()));
    for (int i = 0; i < m_table.count(); ++i) {
        CHINFO &r = m_table.row(i);
        if (r.iLabelType != kLaRowChannel)
            continue;
        const int c = r.firstChannel();
        const bool in = fMapping && m_mapBegin >= 0 && c >= m_mapBegin && c < m_mapBegin + m_mapNames.size();
        r.uFlags = in ? (r.uFlags | kLaRowFlagMappedPort) : (r.uFlags & ~quint32(kLaRowFlagMappedPort));
    }
    m_force = true;
    update();
}

void WaveformArea::onUpdatePodBMapping(bool fPodBMapping, bool fLoadFile)
{
    if (fPodBMapping != m_podB || fLoadFile) {
        if (fLoadFile) {
            m_podBShown = fPodBMapping;
        } else {
            // Pod B's channels take the place of pod A's: every row's channels move by 32.
            const int d = m_podB ? 32 : -32;
            auto shift = [d](CHINFO &r) {
                for (int k = 0; k < r.iChCount && r.piChList; ++k)
                    r.piChList[k] += d;
            };
            for (int i = 0; i < m_table.count(); ++i) {
                shift(m_table.row(i));
                for (int s = 0; s < 3; ++s)
                    shift(m_table.backup(i)[s]);
            }
            if (fPodBMapping != m_podBShown)
                showHint(tr("Channel mapping option changed, hiding preious captured waveform!"));
        }
    }
    m_podB = fPodBMapping;
    for (LaDecodeHandler *h : decoders())
        if (h)
            h->selectSlotB(m_podB, fLoadFile);
    m_force = true;
    update();
    emitLabelUpdate();
}

// ---- Duplicating rows ----------------------------------------------------------------------

int WaveformArea::duplicateSelectedRows()
{
    struct Copy {
        CHINFO rec;
        QByteArray settings;   // the decoder's settings; empty without a decoder
    };
    std::vector<Copy> copies;
    for (int i = 0; i < m_table.count(); ++i) {
        if (!isRowSelected(i))
            continue;
        Copy c;
        std::memset(static_cast<void *>(&c.rec), 0, sizeof c.rec);
        c.rec.assign(m_table.row(i));
        if (decodeHandler(i))
            c.settings = decoderSettings(i);
        copies.push_back(c);
    }
    const int n = m_table.count();
    int added = 0;
    bool protocol = false;
    const bool quiet = m_quietDecode;
    m_quietDecode = true;   // decoders of the copies are only set up here
    for (Copy &c : copies) {
        if (onAddLabel(&c.rec)) {
            const int row = n + added++;
            if (c.rec.iLabelType == kLaRowProtocol) {
                protocol = true;
                startDecoders(row);
                LaDecodeHandler *h = decodeHandler(row);
                if (h && c.settings.size() == int(sizeof(LaDecoderContext)))
                    h->copySettingsFrom(*reinterpret_cast<const LaDecoderContext *>(c.settings.constData()));
            }
        }
        c.rec.clear();
    }
    m_quietDecode = quiet;
    if (protocol)
        m_reportRow = -1;
    for (int k = 0; k < added; ++k) {
        if (m_table.row(n + k).iLabelType == kLaRowProtocol)
            startDecoders(n + k);
        refreshRowWidget(n + k);
    }
    return added;
}

// ---- QuickSet ----------------------------------------------------------------------------------

bool WaveformArea::addQuickSetProtocol(const QString &name, bool consecutive, bool replace)
{
    if (replace) {
        // A running decode keeps its rows: stop it first.
        if (m_runningDecoders > 0)
            onForceStopDecode();
        while (m_table.count() > 0) {
            const int before = m_table.count();
            onDelLabel(0);
            if (m_table.count() == before)
                break;
        }
    }
    if (name.isEmpty()) {
        for (int i = 0; i < 4; ++i)
            onAddDefaultLabel();
        return true;
    }
    const bool quiet = m_quietDecode;
    m_quietDecode = true;   // rows and decoder are set up here, started at the end
    const int row = m_table.count();
    LaDecodeHandler *h = nullptr;
    if (onAddDefaultProtocol(name) && m_table.count() == row + 1 && m_table.row(row).iLabelType == kLaRowProtocol)
        h = decodeHandler(row);
    if (!h) {
        m_quietDecode = quiet;
        return false;
    }
    h->applyDefaultSettings();
    int inputs = 0;
    const int *map = decoderChannelList(row, &inputs);
    inputs = qBound(0, inputs, int(kLaDecodeSettingChannels));
    // The set-up: the decoder's own defaults, row word bit 0 added, and its inputs
    // on consecutive channels from the mapped port's first one, or where they are.
    DecodeDataSetting setup;
    std::memset(setup.bytes, 0, sizeof setup.bytes);
    setup.bytes[129] = 2;
    setup.bytes[130] = 1;
    const int base = qMax(0, m_mapBegin);
    for (int i = 0; i < inputs; ++i)
        setup.setChannel(i, consecutive ? base + i : (map ? map[i] : i));
    setup.bytes[390] = quint8(inputs);
    setup.bytes[391] = quint8(inputs >> 8);
    h->applyQuickSet(setup.bytes, 0);
    for (int i = 0; i < inputs; ++i)
        onAddSpecifiedLabel(h->context().channelMap[i], h->channelName(i));
    m_quietDecode = quiet;
    startDecoders(-1);
    emit sig_SetToolbarDisable(m_runningDecoders > 0);
    return true;
}
