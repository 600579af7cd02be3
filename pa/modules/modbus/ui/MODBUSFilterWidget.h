#pragma once
// The Modbus filter panel: the address and the function code whose frames
// are hidden, written into the module's 1072-byte filter blob.

#include "pa/framework/ui/cCommonSetDlg.h"

#include <QVector>

namespace Ui { class MODBUSFilterWidget; }

namespace pa::modules::modbus {

class cMODBUSFilter;

class MODBUSFilterWidget : public cCommonFilterDlg, public PAModuleForm<Ui::MODBUSFilterWidget>
{
    Q_OBJECT
public:
    explicit MODBUSFilterWidget(cMODBUSFilter *filter, QWidget *parent = nullptr);

    // The byte values of an edit's text: its first eight characters, hex
    // digits paired from the left ('x' takes back the digit before it, other
    // characters are skipped, an odd last digit is dropped).
    static QVector<qint32> ParseBytes(const QString &text);
    // What an edit keeps of typed text: hex digits only, the first two, upper case.
    static QString EditText(const QString &typed);

public slots:
    void FilterApply() override;
    void FilterUpdate2UI() override;
    void on_m_edAddrValue_textChanged(const QString &text);
    void on_m_edFuncValue_textChanged(const QString &text);

private:
    cMODBUSFilter *m_modbusFilter;
};

} // namespace pa::modules::modbus
