#pragma once
// PAProtocolDlg ("Protocol Select"): the protocols the page's instrument
// offers on the left, the setting panel of the protocol under the cursor on
// the right. While the user browses, the dialog really selects each module in
// the page's context and keeps every protocol's edited settings in a private
// copy of the page's settings store; OK hands the choice and the copy to the
// page, Cancel (or closing the window) selects the protocol of the opening
// again with its stored settings.

#include "pa/framework/ui/cCommonSetDlg.h"

#include <QDialog>
#include <QPointer>
#include <QStringList>
#include <QTimer>

#include <memory>

class PAProtocolSettingsStore;
class PASubWindow;
class QCloseEvent;
class QListWidgetItem;


namespace Ui { class PAProtocolDlg; }

// The trademark note of the MIPI names among the protocol names (empty when
// none of them appears).
QString PATrademarkNote(const QStringList &names);

class PAProtocolDlg : public QDialog
{
    Q_OBJECT
public:
    explicit PAProtocolDlg(PASubWindow *page);
    ~PAProtocolDlg() override;

    qint32 selectedId() const { return iSelectedId; }
    int closedBy() const { return iClosedBy; }
    cCommonSetDlg *settingWidget() const { return pSetWidget; }
    PAProtocolSettingsStore *storeCopy() const { return pStoreCopy.get(); }
    // Selects the row of a protocol id (false when the list lacks it).
    bool selectProtocol(qint32 id);

signals:
    void okClick();
    void cancelClick();
    void applyClick();
    void defaultClick();

public slots:
    void on_protocolList_itemDoubleClicked(QListWidgetItem *item) { Q_UNUSED(item); }
    void on_protocolList_currentRowChanged(int currentRow);
    void on_okButton_clicked();
    void on_applyButton_clicked();
    void on_defaultButton_clicked() { emit defaultClick(); }
    void on_TimeOut();
    void on_CancelButton_clicked();

protected:
    void closeEvent(QCloseEvent *e) override;

private:
    void cancelPath();
    void dropSetWidget();
    // The setting panel has a box it cannot read: said in a warning box
    // (the box marked), and nothing of the panel is taken.
    bool refusesSettings();

    qint32 iSelectedId = -1;
    qint32 iOriginalId = -1;
    QTimer tmApply;
    Ui::PAProtocolDlg *ui;
    QPointer<cCommonSetDlg> pSetWidget;
    std::unique_ptr<PAProtocolSettingsStore> pStoreCopy;
    PASubWindow *pParentPage;
    int iClosedBy = -1;
};
