#pragma once
// The basic trigger dialogs: single level (type 2), pulse width (5) and timeout
// (6). Each shows the settings kept in the trigger record and on OK writes the
// pass count and its settings block into the record and builds the 256-byte
// basic form that the capture controller sends. The capture controller also
// drives them unseen to rebuild the form (see LaBasicTrigSession).

#include "la/trigger/BasicTrigForm.h"
#include "la/trigger/BasicTrigSession.h"
#include "la/trigger/LaTrigLabels.h"
#include "la/trigger/TrigRecord.h"

#include <QDialog>

#include <functional>
#include <memory>

namespace Ui {
class LaTrigSingle;
class LaTrigTimeout;
class LaTrigWidth;
}
class LaChannelTrigger;
class QStyledItemDelegate;
class QComboBox;
class QLineEdit;

class VirtualMultiTrig_UI : public QDialog
{
    Q_OBJECT
public:
    VirtualMultiTrig_UI(TRIG_RECORD* record, QWidget* parent = nullptr);

    virtual void setTriggerBuffer(const quint8* form) = 0;
    virtual quint8* triggerBuffer(quint8* out) = 0;
    // In place of the page's waveform area: its label rows.
    virtual void setLabels(const LaTrigLabels& labels) { m_labels = labels; }
    virtual void setSettingsBlock(quint8* block) { m_settings = block; }
    virtual void setSampleRate(quint64 hz) { m_sampleRate = hz; }
    virtual void setChannelShift(int shift) { m_channelShift = shift; }
    virtual void rebuildTriggerBuffer() {}

    qint32 passCount() const { return m_passCount; }
    void setPassCount(qint32 n) { m_passCount = n; }
    QList<int> usedChannels() const { return m_usedChannels; }
    const quint8* workingForm() const { return m_form; }

protected:
    quint8 m_form[kTrigBasicFormSize];
    quint8* m_settings = nullptr;
    LaTrigLabels m_labels;
    TRIG_RECORD* m_record;
    quint64 m_sampleRate = kTrigDefaultSampleRate;
    qint32 m_passCount = 0;
    int m_channelShift = 0;
    QList<int> m_usedChannels;
};

class LaTrigSingle : public VirtualMultiTrig_UI
{
    Q_OBJECT
public:
    LaTrigSingle(TRIG_RECORD* record, int channelCount, quint8 unused, QWidget* parent = nullptr);
    ~LaTrigSingle() override;

    void setTriggerBuffer(const quint8* form) override;
    quint8* triggerBuffer(quint8* out) override;
    void setLabels(const LaTrigLabels& labels) override;
    void setSettingsBlock(quint8* block) override;

    LaChannelTrigger* channelRow() const { return m_rows[0]; }
    LaLabelModel* labelModel() const { return m_model; }
    Ui::LaTrigSingle* form() const { return ui.get(); }

public slots:
    void on_bnCancel_clicked();
    void on_bnOK_clicked();
    void on_bnDefault_clicked();
    void on_tbSelectType_currentChanged(int index);
    void on_tbLabelSetting_clicked(const QModelIndex& index);
    void on_SelEdgeTrig();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    std::unique_ptr<Ui::LaTrigSingle> ui;
    LaChannelTrigger* m_rows[4] = {};
    LaLabelModel* m_model = nullptr;
    QStyledItemDelegate* m_delegate = nullptr;
    bool m_guard = false;
};

// The value and pattern handling the timeout and width dialogs share.
class LaLabelValueDialog : public VirtualMultiTrig_UI
{
    Q_OBJECT
public:
    using VirtualMultiTrig_UI::VirtualMultiTrig_UI;

    void setTriggerBuffer(const quint8* form) override;
    quint8* triggerBuffer(quint8* out) override;

protected:
    int labelWidthOf(const QString& name) const { return laTrigLabelWidth(m_labels, name); }
    BasicPattern patternOfLabel(int index, quint64 value) const;
    QPixmap previewBase(const QSize& size) const;
    // The label names into the label box (without reading the controls).
    void fillLabelBox(QComboBox* box, const LaTrigLabels& labels);
    // The value of the controls: the 0/1 box for one channel, the hexadecimal text otherwise.
    quint64 valueOfControls(const QComboBox* valueBox, const QLineEdit* valueEdit) const;
    // Shows the value in the box or the edit by the label's width.
    void showValue(QComboBox* valueBox, QLineEdit* valueEdit) const;
    // Marks a value too large for the selected label.
    void markValue(QLineEdit* valueEdit, const QComboBox* labelBox) const;

    QString m_name;
    quint64 m_value = 0;
    int m_width = 1;
    bool m_guard = true;
};

class LaTrigTimeout : public LaLabelValueDialog
{
    Q_OBJECT
public:
    LaTrigTimeout(TRIG_RECORD* record, QWidget* parent = nullptr);
    ~LaTrigTimeout() override;

    void setLabels(const LaTrigLabels& labels) override;
    void setSettingsBlock(quint8* block) override;

    Ui::LaTrigTimeout* form() const { return ui.get(); }
    qint64 timeNs() const { return m_timeNs; }
    int unit() const { return m_unit; }
    quint64 value() const { return m_value; }

public slots:
    void on_bnOK_clicked();
    void on_cbChLabelSel_currentIndexChanged(int index);
    void on_cbChValue_currentIndexChanged(int index);
    void on_edChValue_textChanged(const QString& text);
    void on_edTimeValue_textChanged(const QString& text);
    void on_pbTimeUnit_clicked();
    void on_bnCancel_clicked();
    void on_bnDefault_clicked();
    void on_ckMatch_clicked();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void loadDefaults();
    void refreshControls();
    void readControls();
    void drawPreview();

    std::unique_ptr<Ui::LaTrigTimeout> ui;
    qint64 m_timeNs = 10000;
    int m_unit = 2;
    bool m_anyValue = false;
};

class LaTrigWidth : public LaLabelValueDialog
{
    Q_OBJECT
public:
    LaTrigWidth(TRIG_RECORD* record, QWidget* parent = nullptr);
    ~LaTrigWidth() override;

    void setLabels(const LaTrigLabels& labels) override;
    void setSettingsBlock(quint8* block) override;
    void rebuildTriggerBuffer() override;

    Ui::LaTrigWidth* form() const { return ui.get(); }
    qint64 t1Ns() const { return m_t1; }
    qint64 t2Ns() const { return m_t2; }
    int condition() const { return m_condition; }

public slots:
    void on_bnOK_clicked();
    void on_cbChLabelSel_currentIndexChanged(int index);
    void on_cbChValue_currentIndexChanged(int index);
    void on_edChValue_textChanged(const QString& text);
    void on_edTimeValue_textChanged(const QString& text);
    void on_pbTimeUnit_clicked();
    void on_bnCancel_clicked();
    void on_bnDefault_clicked();
    void on_pbTimeUnit_2_clicked();
    void on_edTimeValue_2_textChanged(const QString& text);
    void on_cbCondition_currentIndexChanged(int index);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void loadDefaults();
    void refreshControls();
    void readControls();
    void showSecondRow();
    void drawPreview();

    std::unique_ptr<Ui::LaTrigWidth> ui;
    qint64 m_t1 = 10000;
    qint64 m_t2 = 20000;
    int m_unit1 = 2;
    int m_unit2 = 2;
    int m_condition = 0;
};

struct CHINFO;
// The page's label rows as the basic dialogs read them: name, kind and channel
// list of each row; a protocol row (kind 2) takes its decoder's channels from
// `decoderChannels` (none when not given).
LaTrigLabels laTrigLabelsFromRows(const CHINFO* rows, int count,
                                  const std::function<QList<int>(int row)>& decoderChannels = {});

// The dialog of a basic trigger type driven by the capture controller's session:
// built on the record, given the labels, rate, pass count, current form and
// settings block, run modally (parent: the sending widget), and on OK the form,
// pass count and used channels go back into the session. Install it with
// LaCapture::setBasicTriggerEditor (the labels come from the page).
bool laRunBasicTriggerDialog(QObject* sender, LaBasicTrigSession& session, const LaTrigLabels& labels);
// The dialog of the session's type, set up as the controller sets it up (not shown).
VirtualMultiTrig_UI* laMakeBasicTriggerDialog(LaBasicTrigSession& session, const LaTrigLabels& labels,
                                              QWidget* parent);
