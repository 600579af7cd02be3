#include "la/trigger/protocols/t1s/ui/XBaseT1S_SingleTrigDlg.h"

#include "la/trigger/protocols/t1s/ui/XBaseT1S_TrigObjWidget.h"

#include "ui_XBaseT1S_SingleTrigDlg.h"

#include <QLayout>

#include <cstring>

using namespace T1sTrig;

namespace {
constexpr int kObjectsOffset = 112;
static_assert(XBaseT1S_SingleTrigDlg::kConfiguredByte == 230 - kObjectsOffset, "record byte 230");
} // namespace

XBaseT1S_SingleTrigDlg::XBaseT1S_SingleTrigDlg(const XBaseT1S_EventSlot* event, const quint8* objectBytes,
                                               QWidget* parent)
    : QDialog(parent), ui(new Ui::XBaseT1S_SingleTrigDlg), m_event(new XBaseT1S_TrigObj(0, 0))
{
    ui->setupUi(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    std::memset(&m_slot, 0, sizeof m_slot);
    std::memset(m_objectBytes, 0, sizeof m_objectBytes);
    alignas(8) TRIG_RECORD rec;
    std::memset(rec.bytes(), 0, sizeof rec);
    if (event) {
        m_slot = *event;
        std::memcpy(rec.bytes() + Rec::Slots, event, sizeof *event);
    }
    if (objectBytes) {
        std::memcpy(m_objectBytes, objectBytes, kObjectBytes);
        std::memcpy(rec.bytes() + kObjectsOffset, objectBytes, kObjectBytes);
    }
    auto* editor = new XBaseT1S_TrigObjWidget(m_event.get());
    m_event->setEditor(editor);
    m_event->transfer(false, &rec);
    ui->frame->layout()->addWidget(editor);
    editor->show();
    ui->frame->setMinimumSize(editor->sizeHint());
    adjustSize();
    if (objectBytes && objectBytes[kConfiguredByte])
        m_event->refreshEditor();
    else
        m_event->reset();
}

XBaseT1S_SingleTrigDlg::~XBaseT1S_SingleTrigDlg()
{
    // The event owns its editor, which sits in the frame.
    if (m_event && m_event->editor() && m_event->editor()->widget())
        m_event->editor()->widget()->setParent(nullptr);
    m_event.reset();
}

XBaseT1S_TrigObjWidget* XBaseT1S_SingleTrigDlg::editor() const
{
    return m_event ? static_cast<XBaseT1S_TrigObjWidget*>(m_event->editor()) : nullptr;
}

QString XBaseT1S_SingleTrigDlg::message() const { return ui->lbMessage->text(); }

void XBaseT1S_SingleTrigDlg::on_bnOK_clicked()
{
    const QString problem = editor() ? editor()->invalidField() : QString();
    ui->lbMessage->setText(problem);
    if (!problem.isEmpty())
        return;
    alignas(8) TRIG_RECORD rec;
    std::memset(rec.bytes(), 0, sizeof rec);
    m_event->transfer(true, &rec);
    std::memcpy(&m_slot, rec.bytes() + Rec::Slots, sizeof m_slot);
    std::memcpy(m_objectBytes, rec.bytes() + kObjectsOffset, kObjectBytes);
    accept();
}

void XBaseT1S_SingleTrigDlg::on_bnCancel_clicked() { reject(); }

void XBaseT1S_SingleTrigDlg::on_bnDefault_clicked() { m_event->reset(); }
