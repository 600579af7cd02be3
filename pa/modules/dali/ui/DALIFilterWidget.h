#pragma once
// The DALI filter panel: address/data range conditions, the excluded
// commands (the 256 standard and 32 special commands) and the hidden
// address classes, written into the module's 1480-byte filter blob.

#include "pa/framework/ui/cCommonSetDlg.h"

namespace Ui { class DALIFilterWidget; }
class QListWidgetItem;

namespace pa::modules::dali {

class cDALIFilter;

class DALIFilterWidget : public cCommonFilterDlg, public PAModuleForm<Ui::DALIFilterWidget>
{
    Q_OBJECT
public:
    explicit DALIFilterWidget(cDALIFilter *filter, QWidget *parent = nullptr);

    // What an edit keeps of typed text: hexadecimal digits only, the first two, upper case.
    static QString EditText(const QString &typed);
    // A condition's list entry, from its kind and bounds: "10<= Address <=20, 05<= Data ".
    static QString ConditionText(quint8 kind, const quint16 bounds[4]);

    int conditionCount() const { return m_conditionCount; }

public slots:
    void FilterApply() override;
    void FilterClear() override;
    void FilterUpdate2UI() override;
    void on_pbSelAll_clicked();
    void on_pbClrAll_clicked();
    void on_lineEdit_textChanged(const QString &text);
    void on_lineEdit_2_textChanged(const QString &text);
    void on_lineEdit_3_textChanged(const QString &text);
    void on_lineEdit_4_textChanged(const QString &text);
    void on_pbAdd_clicked();
    void on_pbDelete_clicked();
    void on_listWidget_2_itemPressed(QListWidgetItem *item);

private:
    // The working copy, the lists and the class boxes from the blob.
    void loadFromBlob();
    void filterEdit(int which, const QString &text);

    cDALIFilter *m_daliFilter;
    // The working copy, written into the blob only by FilterApply.
    int m_conditionCount = 0;
    quint8 m_kind[20] = {};
    quint16 m_bounds[20][4] = {};
};

} // namespace pa::modules::dali
