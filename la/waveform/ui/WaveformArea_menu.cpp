// WaveformArea: the context menu of the waveform, the label column and the
// rows, its actions, and the question before deleting every row.

#include "la/waveform/ui/WaveformArea.h"
#include "widgets/kVMessageBox.h"
#include "ui_WaveformArea.h"

#include "la/decode/DecoderCatalog.h"
#include "la/store/WfmList.h"
#include "la/waveform/LaCursorOps.h"
#include "la/waveform/LaViewInteraction.h"
#include "widgets/ChannelLabel.h"
#include "widgets/ProtocolPicker.h"
#include "la/waveform/ui/WaveformPointers.h"
#include "core/settings/EnvSetting.h"
#include "la/decode/LaDecodeHandler.h"

#include <QApplication>
#include <QGestureEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QPinchGesture>
#include <QReadLocker>
#include <QScrollBar>
#include <QTimer>
#include <QWheelEvent>

void WaveformArea::showContextMenu(const QPoint &pos, int mode)
{
    if (isPaPage())
        return;
    if (!m_rbtnMenu) {
        m_rbtnMenu = new QMenu(this);
        m_rbtnMenu->setFont(font());
        connect(m_rbtnMenu, &QMenu::triggered, this, &WaveformArea::onRBtnMenuClicked);
    }
    // The protocol sub-menu of the last opening goes with its entry.
    for (QAction *a : m_rbtnMenu->actions())
        if (QMenu *sub = a->menu())
            sub->deleteLater();
    m_rbtnMenu->clear();
    int flags = 0;
    int selected = 0;
    bool busSelected = false;
    for (int i = 0; i < m_table.count(); ++i)
        if (isRowSelected(i)) {
            ++selected;
            busSelected = busSelected || m_table.row(i).iLabelType == kLaRowBus;
        }
    if (selected)
        flags |= 0x01;
    if (busSelected)
        flags |= 0x02;
    if (selected >= 2)
        flags |= 0x04;
    const QStringList protocols = DecoderCatalog::displayNames();
    if (!protocols.isEmpty())
        flags |= 0x08;
    if (m_table.count())
        flags |= 0x10;
    if (!isCapturing())
        flags |= 0x40;
    if (isLaPage())
        flags |= 0x100;
    struct Entry { int need; int id; const char *text; const char *icon; };
    static const Entry labelMenu[] = {
        {0x40, 0, "Add Label", ":/icon/res/RYX_AddLabel.png"},
        {0x40, 1, "Add Parallel Bus", nullptr},
        {0x48, 2, "Add Protocol Decode", nullptr},
        {0x40, 3, "Add All Labels", nullptr},
        {0, -1, nullptr, nullptr},
        {0x41, 4, "Delete Label", ":/icon/res/RYX_DelLabel.png"},
        {0x50, 5, "Delete All Labels", nullptr},
        {0, -1, nullptr, nullptr},
        {0x44, 6, "Combine Selected Labels", nullptr},
        {0x42, 7, "Decompose Selected Label", nullptr},
        {0, -1, nullptr, nullptr},
        {0x41, 8, "Add a Copy of Selected Label(s)", nullptr},
        {0x40, 9, "Import channel label from CSV", nullptr},
    };
    static const Entry rangeMenu[] = {{0, 10, "Zoom Area", ":/icon/res/ZoomIn.png"}};
    static const Entry headerMenu[] = {{0, 11, "Show/Hide Channel", nullptr}, {0, 12, "Show/Hide Value", nullptr},
                                       {0x100, 13, "Show/Hide Trigger", nullptr},
                                       {0x100, 14, "Show/Hide Activity", nullptr}};
    const Entry *list = mode == 0 ? labelMenu : mode == 1 ? rangeMenu : headerMenu;
    const int n = mode == 0 ? int(std::size(labelMenu)) : mode == 1 ? 1 : 4;
    for (int i = 0; i < n; ++i) {
        const Entry &e = list[i];
        if (!e.text) {
            m_rbtnMenu->addSeparator();
            continue;
        }
        bool enabled = (flags & e.need) == e.need;
        // The page's label operations: without them the entry stays disabled.
        if ((e.id == 6 && !m_hooks.mergeSelectedRows) || (e.id == 7 && !m_hooks.decomposeBus)
            || (e.id == 9 && !m_hooks.importLabelsFromCsv))
            enabled = false;
        if (e.need & 0x08) {
            QMenu *sub = m_rbtnMenu->addMenu(tr(e.text));
            sub->setEnabled(enabled);
            if (!protocols.isEmpty()) {
                ProtocolPickerWidget *picker = ProtocolPickerWidget::attachToMenu(sub, protocols);
                connect(picker, &ProtocolPickerWidget::sig_ProtocolSelected, this, &WaveformArea::onProtocolPicked);
            }
            continue;
        }
        QAction *a = e.icon ? m_rbtnMenu->addAction(QIcon(QString::fromLatin1(e.icon)), tr(e.text))
                            : m_rbtnMenu->addAction(tr(e.text));
        if (e.id == 6)
            a->setIcon(WaveformPointers::combineRows().pixmap());
        a->setData(e.id);
        a->setEnabled(enabled);
    }
    if (!m_rbtnMenu->isEmpty())
        m_rbtnMenu->popup(mapToGlobal(pos));
}

bool WaveformArea::confirmDeleteAll()
{
    QMessageBox box(QMessageBox::Warning, tr("Warning"), tr("Do you wish to delete all labels?"), QMessageBox::NoButton,
                    this);
    box.setObjectName(QStringLiteral("deleteAllLabelsBox"));
    QFont f(QStringLiteral("Arial"), 9);
    QPushButton *yes = box.addButton(tr("Yes"), QMessageBox::YesRole);
    QPushButton *no = box.addButton(tr("No"), QMessageBox::NoRole);
    yes->setIcon(QIcon(QStringLiteral(":/icon/res/RYX_BTN_OK.png")));
    no->setIcon(QIcon(QStringLiteral(":/icon/res/RYX_BTN_CANCEL.png")));
    for (QPushButton *b : {yes, no}) {
        b->setFont(f);
        b->setMinimumWidth(80);
    }
    box.setDefaultButton(no);
    box.exec();
    return box.clickedButton() == yes;
}

bool WaveformArea::confirmDelete(const QString &text)
{
    kVMessageBox box(this);
    box.setObjectName(QStringLiteral("deleteLabelsBox"));
    box.setWindowTitle(tr("Warning"));
    box.setIcon(QMessageBox::Warning);
    box.setText(text);
    const QFont f(QStringLiteral("Arial"), 9);
    QPushButton *yes = box.addButton(tr("Yes"), QMessageBox::YesRole);
    QPushButton *no = box.addButton(tr("No"), QMessageBox::NoRole);
    yes->setIcon(QIcon(QStringLiteral(":/icon/res/RYX_BTN_OK.png")));
    no->setIcon(QIcon(QStringLiteral(":/icon/res/RYX_BTN_CANCEL.png")));
    for (QPushButton *b : {yes, no}) {
        b->setFont(f);
        b->setMinimumWidth(80);
    }
    box.exec();
    return box.clickedButton() == yes;
}

void WaveformArea::onRBtnMenuClicked(QAction *pAction)
{
    if (!pAction || !pAction->data().isValid() || pAction->data().type() == QVariant::String)
        return;
    const int id = pAction->data().toInt();
    if (id < 0 || id > 14)
        return;
    if (id <= 9 && refuseWhileCapturing())
        return;
    auto selectedRows = [this] {
        QVector<int> rows;
        for (int i = 0; i < m_table.count(); ++i)
            if (isRowSelected(i))
                rows << i;
        return rows;
    };
    switch (id) {
    case 0: onAddDefaultLabel(true); break;
    case 1: onAddDefaultParallelBus(true); break;
    case 2: onAddDefaultProtocol(pAction->text()); break;
    case 3:
        // One channel row per channel of the instrument; the change notice goes out with the last.
        addDefaultRows(m_channelCount, false, 1);
        break;
    case 4: onDeleteBnClicked(); break;
    case 5:
        if (m_table.count() >= 2) {
            if (confirmDeleteAll())
                for (int i = m_table.count(); i > 0; --i)
                    onDelLabel(0, false);
        } else if (m_runningDecoders == 0) {
            deleteSelectedRows();   // one row: deleted when selected, without asking
        }
        break;
    case 6: {
        const QVector<int> rows = selectedRows();
        if (m_hooks.mergeSelectedRows && rows.size() >= 2)
            m_hooks.mergeSelectedRows(*this, rows.first());
        break;
    }
    case 7: {
        const QVector<int> rows = selectedRows();
        for (int k = rows.size() - 1; k >= 0 && m_hooks.decomposeBus; --k)
            if (rows[k] < m_table.count() && m_table.row(rows[k]).iLabelType == kLaRowBus)
                m_hooks.decomposeBus(*this, rows[k]);
        break;
    }
    case 8:
        for (int i : selectedRows()) {
            CHINFO copy;
            std::memset(static_cast<void *>(&copy), 0, sizeof copy);
            copy.assign(m_table.row(i));
            onAddLabel(&copy);
            copy.clear();
        }
        break;
    case 9:
        if (m_hooks.importLabelsFromCsv)
            m_hooks.importLabelsFromCsv(*this);
        break;
    case 10: m_zoom->toRange(m_drag->measurement().t1, m_drag->measurement().t2); break;
    default:
        setColumnVisible(id - 11, !m_layout.sideOn[id - 11]);
        break;
    }
    update();
}
