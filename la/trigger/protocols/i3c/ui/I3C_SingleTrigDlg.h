#pragma once
// One I3C trigger event on its own, without a program: the event editor in a
// small dialog, exchanging the event as its 18-byte slot and the 128-byte
// per-event area of a trigger record (record bytes 363..380 and 112..239 of
// event 0). The protocol-analyzer packet-trigger settings (I3C, MCTP) open it.

#include <QDialog>

#include <array>
#include <memory>

class I3C_TrigObj;
class I3C_TrigObjWidget;

namespace Ui {
class I3C_SingleTrigDlg;
}

class I3C_SingleTrigDlg : public QDialog
{
    Q_OBJECT
public:
    static constexpr int kSlotBytes = 18;
    static constexpr int kAreaBytes = 128;
    // The area byte holding the enable bit of event 0 (record byte 231).
    static constexpr int kAreaEnableByte = 119;

    // slot: 18 bytes, area: 128 bytes (either may be null: zeros).
    I3C_SingleTrigDlg(const quint8* slot, const quint8* area, QWidget* parent = nullptr);
    ~I3C_SingleTrigDlg() override;

    // After an accepted run: the edited event's slot and per-event area.
    const std::array<quint8, kSlotBytes>& slot() const { return m_slot; }
    const std::array<quint8, kAreaBytes>& area() const { return m_area; }
    I3C_TrigObj* event() const { return m_event.get(); }
    I3C_TrigObjWidget* editor() const;

public slots:
    void on_bnDefault_clicked();
    void on_bnOK_clicked();
    void on_bnCancel_clicked();

private:
    std::unique_ptr<Ui::I3C_SingleTrigDlg> ui;
    std::unique_ptr<I3C_TrigObj> m_event;
    std::array<quint8, kSlotBytes> m_slot{};
    std::array<quint8, kAreaBytes> m_area{};
};
