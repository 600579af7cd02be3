#include "la/report/ui/LaReportPane.h"

#include "core/settings/SettingsPaths.h"
#include "core/settings/EnvSetting.h"
#include "core/storage/cBinStream.h"
#include "la/decode/LaDecodeReport.h"
#include "la/report/LaCustomizeRptHandler.h"
#include "la/report/LaMeasReport.h"
#include "la/report/LaRptSaveThread.h"
#include "la/report/LaTransitionReport.h"
#include "la/report/ui/AdvSearchHandler.h"
#include "la/report/ui/AdvSearchWidget.h"
#include "la/report/ui/LaCustomizeRptSettingDlg.h"
#include "la/report/ui/LaMeasReportEditors.h"
#include "la/report/ui/LaReportPageSource.h"
#include "la/report/ui/ReportColumnWidth.h"
#include "la/waveform/LaWaveformRecords.h"
#include "la/waveform/ui/WaveformArea.h"
#include "widgets/cPASaveCSV.h"

#include <QBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QMenu>
#include <QStyle>
#include <QTableView>
#include <QToolButton>

int LaReportPane::usableTableHeight(const QTableView *view)
{
    const QFontMetrics fm(view->font());
    const int row = qMax(view->verticalHeader()->defaultSectionSize(), fm.height() + 4);
    const int header = fm.height() + 8;
    const int scrollBar = view->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, view);
    return header + kUsableRows * row + scrollBar + 2 * view->frameWidth();
}

LaReportPane::LaReportPane(QWidget *page, WaveformArea *area, const LaReportPaneWidgets &w, LaMeasReport *meas)
    : QObject(page), m_page(page), m_area(area), m_w(w)
{
    m_decodeView = new QTableView(page);
    m_decodeView->setObjectName(QStringLiteral("decodeView"));
    m_decodeView->setSelectionMode(QAbstractItemView::SingleSelection);
    m_decodeView->setWordWrap(false);
    // Like the form's report tables: the view never claims room from the
    // waveform above it.
    m_decodeView->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::MinimumExpanding);
    // Every report table keeps its header and a few rows however small the
    // window gets (the pane gave it a few pixels under the report buttons;
    // the form's tables give a minimum of their own, so the theme's 20
    // pixels never replace this one).
    for (QTableView *v : {m_decodeView, m_w.timingView, m_w.measView})
        if (v)
            v->setMinimumHeight(usableTableHeight(v));
    if (m_w.reportLayout)
        m_w.reportLayout->addWidget(m_decodeView);
    m_decodeView->hide();
    connect(m_decodeView, &QTableView::doubleClicked, this, &LaReportPane::onReportDoubleClicked);
    connect(m_decodeView->horizontalHeader(), &QHeaderView::sectionResized, this,
            &LaReportPane::on_TableViewColWidthChanged);

    m_transition = new LaTransitionReport(this);
    m_meas = meas ? meas : new LaMeasReport(this);
    m_meas->setDecoderChannels([this](int label) {
        int n = 0;
        const int *ch = m_area->decoderChannelList(label, &n);
        return ch ? std::vector<int>(ch, ch + n) : std::vector<int>();
    });
    m_measDelegate = new LaMeasRptItemDelegate(m_meas, this);
    m_custom = new LaCustomizeRptHandler(this);
    connect(m_custom, &LaCustomizeRptHandler::sig_UpdateDecodeReport, this, &LaReportPane::onReportWindowUpdate);
    connect(m_custom, &LaCustomizeRptHandler::sig_SetToolbarDisable, this, [this](bool off) {
        if (m_toolbarEnable)
            m_toolbarEnable(!off);
    });
    connect(m_custom, &LaCustomizeRptHandler::sig_UpdateDecodeProgress, this, &LaReportPane::progress);

    m_transMenu = new QMenu(page);
    for (const QString &t : {tr("All Label"), tr("Selected Label")}) {
        QAction *a = m_transMenu->addAction(t);
        a->setCheckable(true);
    }
    m_transMenu->actions().first()->setChecked(true);
    connect(m_transMenu, &QMenu::triggered, this, &LaReportPane::onTransRptMenuSel);
    m_decodeMenu = new QMenu(page);
    connect(m_decodeMenu, &QMenu::triggered, this, &LaReportPane::onDecodeRptMenuSel);
    if (m_w.transButton) {
        m_w.transButton->setMenu(m_transMenu);
        m_w.transButton->setPopupMode(QToolButton::MenuButtonPopup);
        connect(m_w.transButton, &QToolButton::clicked, this, [this] {
            QAction *checked = nullptr;
            for (QAction *a : m_transMenu->actions())
                if (a->isChecked())
                    checked = a;
            onTransRptMenuSel(checked ? checked : m_transMenu->actions().first());
        });
    }
    if (m_w.decodeButton) {
        m_w.decodeButton->setPopupMode(QToolButton::InstantPopup);
        rebuildDecodeMenu(QString(), false);
    }
    if (m_w.measButton)
        connect(m_w.measButton, &QToolButton::clicked, this, &LaReportPane::on_tbMeasRpt_clicked);
    if (m_w.saveButton)
        connect(m_w.saveButton, &QToolButton::clicked, this, &LaReportPane::on_tbSaveReport_clicked);
    if (m_w.gotoButton)
        connect(m_w.gotoButton, &QToolButton::clicked, this, &LaReportPane::on_tbGoto_clicked);
    if (m_w.refreshButton)
        connect(m_w.refreshButton, &QToolButton::clicked, this, &LaReportPane::on_bnRefreshDecode_clicked);
    if (m_w.measView)
        connect(m_w.measView, &QTableView::doubleClicked, this, &LaReportPane::onReportDoubleClicked);
    if (m_area) {
        connect(m_area, &WaveformArea::sig_UpdateDecodeReport, this,
                [this](QString name, LaDecodeReport *model) { onReportWindowUpdate(name, model, nullptr); });
        connect(m_area, &WaveformArea::sig_CursorMoved, this, &LaReportPane::on_CursorMoved);
        connect(m_area, &WaveformArea::sig_LabelUpdate, this, [this](LPCHINFO, int, LPCHINFO) { on_LabelChanged(); });
        connect(this, &LaReportPane::UpdateDisplayTS, m_area, &WaveformArea::onSetSearchTimeStamp);
        connect(m_area, &WaveformArea::sig_UpdateTimeStamp, this, &LaReportPane::onReportWindowScrollTS);
    }

    m_search = new AdvSearchHandler(this);
    m_bar = m_search->createSearchBar(page);
    if (m_w.searchLayout)
        m_w.searchLayout->addWidget(m_bar);
    m_search->setReport(nullptr, false, QString());
    connect(m_search, &AdvSearchHandler::sig_StartSearch, this, &LaReportPane::on_AdvSearchStart);
    connect(m_search, &AdvSearchHandler::sig_SearchFinished, this, &LaReportPane::on_AdvSearchEnd);
    connect(m_search, &AdvSearchHandler::sig_JumpToSearch, this, &LaReportPane::on_AdvSearchJpTo);
    if (m_area)
        connect(m_search, &AdvSearchHandler::sig_UpdateSearchPos, m_area, &WaveformArea::onSetSearchTimeStamp);

    m_saveProgress.setInterval(200);
}

LaReportPane::~LaReportPane()
{
    finishSave();
}

void LaReportPane::finishSave()
{
    m_saveProgress.stop();
    if (m_saveThread) {
        disconnect(m_saveThread, nullptr, this, nullptr);
        m_saveThread->wait();
        delete m_saveThread;
        m_saveThread = nullptr;
    }
}

QAbstractItemModel *LaReportPane::currentModel() const
{
    if (m_kind == KindMeasurement)
        return m_w.measView ? m_w.measView->model() : nullptr;
    if (m_kind == KindTiming)
        return m_w.timingView ? m_w.timingView->model() : nullptr;
    return m_decodeView->model();
}

qint64 LaReportPane::currentRows() const
{
    if (m_kind == KindNone || m_kind == KindTransition)
        return m_transition ? m_transition->rowCount() : 0;
    if (m_kind == KindDecode)
        return m_decodeView->model() ? m_decodeView->model()->rowCount() : 0;
    return 0;
}

void LaReportPane::updateReportButtons(bool busy)
{
    m_busy = busy;
    const bool live = m_liveRunning && m_liveRunning();
    const bool storeHas = m_area && m_area->session()->store() && m_area->session()->store()->count() > 0;
    if (busy && !live) {
        if (m_w.transButton)
            m_w.transButton->setEnabled(false);
        m_decodeView->setEnabled(false);
        if (m_w.decodeButton)
            m_w.decodeButton->setEnabled(false);
        if (m_w.gotoButton)
            m_w.gotoButton->setEnabled(false);
    } else {
        if (m_w.transButton)
            m_w.transButton->setEnabled(storeHas);
        m_decodeView->setEnabled(true);
        if (m_w.decodeButton)
            m_w.decodeButton->setEnabled(!m_decodeMenu->actions().isEmpty());
        if (m_w.gotoButton)
            m_w.gotoButton->setEnabled(currentRows() > 0);
    }
    if (m_w.saveButton)
        m_w.saveButton->setEnabled(!busy);
    if (m_w.measButton)
        m_w.measButton->setEnabled(!busy);
}

void LaReportPane::captureStarting()
{
    m_meas->stopOrRefresh(true);
    emit m_bar->sig_ForceStopSearch();
    updateReportButtons(true);
}

void LaReportPane::captureFinished()
{
    m_transition->clear();
    // The capture may have moved the cursors (the trigger's): the rows that
    // measure between them are calculated with the new ones.
    m_meas->setSource(m_area->labelTable(), m_area->labelCount(), m_area->cursorInfo());
    m_meas->setCapture(m_area->session()->store(), m_area->session()->blockSummary());
    m_meas->stopOrRefresh(false);
    updateReportButtons(false);
    if (m_kind == KindTransition || m_kind == KindNone) {
        QAction *checked = nullptr;
        for (QAction *a : m_transMenu->actions())
            if (a->isChecked())
                checked = a;
        if (m_area->session()->store()->count() > 0)
            onTransRptMenuSel(checked);
    } else if (m_kind == KindMeasurement) {
        m_meas->resetResults();
        m_meas->startCalcTimer();
    }
    pullCustomColumns();
    if (m_custom->hasColumns())
        m_custom->startReport(customReportPage(m_area, m_custom->columns(), m_startMs ? m_startMs() : 0, 0));
}

void LaReportPane::showDecodeView(QAbstractItemModel *model)
{
    m_decodeView->setModel(model);
    disconnect(m_noticeWatch);
    if (auto *report = qobject_cast<LaDecodeReport *>(model))
        m_noticeWatch = connect(report, &QAbstractItemModel::modelReset, m_decodeView, [this] { updateReportNotice(); });
    updateReportNotice();
    m_decodeView->verticalHeader()->setVisible(EnvSetting::value(EnvSetting::DisplayRowNumberInDecodeReport).toInt() != 0);
    m_decodeView->show();
    if (m_w.measView)
        m_w.measView->hide();
    if (m_w.timingView)
        m_w.timingView->hide();
    if (m_w.gotoButton) {
        m_w.gotoButton->show();
        m_w.gotoButton->setEnabled(model && model->rowCount() > 0);
    }
}

void LaReportPane::updateReportNotice()
{
    auto *report = qobject_cast<LaDecodeReport *>(m_decodeView->model());
    const QString text = report && report->rowCount() == 0 ? report->notice() : QString();
    if (text.isEmpty()) {
        if (m_notice)
            m_notice->hide();
        return;
    }
    if (!m_notice) {
        m_notice = new QLabel(m_decodeView->viewport());
        m_notice->setObjectName(QStringLiteral("lbReportNotice"));
        m_notice->setWordWrap(true);
        m_notice->setMargin(8);
        m_notice->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    m_notice->setText(text);
    m_notice->setFixedWidth(qMax(200, m_decodeView->viewport()->width()));
    m_notice->adjustSize();
    m_notice->move(0, 0);
    m_notice->show();
}

// The time column's width: 110 px, or what the widest time text among the
// first and last rows needs (a triggered capture's "-2.039990000s").
int LaReportPane::timeColumnWidth(const QAbstractItemModel *model) const
{
    int width = 110;
    if (!model)
        return width;
    auto measure = [&](int r) {
        width = qMax(width, reportCellTextWidth(m_decodeView, model->index(r, 0).data().toString()));
    };
    const int rows = model->rowCount();
    const int ends = 256;
    for (int r = 0; r < qMin(rows, ends); ++r)
        measure(r);
    for (int r = qMax(ends, rows - ends); r < rows; ++r)
        measure(r);
    return width;
}

void LaReportPane::onTransRptMenuSel(QAction *action)
{
    const QList<QAction *> acts = m_transMenu->actions();
    const int i = acts.indexOf(action);
    for (int k = 0; k < acts.size(); ++k)
        acts[k]->setChecked(k == i);
    std::vector<int> rows;
    for (int r = 0; r < m_area->labelCount(); ++r)
        if (i != 1 || m_area->isRowSelected(r))
            rows.push_back(r);
    showTransitionReport(rows);
}

void LaReportPane::showTransitionReport(std::vector<int> rows)
{
    const qint64 start = m_startMs ? m_startMs() : 0;
    m_transition->setAbsoluteTime(&start, m_sampleRate ? m_sampleRate() : 0);
    rows.push_back(-1);
    m_transition->setCursors(m_area->cursorInfo());
    m_transition->setSource(m_area->session()->store(), m_area->labelTable(), rows.data(), 0, false);
    m_search->setReport(m_transition, false, tr("Transition Report"));
    showDecodeView(m_transition);
    if (m_w.refreshButton)
        m_w.refreshButton->hide();
    for (int c = 0; c < m_transition->columnCount(); ++c)
        m_decodeView->setColumnWidth(c, c == 0 ? timeColumnWidth(m_transition) : 110);
    setKind(KindTransition);
    for (QAction *a : m_decodeMenu->actions())
        a->setChecked(false);
    if (m_w.decodeButton) {
        m_w.decodeButton->setText(QString());
        m_w.decodeButton->setToolButtonStyle(Qt::ToolButtonIconOnly);
    }
    updateReportButtons(false);
}

void LaReportPane::rebuildDecodeMenu(const QString &checkedName, bool tableExists)
{
    m_decodeMenu->clear();
    const QStringList names = m_area ? m_area->decodeReportNames() : QStringList();
    for (const QString &n : names) {
        QAction *a = m_decodeMenu->addAction(n);
        a->setCheckable(true);
        a->setChecked(tableExists && n == checkedName);
    }
    if (!names.isEmpty()) {
        QAction *a = m_decodeMenu->addAction(tr("Customized Report") + QStringLiteral("..."));
        a->setCheckable(true);
        a->setChecked(tableExists && checkedName == tr("Customized Report"));
    }
    if (m_w.decodeButton) {
        m_w.decodeButton->setMenu(m_decodeMenu);
        m_w.decodeButton->setEnabled(!m_decodeMenu->actions().isEmpty());
    }
}

void LaReportPane::onDecodeRptMenuSel(QAction *action)
{
    setKind(KindDecode);
    const QList<QAction *> acts = m_decodeMenu->actions();
    const int i = acts.indexOf(action);
    if (i >= 0 && i == acts.size() - 1) {
        if (m_area->isDecodeBusy() || m_area->refuseWhileCapturing())
            return;
        pullCustomColumns();
        LaCustRptPage page = customReportPage(m_area, m_custom->columns(), m_startMs ? m_startMs() : 0, 0);
        // The decoders the chosen columns need are prepared when the build starts.
        const QList<LaCustRptColumn> before = m_custom->columns();
        auto *dlg = new LaCustomizeRptSettingDlg(page, m_page);
        dlg->checkColumns(before);
        const int r = dlg->exec();
        if (r == QDialog::Accepted) {
            emit m_custom->sig_UpdateDecodeReport(tr("Customized Report"), nullptr, nullptr);
            m_custom->takeChosenColumns(dlg->selectedColumns());
            pushCustomColumns();
            m_custom->startReport(customReportPage(m_area, m_custom->columns(), m_startMs ? m_startMs() : 0, 0));
        }
        delete dlg;
    } else if (action) {
        m_area->selectDecodeReport(action->text());
    }
    for (int k = 0; k < acts.size(); ++k)
        acts[k]->setChecked(k == i);
    for (QAction *a : m_transMenu->actions())
        a->setChecked(false);
}

bool LaReportPane::applyCustomColumns(const QList<LaCustRptColumn> &columns)
{
    if (m_area->isDecodeBusy() || m_custom->isBuilding() || m_area->refuseWhileCapturing())
        return false;
    emit m_custom->sig_UpdateDecodeReport(tr("Customized Report"), nullptr, nullptr);
    m_custom->takeChosenColumns(columns);
    pushCustomColumns();
    m_custom->startReport(customReportPage(m_area, m_custom->columns(), m_startMs ? m_startMs() : 0, 0));
    return true;
}

void LaReportPane::onReportWindowUpdate(QString name, QAbstractTableModel *table, int *sizeHint)
{
    // While the transition report is shown a decode report announced in the
    // background (a new decoder row decoding) stays in the background: the
    // search, the menu's tick and the button's text keep to the pane.
    const bool shown = m_kind != KindTransition;
    if (shown)
        m_search->setReport(table, true, name);
    if ((m_kind != KindNone && m_kind != KindDecode) || name.isEmpty() || !table) {
        if (m_w.decodeButton) {
            m_w.decodeButton->setText(QString());
            m_w.decodeButton->setToolButtonStyle(Qt::ToolButtonIconOnly);
        }
        if (m_w.refreshButton)
            m_w.refreshButton->hide();
    } else {
        if (m_w.decodeButton) {
            m_w.decodeButton->setText(name);
            m_w.decodeButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        }
        if (m_w.refreshButton) {
            m_w.refreshButton->show();
            m_w.refreshButton->setEnabled(!m_area->isCapturing());
        }
    }
    bool changed = false;
    if (m_kind == KindNone || m_kind == KindDecode || m_kind == KindMeasurement || m_kind == KindTiming) {
        showDecodeView(table);
        setKind(KindDecode);
        changed = true;
    }
    if (shown) {
        m_decodeName = name;
        rebuildDecodeMenu(name, table != nullptr);
    } else {
        rebuildDecodeMenu(QString(), false);
    }
    if (changed) {
        // The times show whole also where no widths come along (the
        // waveform area's reports keep the other columns as they are).
        if (table)
            m_decodeView->setColumnWidth(0, timeColumnWidth(table));
        if (sizeHint && table) {
            for (int c = 1; c < table->columnCount(); ++c)
                m_decodeView->setColumnWidth(c, int(1.1 * (sizeHint[c - 1] ? sizeHint[c - 1] : 100)));
        }
        updateReportButtons(false);
    }
}

void LaReportPane::onReportDoubleClicked(const QModelIndex &index)
{
    if (!index.isValid())
        return;
    const QModelIndex cell = (m_kind == KindMeasurement || m_kind == KindTiming)
        ? index
        : index.sibling(index.row(), 0);
    bool ok = false;
    const qint64 t = cell.data(Qt::UserRole + 2).toLongLong(&ok);
    if (ok) {
        m_lastReportTs = -1;   // the view's answer to this jump does not move the report
        emit UpdateDisplayTS(quint64(t));
    }
}

void LaReportPane::on_tbMeasRpt_clicked()
{
    m_decodeView->hide();
    if (m_w.timingView)
        m_w.timingView->hide();
    if (m_w.refreshButton)
        m_w.refreshButton->hide();
    if (m_w.gotoButton)
        m_w.gotoButton->hide();
    if (m_w.measView)
        m_w.measView->show();
    m_meas->setSource(m_area->labelTable(), m_area->labelCount(), m_area->cursorInfo());
    m_meas->setCapture(m_area->session()->store(), m_area->session()->blockSummary());
    if (m_w.measView && m_w.measView->model())
        m_meas->calculatePending();
    if (m_w.measView && !m_w.measView->model()) {
        m_search->setReport(m_meas, true, tr("Measurement Report"));
        m_meas->startCalcTimer();
        m_w.measView->setModel(m_meas);
        m_w.measView->setItemDelegate(m_measDelegate);
        m_w.measView->verticalHeader()->hide();
        for (int c = 0; c < m_meas->columnCount(); ++c)
            m_w.measView->setColumnWidth(c, m_meas->index(0, c).data(Qt::SizeHintRole).toSize().width());
        m_w.measView->setColumnWidth(9, 600);
        for (int r = 0; r < LaMeasReport::kCapacity; ++r) {
            auto *b = new QToolButton(m_w.measView);
            b->setIcon(QIcon(QStringLiteral(":/icon/res/RYX_BN_Edit.png")));
            b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
            b->setText(m_meas->userInfo(r));
            b->setEnabled(m_meas->item(r).iType != 0);
            b->setStyleSheet(b->isEnabled() ? QStringLiteral("font-family: Courier;color: rgb(0, 0, 0);")
                                            : QStringLiteral("color: rgb(227, 242, 255);"));
            connect(b, &QToolButton::clicked, this, &LaReportPane::on_DescriptionClicked);
            m_w.measView->setIndexWidget(m_meas->index(r, 9), b);
            m_userInfoButtons << b;
        }
        connect(m_meas, &LaMeasReport::sig_UserInfoBtnChange, this, &LaReportPane::on_UserInfoChange);
        connect(m_meas, &LaMeasReport::sig_UserInfoEnable, this, &LaReportPane::on_UserInfoEnable);
        connect(m_w.measView, &QTableView::clicked, m_w.measView,
                [this](const QModelIndex &i) { m_w.measView->edit(i); });
        for (QAction *a : m_decodeMenu->actions())
            a->setChecked(false);
        updateReportButtons(false);
    }
    setKind(KindMeasurement);
}

void LaReportPane::setKind(int kind)
{
    m_kind = kind;
    if (m_kindListener)
        m_kindListener(kind);
}

void LaReportPane::pullCustomColumns()
{
    if (!m_getColumns)
        return;
    QByteArray bytes = m_getColumns();
    if (bytes.isEmpty() || bytes == m_pushedColumns)
        return;
    cBinStream s(&bytes, QIODevice::ReadOnly);
    if (m_custom->loadColumns(s, LaCustomizeRptHandler::kWidthVersion))
        m_pushedColumns = bytes;
}

void LaReportPane::pushCustomColumns()
{
    if (!m_setColumns)
        return;
    QByteArray bytes;
    {
        cBinStream s(&bytes, QIODevice::WriteOnly);
        m_custom->saveColumns(s);
        s.finish();
    }
    m_pushedColumns = bytes;
    m_setColumns(bytes);
}

void LaReportPane::on_DescriptionClicked()
{
    const int row = m_userInfoButtons.indexOf(qobject_cast<QToolButton *>(sender()));
    if (row < 0)
        return;
    editMeasUserInfo(m_meas, row, m_userInfoButtons[row]->text());
}

void LaReportPane::on_UserInfoChange(QString text, int row)
{
    if (row >= 0 && row < m_userInfoButtons.size())
        m_userInfoButtons[row]->setText(text);
}

void LaReportPane::on_UserInfoEnable(bool enable, int row)
{
    if (row < 0 || row >= m_userInfoButtons.size())
        return;
    QToolButton *b = m_userInfoButtons[row];
    b->setEnabled(enable);
    b->setStyleSheet(enable ? QStringLiteral("font-family: Courier;color: rgb(0, 0, 0);")
                            : QStringLiteral("color: rgb(227, 242, 255);"));
}

void LaReportPane::on_CursorMoved()
{
    if (m_kind == KindMeasurement)
        m_meas->invalidateCursorRows();
    m_decodeView->viewport()->update();
}

void LaReportPane::on_LabelChanged()
{
    // The decode menu follows the decoder rows (a row made a decoder row, or
    // one removed), keeping the entry that is checked.
    QString checked;
    for (QAction *a : m_decodeMenu->actions())
        if (a->isChecked() && checked.isEmpty())
            checked = a->text();
    if (checked == tr("Customized Report") + QStringLiteral("..."))
        checked = tr("Customized Report");
    rebuildDecodeMenu(checked, !checked.isEmpty());
    emit m_transition->layoutChanged();
    m_meas->setSource(m_area->labelTable(), m_area->labelCount(), m_area->cursorInfo());
}

void LaReportPane::on_TableViewColWidthChanged()
{
    if (m_kind != KindNone && m_kind != KindDecode)
        return;
    if (m_decodeView->model() != m_custom->reportModel())
        return;
    QList<int> widths;
    for (int c = 0; c < m_decodeView->horizontalHeader()->count(); ++c)
        widths << m_decodeView->horizontalHeader()->sectionSize(c);
    m_custom->setColumnWidths(widths);
    pushCustomColumns();
}

void LaReportPane::selectCell(qint64 row, int column)
{
    QTableView *v = m_kind == KindMeasurement ? m_w.measView : m_decodeView;
    if (!v || !v->model())
        return;
    const QModelIndex i = v->model()->index(int(row), column);
    v->scrollTo(i);
    v->setCurrentIndex(i);
}

void LaReportPane::on_AdvSearchStart(bool upward)
{
    const bool live = m_liveRunning && m_liveRunning();
    if (!live) {
        updateReportButtons(true);
        if (m_toolbarEnable)
            m_toolbarEnable(false);
    }
    QTableView *v = m_kind == KindMeasurement ? m_w.measView : m_decodeView;
    const QModelIndex cur = v ? v->currentIndex() : QModelIndex();
    const qint64 row = cur.isValid() ? cur.row() : 0;
    const int col = cur.isValid() ? cur.column() : 0;
    if (m_kind == KindMeasurement)
        m_search->setReport(m_meas, true, tr("Measurement Report"));
    else if (m_kind == KindTransition)
        m_search->setReport(m_transition, false, tr("Transition Report"));
    else
        m_search->setReport(m_decodeView->model(), true, m_decodeName);
    m_search->startSearch(upward, row, col, live);
}

void LaReportPane::on_AdvSearchEnd()
{
    const bool live = m_liveRunning && m_liveRunning();
    if (!live) {
        updateReportButtons(false);
        if (m_toolbarEnable)
            m_toolbarEnable(true);
    }
    qint64 row = 0;
    int col = 0;
    if (m_search->nearestHit(row, col))
        selectCell(row, col);
}

void LaReportPane::on_AdvSearchJpTo(int index)
{
    updateReportButtons(false);
    if (m_toolbarEnable)
        m_toolbarEnable(true);
    qint64 row = 0;
    int col = 0;
    if (m_search->resultAt(index, row, col))
        selectCell(row, col);
}

void LaReportPane::on_tbSaveReport_clicked()
{
    QAbstractItemModel *model = currentModel();
    if (!model || model->rowCount() == 0)
        return;
    // The page's choices are remembered; what depends on the report shown is
    // filled in again for every export.
    cPASaveCSVDat &o = m_reportSave;
    const bool waveformReport = m_kind == KindNone || m_kind == KindTransition || m_kind == KindDecode;
    o.iTotalRows = model->rowCount();
    o.iColumnCount = model->columnCount();
    o.fAllowRangeSel = waveformReport;
    o.fAllowColumnSel = waveformReport;
    o.fCsv = true;
    o.fHtmlReport = false;
    o.iRangeKind = cPASaveCSVDat::RangeByCursor;
    o.u64Options = 0;
    o.u64ShowMask = 0;
    if (waveformReport)
        o.u64ShowMask = cPASaveCSVDat::OptSeconds | cPASaveCSVDat::OptUnit | cPASaveCSVDat::OptTimeColumn;
    if (EnvSetting::value(EnvSetting::DisplayReportTimestamp).toInt() == 0)
        o.u64Options |= cPASaveCSVDat::OptSeconds | cPASaveCSVDat::OptUnit;
    if (m_kind == KindNone || m_kind == KindTransition) {
        o.u64Options |= cPASaveCSVDat::OptRowNumbers | cPASaveCSVDat::OptTimeColumn;
        o.u64ShowMask |= cPASaveCSVDat::OptRowNumbers;
    }
    if (m_kind == KindDecode)
        o.u64Options |= cPASaveCSVDat::OptTimeColumn;
    o.strFileName = m_reportName ? m_reportName() : proposedFileFolder() + QStringLiteral("report.csv");
    o.SetSource(m_area ? m_area->cursorInfo()->fCursorOn : nullptr);
    cPASaveCSV dlg(o, m_page);
    if (dlg.exec() != QDialog::Accepted)
        return;
    o = dlg.m_SaveDat;
    if (!o.strFileName.isEmpty())
        startReportSave(model, o);
}

bool LaReportPane::startReportSave(QAbstractItemModel *model, const RptSaveSetting &options)
{
    if (m_saveThread || !model)
        return false;
    auto *t = new LaRptSaveThread(m_page, m_kind, model, options);
    connect(t, &QThread::finished, this, &LaReportPane::on_SaveThreadFinished);
    connect(&m_saveProgress, &QTimer::timeout, t, &LaRptSaveThread::on_UpdateProgress);
    connect(t, &LaRptSaveThread::sig_UpdateSaveProgress, this, &LaReportPane::progress);
    m_saveThread = t;
    if (m_toolbarEnable)
        m_toolbarEnable(false);
    updateReportButtons(true);
    t->start();
    m_saveProgress.start();
    return true;
}

void LaReportPane::on_SaveThreadFinished()
{
    m_saveProgress.stop();
    LaRptSaveThread *t = m_saveThread;
    m_saveThread = nullptr;
    if (!t)
        return;
    t->wait();
    m_saveStatus = t->lastStatus();
    t->deleteLater();
    if (m_toolbarEnable)
        m_toolbarEnable(true);
    updateReportButtons(false);
    emit saveFinished(m_saveStatus);
}

void LaReportPane::on_tbGoto_clicked()
{
    QAbstractItemModel *m = m_decodeView->model();
    if (m_kind == KindMeasurement || m_kind == KindTiming || !m)
        return;
    const int rows = m->rowCount();
    QInputDialog dlg(m_page);
    dlg.setWindowFlags(dlg.windowFlags() & ~Qt::WindowContextHelpButtonHint);
    dlg.setStyleSheet(QStringLiteral("font: 9pt \"Arial\";"));
    dlg.setInputMode(QInputDialog::IntInput);
    dlg.setWindowTitle(tr("Goto"));
    dlg.setLabelText(tr("Go to row number") + QStringLiteral("(%1 to %2):").arg(1).arg(rows + 1));
    dlg.setIntRange(1, rows + 1);
    dlg.setIntStep(1);
    dlg.setIntValue(qMax(1, m_decodeView->currentIndex().row()));
    const int r = m_runDialog ? m_runDialog(&dlg) : dlg.exec();
    if (r != QDialog::Accepted)
        return;
    const int row = dlg.intValue() - 1;
    const QModelIndex i = m->index(qMin(row, rows - 1), qMax(0, m_decodeView->currentIndex().column()));
    m_decodeView->scrollTo(i, QAbstractItemView::PositionAtTop);
    m_decodeView->setCurrentIndex(i);
}

void LaReportPane::on_bnRefreshDecode_clicked()
{
    if (m_kind == KindMeasurement || m_kind == KindTiming || !m_decodeView->model())
        return;
    if (m_area && !m_area->refuseWhileCapturing())
        m_area->onRefreshDecode();
}

void LaReportPane::onReportWindowScrollTS(quint64 ts, bool highlight)
{
    if (m_lastReportTs == -1) {
        m_lastReportTs = qint64(ts);
        return;
    }
    QAbstractItemModel *m = m_decodeView->model();
    if (qint64(ts) == m_lastReportTs || !m || m->rowCount() == 0)
        return;
    auto timeOf = [m](int row, bool *ok) { return m->index(row, 0).data(Qt::UserRole + 2).toLongLong(ok); };
    int lo = 0, hi = m->rowCount();
    bool ok = true;
    while (hi - lo > 1) {
        const int mid = (lo + hi) / 2;
        const qint64 t = timeOf(mid, &ok);
        if (!ok)
            return;
        if (qint64(ts) < t)
            hi = mid;
        else
            lo = mid;
    }
    int row = lo;
    if (hi < m->rowCount()) {
        const qint64 t = timeOf(hi, &ok);
        if (!ok)
            return;
        if (t == qint64(ts))
            row = hi;
    }
    m_lastReportTs = qint64(ts);
    const QModelIndex i = m->index(row, 0);
    m_decodeView->scrollTo(i, QAbstractItemView::PositionAtTop);
    if (highlight)
        m_decodeView->setCurrentIndex(i);
}
