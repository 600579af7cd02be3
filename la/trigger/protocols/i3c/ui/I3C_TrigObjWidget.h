#pragma once
// The editor of one I3C trigger event: a private transfer (target address with
// R/W and ACK) or a Common Command Code frame (the CCC with its T bit), then up
// to four SDR data bytes with their T bits, one HDR-DDR word with its preamble
// (ENTHDR0..2), or the first four bytes of an ENTDAA answer packed as the
// instrument compares them. It changes only its event; the event writes the
// record. It also serves the single-event dialog (I3C_SingleTrigDlg).

#include "la/trigger/protocols/common/ui/TrigEventEditor.h"

#include <QWidget>

#include <memory>

class I3C_TrigObj;
class QComboBox;
class QLineEdit;

class cEditValueChecker;

namespace Ui {
class I3C_TrigObjWidget;
}

namespace I3CTrigCcc {
constexpr int kEntries = 259;
constexpr int kAllBroadcast = 257;   // every code 00h..7Fh
constexpr int kAllDirect = 258;      // every code 80h..FFh
constexpr int kRstdaa = 7;
constexpr int kEntdaa = 8;
constexpr int kEnthdr0 = 33;
// The text of CCC list entry k (0..258).
QString entryText(int k);
} // namespace I3CTrigCcc

class I3C_TrigObjWidget : public TrigEventEditor
{
    Q_OBJECT
public:
    explicit I3C_TrigObjWidget(I3C_TrigObj* event, QWidget* parent = nullptr);
    ~I3C_TrigObjWidget() override;

    void saveToObject() override;
    void loadFromObject() override;
    void resetFields() override;
    void updateOffsetControls();
    void setEntdaaMode(bool on);
    void showEntdaaData();
    void packEntdaaData();

    QLineEdit* dataEdit(int k) const;
    QComboBox* dataT(int k) const;

public slots:
    void on_raAnyPos_clicked();
    void on_raFixOfs_clicked();
    void on_raAnyPos_HDR_clicked();
    void on_raFixOfs_HDR_clicked();
    void on_cbCCC_currentIndexChanged(int index);
    void on_spOffset_valueChanged(int value);

private:
    bool entdaaDataShown() const;
    void fillTChoices();

    std::unique_ptr<Ui::I3C_TrigObjWidget> ui;
    cEditValueChecker* m_hdrChecker;   // the HDR word, apart from the SDR boxes
    I3C_TrigObj* m_event;
    bool m_loading = false;
    bool m_entdaaMode = false;
};
