#include "pa/framework/ui/cCommonSetDlg.h"

#include "pa/framework/ProtocolBases.h"
#include "pa/framework/ui/PAFieldCheck.h"
#include "widgets/cChannelWidget.h"
#include "widgets/cThresWidget.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPointer>
#include <QRadioButton>
#include <QSpinBox>

#include <climits>

cCommonWidgetChange::cCommonWidgetChange(QWidget *parent) : QWidget(parent) {}

void cCommonWidgetChange::On_WidgetChange()
{
    m_edited[0] = 1;
    m_edited[1] = 1;
}

void cCommonWidgetChange::WatchChildWidgets(QWidget *root)
{
    m_root = root;
    if (!root)
        return;
    for (QLineEdit *w : root->findChildren<QLineEdit *>())
        connect(w, &QLineEdit::textEdited, this, &cCommonWidgetChange::On_WidgetChange, Qt::UniqueConnection);
    for (QRadioButton *w : root->findChildren<QRadioButton *>())
        connect(w, &QRadioButton::clicked, this, &cCommonWidgetChange::On_WidgetChange, Qt::UniqueConnection);
    for (QComboBox *w : root->findChildren<QComboBox *>()) {
        connect(w, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &cCommonWidgetChange::On_WidgetChange,
                Qt::UniqueConnection);
        connect(w, &QComboBox::editTextChanged, this, &cCommonWidgetChange::On_WidgetChange, Qt::UniqueConnection);
    }
    for (QCheckBox *w : root->findChildren<QCheckBox *>())
        connect(w, &QCheckBox::stateChanged, this, &cCommonWidgetChange::On_WidgetChange, Qt::UniqueConnection);
    for (QSpinBox *w : root->findChildren<QSpinBox *>())
        connect(w, QOverload<int>::of(&QSpinBox::valueChanged), this, &cCommonWidgetChange::On_WidgetChange,
                Qt::UniqueConnection);
    for (QGroupBox *w : root->findChildren<QGroupBox *>())
        connect(w, &QGroupBox::clicked, this, &cCommonWidgetChange::On_WidgetChange, Qt::UniqueConnection);
}

void cCommonWidgetChange::ResetChildWidgets(QWidget *root)
{
    m_root = root;
    if (!root)
        return;
    for (QLineEdit *w : root->findChildren<QLineEdit *>()) {
        // A combo box's own edit is reset through its combo box.
        if (!qobject_cast<QComboBox *>(w->parentWidget()))
            w->clear();
    }
    for (QComboBox *w : root->findChildren<QComboBox *>())
        w->setCurrentIndex(0);
    for (QCheckBox *w : root->findChildren<QCheckBox *>())
        w->setChecked(false);
    for (QGroupBox *w : root->findChildren<QGroupBox *>()) {
        if (w->isCheckable())
            w->setChecked(false);
    }
}

// ---- setting dialog base -------------------------------------------------------

cCommonSetDlg::cCommonSetDlg(QWidget *parent)
    : cCommonWidgetChange(parent), m_channelPanel(new cChannelWidget), m_thresholdPanel(new cThresWidget)
{
    // The panel's data rate in its unit: the plain box's (Kbps and the like)
    // at most a million and the list's (bit/s) a 32-bit number, so the rate
    // in bit/s stays one; read only where the dialog shows it.
    const QList<QLineEdit *> rate = m_channelPanel->dataRateBoxes();
    fieldCheck()->addWhole(rate.value(0), 1, 1000000, QStringLiteral("Data rate"));
    fieldCheck()->addWhole(rate.value(1), 1, INT_MAX, QStringLiteral("Data rate"));
}

cCommonSetDlg::~cCommonSetDlg()
{
    // Placed in the dialog's layout or not, the panels are ours: the
    // threshold panel goes first, as the channel panel refers to it.
    delete m_thresholdPanel.data();
    delete m_channelPanel.data();
}

cChannelWidget *cCommonSetDlg::channelPanel() const { return m_channelPanel.data(); }

cThresWidget *cCommonSetDlg::thresholdPanel() const { return m_thresholdPanel.data(); }

PAFieldCheck *cCommonWidgetChange::fieldCheck()
{
    if (!m_fieldCheck)
        m_fieldCheck = new PAFieldCheck(this);
    return m_fieldCheck;
}

QString cCommonWidgetChange::invalidField() { return m_fieldCheck ? m_fieldCheck->problem(this) : QString(); }

// ---- filter widget base ----------------------------------------------------------

cCommonFilterDlg::cCommonFilterDlg(cProtocolFilter *filter, QWidget *parent)
    : cCommonWidgetChange(parent), m_filter(filter)
{
}

void cCommonFilterDlg::FilterClear()
{
    ResetChildWidgets(this);
    if (m_filter && m_filter->Blob() && m_filter->BlobLength() > 4)
        m_filter->Blob()[4] = 0;
    m_edited[0] = 0;
}

// ---- channel-panel groups ------------------------------------------------------

namespace {
struct ChannelGroupEntry {
    qint32 id;
    int group;
};
const ChannelGroupEntry kChannelGroups[] = {
    {100, 12}, {118, 12}, {119, 12}, {121, 12}, {125, 12}, {0x01100578, 12}, {0x011005AA, 12}, {0x0110060E, 12},
    {112, 12}, {126, 12}, {104, 11}, {102, 4},  {117, 4},  {101, 9},         {110, 14},        {111, 14},
    {122, 13}, {103, 16}, {113, 16}, {115, 16}, {124, 16}, {116, 16},        {0x01100514, 16}, {0, 0},
};
} // namespace

int ProtocolChannelGroup(qint32 protocolId)
{
    for (const ChannelGroupEntry *e = kChannelGroups; e->id != 0; ++e) {
        if (e->id == protocolId)
            return e->group;
    }
    return 0;
}
