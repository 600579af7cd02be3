#include "la/trigger/protocols/i3c/ui/I3C_SingleTrigDlg.h"

#include "la/trigger/TrigRecord.h"
#include "la/trigger/protocols/i3c/I3CClause.h"
#include "la/trigger/protocols/i3c/ui/I3C_TrigObjWidget.h"

#include "ui_I3C_SingleTrigDlg.h"

#include <cstring>

namespace {
constexpr int kRecSlot = 363;
constexpr int kRecArea = 112;

std::unique_ptr<TRIG_RECORD> zeroedRecord()
{
    auto r = std::make_unique<TRIG_RECORD>();
    std::memset(static_cast<void*>(r.get()), 0, sizeof(TRIG_RECORD));
    return r;
}
} // namespace

I3C_SingleTrigDlg::I3C_SingleTrigDlg(const quint8* slot, const quint8* area, QWidget* parent)
    : QDialog(parent), ui(new Ui::I3C_SingleTrigDlg)
{
    ui->setupUi(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    auto work = zeroedRecord();
    if (slot)
        std::memcpy(m_slot.data(), slot, kSlotBytes);
    std::memcpy(work->bytes() + kRecSlot, m_slot.data(), kSlotBytes);
    if (area)
        std::memcpy(work->bytes() + kRecArea, area, kAreaBytes);
    m_event.reset(new I3C_TrigObj(0, 0));
    auto* editor = new I3C_TrigObjWidget(m_event.get());
    m_event->setEditor(editor);
    m_event->transfer(false, work.get());
    ui->verticalLayout_2->addWidget(editor);
    editor->show();
    ui->frame->setFixedSize(400, 450);
    adjustSize();
    if (area && (area[kAreaEnableByte] & 1))
        m_event->refreshEditor();
    else
        m_event->reset();
}

// The event (a member) deletes its editor before the frame would.
I3C_SingleTrigDlg::~I3C_SingleTrigDlg() = default;

I3C_TrigObjWidget* I3C_SingleTrigDlg::editor() const
{
    return m_event && m_event->editor() ? static_cast<I3C_TrigObjWidget*>(m_event->editor()->widget()) : nullptr;
}

void I3C_SingleTrigDlg::on_bnDefault_clicked() { m_event->reset(); }

void I3C_SingleTrigDlg::on_bnOK_clicked()
{
    auto work = zeroedRecord();
    // The enable bit stays what the caller passed: reading the editor does not
    // switch the event on.
    const bool enabled = m_event->isConfigured();
    m_event->transfer(true, work.get());
    m_event->setConfigured(enabled);
    quint8* rec = work->bytes();
    rec[231] = quint8((rec[231] & ~1u) | (enabled ? 1u : 0u));
    std::memcpy(m_slot.data(), rec + kRecSlot, kSlotBytes);
    std::memcpy(m_area.data(), rec + kRecArea, kAreaBytes);
    accept();
}

void I3C_SingleTrigDlg::on_bnCancel_clicked() { reject(); }
