#pragma once
// The widget bases of every protocol module's setting dialog and filter
// widget, which the page obtains through the registry (CreateSetDialog,
// CreateFilterWidget) and embeds in its own dialogs and docks:
//
//   cCommonWidgetChange  tracks whether the user edited any watched control;
//   cCommonSetDlg        adds the channel and threshold panels and the
//                        setting slots (OK, Cancel, Default);
//   cCommonFilterDlg     adds the filter slots (Apply, Clear, show the blob)
//                        and keeps the module's filter object.
//
// Also the per-protocol channel-panel group table and the range helper of
// the filter widgets. All of it runs on the GUI thread.

#include <QPointer>
#include <QWidget>

class QObject;
class PAFieldCheck;
class cChannelWidget;
class cProtocolFilter;
class cThresWidget;

class cCommonWidgetChange : public QWidget
{
    Q_OBJECT
public:
    explicit cCommonWidgetChange(QWidget *parent = nullptr);

    // Connects every line edit, radio button, combo box, check box, spin box
    // and group box below `root` so that a user edit sets both edited flags.
    void WatchChildWidgets(QWidget *root);
    // Clears line edits, sets combo boxes to their first entry, unchecks
    // check boxes and checkable group boxes below `root`; radio buttons and
    // spin boxes keep their state.
    void ResetChildWidgets(QWidget *root);

    // The first flag is cleared by the dialog when it has applied its values;
    // the second stays set once anything was edited.
    bool isEdited(int which = 0) const { return which >= 0 && which < 2 && m_edited[which] != 0; }
    void clearEdited(int which = 0)
    {
        if (which >= 0 && which < 2)
            m_edited[which] = 0;
    }
    QWidget *watchedRoot() const { return m_root; }

    // The number boxes the form reads, listed by the form (made on first use).
    PAFieldCheck *fieldCheck();
    // The first box whose text cannot be read ("<name>: ..."), marked and
    // given the focus; empty when the form's values can be taken.
    virtual QString invalidField();

public slots:
    void On_WidgetChange();

protected:
    quint8 m_edited[2] = {0, 0};
    QWidget *m_root = nullptr;   // borrowed
    PAFieldCheck *m_fieldCheck = nullptr;   // a child, made on first use
};

class cCommonSetDlg : public cCommonWidgetChange
{
    Q_OBJECT
public:
    explicit cCommonSetDlg(QWidget *parent = nullptr);
    ~cCommonSetDlg() override;

    cChannelWidget *channelPanel() const;
    cThresWidget *thresholdPanel() const;

public slots:
    // Write the controls into the module's settings blob.
    virtual void SettingOK() = 0;
    void SettingCancel() {}
    // Put the module's defaults into the controls.
    virtual void SettingDefault() = 0;
    // The hosting dialog's OK button was clicked (before SettingOK).
    virtual void on_CustDlgClickOK() {}

protected:
    // Both panels are made without a parent and deleted with the dialog,
    // whether or not the dialog put them in its layout.
    QPointer<cChannelWidget> m_channelPanel;
    QPointer<cThresWidget> m_thresholdPanel;
};

class cCommonFilterDlg : public cCommonWidgetChange
{
    Q_OBJECT
public:
    explicit cCommonFilterDlg(cProtocolFilter *filter = nullptr, QWidget *parent = nullptr);

    cProtocolFilter *filter() const { return m_filter; }

public slots:
    // Write the controls into the table's filter blob.
    virtual void FilterApply() = 0;
    // Shared clear: every control reset, the blob's enabled byte cleared, the
    // first edited flag cleared.
    virtual void FilterClear();
    // Show the filter blob in the controls.
    virtual void FilterUpdate2UI() = 0;

protected:
    cProtocolFilter *m_filter;   // the module's, borrowed
};

// The form (uic's Ui class) of a module's setting dialog or filter widget,
// the second base of the dialog's class: made with the dialog, set up on it
// by SetUpForm at the start of the dialog's constructor (when the dialog's
// own slots can be connected by name), deleted with it. The form's class
// need be complete only where the dialog is constructed.
template <class Form> class PAModuleForm {
public:
    PAModuleForm(const PAModuleForm &) = delete;
    PAModuleForm &operator=(const PAModuleForm &) = delete;

protected:
    PAModuleForm() : ui(new Form), m_deleteForm([](Form *form) { delete form; }) {}
    ~PAModuleForm() { m_deleteForm(ui); }
    // Lays the form out on the dialog, without the context-help button of a
    // window unless asked to keep it.
    void SetUpForm(QWidget *self, bool keepHelpButton = false)
    {
        ui->setupUi(self);
        if (!keepHelpButton)
            self->setWindowFlags(self->windowFlags() & ~Qt::WindowContextHelpButtonHint);
    }

    Form *ui;

private:
    void (*m_deleteForm)(Form *);
};

// Channel-panel group code of a protocol id (0 for an id not in the table).
int ProtocolChannelGroup(qint32 protocolId);

// Swaps the two values when high is below low.
template <typename T> inline void OrderRange(T &low, T &high)
{
    if (high < low) {
        const T t = low;
        low = high;
        high = t;
    }
}
