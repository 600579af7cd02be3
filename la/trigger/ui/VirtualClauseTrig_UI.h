#pragma once
// The base of every protocol (clause) trigger dialog: the program editor that
// all families share (a column of state buttons with the flow of the program
// drawn over it, the object tabs of the state under the mouse, add and delete
// controls, the Trigger button and the advanced panel of a condition state), and
// the operations through which the capture controller builds default records and
// firmware buffers without knowing the family.
//
// A family derives from it, builds its form (protocol options, signal channels,
// OK, Cancel, Default), creates its clause program on the same record and hands
// it over with setClause, calls buildProgramEditor with the host widget of its
// form, fills its widgets and calls transferUi(false) (and its Default handler
// when the record holds no program). It supplies its event editor (through its
// X_TrigObj) and its firmware buffer; everything else has a working default here.
//
// One name per operation. The families' own descriptions name some of them
// otherwise; they are these:
//   transferSettings, transferDialog (save / load)   -> transferUi
//   initDefaultRecord, setDefaultRecord               -> defaultRecord
//   initRecordForChannels, initRecordForConversion,
//   setDefaultRecordForChannels                       -> conversionDefaultRecord
//   updateTimingFromRate, updateBitTiming             -> rescaleToSampleRate
//   signalNames                                       -> portSignalNames
//   transferRecord (event objects)                    -> cTrigObj::transfer
//   setRecordRevision, setRecordMark (clause)         -> cClauseTrig_Virtual::setFormatWord
//   fRecordValid (clause)                             -> cClauseTrig_Virtual::isProgramPresent
//   setChannel / channel (clause)                     -> setSignalChannel / signalChannel
//   the clause's "configured" or "settings valid"     -> cClauseTrig_Virtual::isProgramPresent
//   transferObject / resetObject (event objects)      -> cTrigObj::transfer / cTrigObj::reset
//   the event editor's saveToObject, loadFromObject,
//   resetFields                                       -> cTrigObjEditor::applyToObject,
//                                                        refreshFromObject, resetEditor
// A family's answers to the capture controller (work mode, port, buffer length)
// are also registered without widgets (la/trigger/TrigFamily.h).

#include "la/trigger/ClauseEditorModel.h"
#include "la/trigger/ClauseTrig.h"
#include "la/trigger/FwTrigBuffer.h"
#include "la/trigger/TrigRecord.h"

#include <QDialog>
#include <QList>
#include <QPointer>
#include <QSize>
#include <QStringList>

#include <memory>

class QLabel;
class QPainter;
class QPushButton;
class QGroupBox;
class cKvTabCtrl;
class cClauseObjBtn;
class cKvClosableBtn;
class ClauseAdvSetting;

class VirtualClauseTrig_UI : public QDialog
{
    Q_OBJECT
public:
    VirtualClauseTrig_UI(TRIG_RECORD* record, QWidget* parent = nullptr);
    ~VirtualClauseTrig_UI() override;

    virtual void setFamilyFlag(bool on) { m_familyFlag = on; }
    virtual void setFamilyPointer(void* p) { m_familyPointer = p; }
    virtual int fwBufferLength() = 0;
    // A new buffer (array new, zeroed, fwBufferLength bytes) with the channel
    // header and the packed program and protocol block of the record; the caller
    // frees it with array delete. Fills the used-channel list.
    // A null buffer when the record cannot be sent; fwBufferError then says why.
    virtual quint8* buildFwBuffer() = 0;
    // Why the last buildFwBuffer gave no buffer (empty: it gave one, or the
    // family has no reason to tell).
    QString fwBufferError() const { return m_fwBufferError; }
    // true: the editor, the family's widgets and the protocol into the clause and
    // the clause's record into the dialog's record; false: the other way.
    virtual bool transferUi(bool toClause);
    // The family's default record (zeroed, header word, the rate kept).
    virtual void defaultRecord(TRIG_RECORD* record, bool protocolPort);
    virtual void familyHook() {}
    virtual void rescaleToSampleRate(TRIG_RECORD*) {}
    virtual void resetProgram();
    virtual bool usesProtocolPort() { return false; }
    virtual QStringList* portSignalNames(QStringList* out)
    {
        if (out)
            out->clear();
        return out;
    }
    virtual int firstMappedChannel() { return -1; }
    virtual void conversionDefaultRecord(TRIG_RECORD*, const QList<int>&, int, bool, const void*, int) {}

    void buildProgramEditor(QWidget* host, int maxEvents, QSize editorSize, int familyValue, bool showAndOr);
    QList<int> usedChannels() const { return m_usedChannels; }
    // Why the record, as it stands, cannot be sent: buildFwBuffer tried on a
    // copy of it (the record and the used channels stay as they were); empty
    // when it can.
    QString bufferRefusal();
    // "Event N, <field>." for the first event of the program whose editor holds
    // a box that cannot be read; that event's editor is brought into view with
    // the box marked. Empty when every box can be read.
    QString eventFieldProblem();
    // What OK does: the first problem of ownProblem (the family's boxes and
    // checks), eventFieldProblem and bufferRefusal (tried on the program OK
    // would store) is shown (on the message line when given, else in a
    // message box) and OK refused, the record as it was; without one the
    // program is written into the record and the dialog accepted.
    bool acceptProgram(const QString& ownProblem = QString(), QLabel* message = nullptr);
    void setDefaultButton(QPushButton* button) { m_defaultButton = button; }
    void syncTimingRate(bool keep, TRIG_RECORD* record);
    void transferStates(bool toClause);
    void rebuildProgramFromObjects();
    void paintStateFlow(QPainter* painter);

    TRIG_RECORD* record() const { return m_record; }
    void setRecord(TRIG_RECORD* record);
    cClauseTrig_Virtual* clause() const { return m_clause.get(); }
    ClauseEditorModel* editorModel() const { return m_model.get(); }
    // Widgets of the editor, for the families and the tests.
    cClauseObjBtn* stateButton(int i) const { return m_buttons[i]; }
    cKvClosableBtn* triggerButton() const { return m_btnTrigger; }
    QPushButton* stateAddButton() const { return m_btnAddState; }
    QPushButton* counterAddButton() const { return m_btnAddCounter; }
    QPushButton* advancedButton() const { return m_btnAdvanced; }
    QPushButton* cornerButton() const { return m_btnCorner; }
    cKvTabCtrl* objectTabs() const { return m_tabs; }
    QGroupBox* objectGroup() const { return m_group; }
    ClauseAdvSetting* advancedPanel() const { return m_advPanel; }
    QWidget* editorHost() const { return m_host; }

signals:
    void sig_CollectUIData(quint64 ui64Item);

public slots:
    void on_BtnTouch(QWidget* pWidget);
    void on_BtnClicked(QWidget* pWidget);
    void on_BtnCrossClick(QWidget* pWidget);
    void OnBnClickedBnAddcnter();
    void OnBnClickedBnDelete();
    void OnBnClickedClear();
    void OnBnClickedBnAddstate();
    void OnBnClickedBnAddevent();
    void OnBnClickedTrigger();
    void onTabClickCloseEvent();
    void onBnClickedAndORCondition();
    void onBnClickedAdvSetting();
    void onAdvSettingUpdate(int iTimer1Cond, int iTimer2Cond, int iResetCond);
    void onEditValueErr(QObject* pEdit, bool fErr);

protected:
    // The family's program (owned from now on).
    void setClause(cClauseTrig_Virtual* clause);
    // The family's own widgets into (true) or out of (false) the clause.
    virtual void transferFamilyWidgets(bool) {}
    // The family's protocol block of a default record (after the header).
    virtual void familyDefaults(TRIG_RECORD*, bool) {}
    // Packs the record into a new buffer of fwBufferLength bytes with the given
    // signal channels (the header) and family layout; fills the used channels.
    quint8* packFamilyBuffer(const QList<int>& signalChannels, bool onProtocolPort, qint32 trigType);
    // buildFwBuffer of a family whose engine builds from the record (the
    // dialog's own, or `from`): the builder's buffer (a new array), the used
    // channels and the reason of a refusal kept.
    quint8* buildFromRecord(const ClauseFwBuilder& builder, const TRIG_RECORD* from = nullptr);
    void paintEvent(QPaintEvent* event) override;

    QList<int> m_usedChannels;
    QString m_fwBufferError;
    TRIG_RECORD* m_record;

private:
    void refreshButtonBar();
    // The form's group around the editor host as wide as the host needs.
    void fitHostGroup();
    void refreshObjectTabs();
    void showCurrentObjectEditor();
    void hideEventEditors();
    int buttonIndexOf(QWidget* w) const;
    void addAdvancedPanel();
    void drawArrowHead(QPainter* p, QPointF tip, int direction, const QColor& color);
    void drawLegendArrow(QPainter* p, QPointF at, const QColor& color, const QString& label, Qt::PenStyle style);
    void drawActionMarks(QPainter* p);
    QRectF buttonRect(int i) const;

    std::unique_ptr<cClauseTrig_Virtual> m_clause;
    std::unique_ptr<ClauseEditorModel> m_model;
    QPushButton* m_defaultButton = nullptr;
    QSize m_editorSize;
    int m_familyValue = 0;
    bool m_familyFlag = false;
    void* m_familyPointer = nullptr;
    QWidget* m_host = nullptr;
    QLabel* m_lbRun = nullptr;
    QGroupBox* m_group = nullptr;
    cKvTabCtrl* m_tabs = nullptr;
    cClauseObjBtn* m_buttons[kClauseButtons] = {};
    cKvClosableBtn* m_btnTrigger = nullptr;
    QPushButton* m_btnAddState = nullptr;
    QPushButton* m_btnAddCounter = nullptr;
    QPushButton* m_btnAnd = nullptr;
    QPushButton* m_btnOr = nullptr;
    QPushButton* m_btnCorner = nullptr;
    QPushButton* m_btnAdvanced = nullptr;
    ClauseAdvSetting* m_advPanel = nullptr;
    bool m_advAvailable = false;
    bool m_advExpanded = false;
    int m_lastCurrent = -1;
};
