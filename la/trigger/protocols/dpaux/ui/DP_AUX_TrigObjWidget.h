#pragma once
// The editor of one DP AUX trigger event: request or reply, the command or
// reply kind, the DPCD address from the register list of the chosen
// version (or typed), the length and up to 16 data bytes with "X" for a
// don't-care nibble. A stored pattern may also be raw bytes ("Custome"
// mode, which only a stored pattern switches on). It changes only its
// event; the event writes the record.
//
// The address list keeps the chosen address, not the item: an address the
// new list does not hold is kept as "Customize" with its text.

#include "la/trigger/protocols/common/ui/TrigEventEditor.h"

#include <QList>
#include <QWidget>

#include <memory>

class DP_AUX_TrigObj;
class QLabel;
class QLineEdit;

namespace pa::modules::dpaux {
struct DpcdRegister;
}

namespace Ui {
class DP_AUX_TrigObjWidget;
}

class DP_AUX_TrigObjWidget : public TrigEventEditor
{
    Q_OBJECT
public:
    explicit DP_AUX_TrigObjWidget(DP_AUX_TrigObj* event, QWidget* parent = nullptr);
    ~DP_AUX_TrigObjWidget() override;

    // At least the room of the fullest form, whatever the current choice shows.
    QSize sizeHint() const override { return m_fullHint.expandedTo(QWidget::sizeHint()); }

    void saveToObject() override;
    void loadFromObject() override;
    void resetFields() override;
    // Rebuilds the address list for a version row (0..17; others as 0) when
    // it differs from the current one.
    void setAddressListVersion(int v);
    int addressListVersion() const { return m_version; }
    int addressCount() const { return m_entries.size(); }
    QLineEdit* dataBox(int n) const { return n >= 0 && n < 20 ? m_boxes[n] : nullptr; }

    // The item of cbAddr (1-based) that lists `address`, or -1.
    int findAddressItem(int address) const;
    // The address item k lists; false for "Any address", "Customize" and beyond.
    bool addressOfItem(int k, int* address) const;
    // Shows `address`: its item, else "Customize" with its text.
    void selectAddress(int address);

    // The variant of a register the list shows for a version row under a
    // channel coding (bit 0 8b/10b, bit 1 128b/132b), -1 when none: the last
    // variant of the version, not "RESERVED", with the eDP 1.4 and
    // 0x2200..0x220F rules.
    static int PickDpcdVariant(const pa::modules::dpaux::DpcdRegister& entry, int versionRow, quint32 coding);
    // "%1" of an address: five upper-case hex digits.
    static QString FormatDpcdAddress(int address);

public slots:
    void on_cbTxRx_currentIndexChanged(int index);
    void on_cbCmd_currentIndexChanged(int index);
    void on_cbLen_currentIndexChanged(int index);
    void on_cbDataSize_currentIndexChanged(int index);
    void on_cbAddr_currentIndexChanged(int index);
    void on_cbCustome_clicked(bool checked);

private:
    void rebuildAddressList();
    void fillCommands(bool reply);
    void fillDataSizes(int last, int index);
    void setDataEnabled(bool e);
    // Boxes 0..count-1 enabled, the others of 0..15 disabled.
    void enableBoxes(int count);
    bool isReply() const;
    bool isRaw() const;
    // The address the editor shows (an item or a valid custom text), or -1.
    int chosenAddress() const;

    std::unique_ptr<Ui::DP_AUX_TrigObjWidget> ui;
    DP_AUX_TrigObj* m_event;
    QLineEdit* m_boxes[20] = {};
    QList<int> m_entries;   // register-list entries cbAddr shows (item k + 1 shows entry k)
    int m_version = 0;
    QSize m_fullHint;
};
