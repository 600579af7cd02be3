#include "la/config/ui/LaUserComment.h"

#include "core/settings/SettingsPaths.h"
#include "ui_LaUserComment_Pic.h"
#include "ui_LaUserComment_Text.h"

#include "core/settings/LabelFonts.h"

#include <QBuffer>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QPainter>
#include <QSizeGrip>

namespace {

QFont noteFont()
{
    return getLabelFont(2);
}

} // namespace

LaUserComment::LaUserComment(LaNote *note, QWidget *parent) : QWidget(parent, Qt::SubWindow), m_note(note)
{
    setWindowModality(Qt::NonModal);
    setGeometry(note->info.iWndX, note->info.iWndY, qMax(50, note->info.iWndWidth), qMax(50, note->info.iWndHeight));
    m_textCheck.setSingleShot(true);
}

void LaUserComment::finishForm(QVBoxLayout *layout, QLineEdit *title)
{
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    setAutoFillBackground(true);
    setGeometry(m_note->info.iWndX, m_note->info.iWndY, qMax(50, m_note->info.iWndWidth),
                qMax(50, m_note->info.iWndHeight));
    m_grip = new QSizeGrip(this);
    layout->addWidget(m_grip, 0, Qt::AlignBottom | Qt::AlignRight);
    title->setText(m_note->title());
}

void LaUserComment::setTimeMapping(TimeToX timeToX, XToTime xToTime)
{
    m_timeToX = std::move(timeToX);
    m_xToTime = std::move(xToTime);
}

void LaUserComment::storeGeometry()
{
    COMMENT_INFO &c = m_note->info;
    c.iWndX = x();
    c.iWndY = y();
    c.iWndWidth = width();
    c.iWndHeight = height();
}

void LaUserComment::onWfmAreaTSChanged()
{
    COMMENT_INFO &c = m_note->info;
    if (c.iPinned == 1) {
        if (m_timeToX)
            move(m_timeToX(c.i64AnchorTime), y());
        storeGeometry();
    } else if (c.iPinned == 0) {
        storeGeometry();
        if (m_xToTime)
            c.i64AnchorTime = m_xToTime(x());
    }
}

void LaUserComment::enterEvent(QEvent *e)
{
    setCursor(Qt::OpenHandCursor);
    QWidget::enterEvent(e);
}

void LaUserComment::leaveEvent(QEvent *e)
{
    unsetCursor();
    QWidget::leaveEvent(e);
}

void LaUserComment::mousePressEvent(QMouseEvent *e)
{
    setCursor(Qt::ClosedHandCursor);
    m_pressOffset = e->pos();
    m_dragging = true;
}

void LaUserComment::mouseMoveEvent(QMouseEvent *e)
{
    if (!m_dragging || !parentWidget())
        return;
    move(parentWidget()->mapFromGlobal(e->globalPos()) - m_pressOffset);
    storeGeometry();
    if (m_xToTime)
        m_note->info.i64AnchorTime = m_xToTime(x());
    parentWidget()->update();
}

void LaUserComment::mouseReleaseEvent(QMouseEvent *)
{
    setCursor(Qt::OpenHandCursor);
    m_dragging = false;
}

void LaUserComment::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    m_note->info.iWndWidth = width();
    m_note->info.iWndHeight = height();
    if (parentWidget())
        parentWidget()->update();
}

void LaUserComment::keyPressEvent(QKeyEvent *e)
{
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter)
        return;   // swallowed: they do not reach the page
    QWidget::keyPressEvent(e);
}

void LaUserComment::paintBackground(QPainter &p)
{
    p.fillRect(rect(), QColor(255, 255, 179));
    p.setPen(QColor(86, 86, 86));
    p.drawRect(0, 0, width() - 2, height() - 2);
}

void LaUserComment::showDockIcon(QAbstractButton *dockButton)
{
    dockButton->setIcon(QIcon(m_note->info.iPinned ? QStringLiteral(":/icon/res/UserCmt_Pin.png")
                                                   : QStringLiteral(":/icon/res/UserCmt_UnPin.png")));
}

void LaUserComment::toggleDock(QAbstractButton *dockButton)
{
    m_note->info.iPinned = m_note->info.iPinned ? 0 : 1;
    showDockIcon(dockButton);
}

void LaUserComment::minimize()
{
    m_note->info.iVisible = 0;
    hide();
    if (parentWidget())
        parentWidget()->update();
    emit sig_DataChanged();
}

// ---- text note ---------------------------------------------------------------

LaUserComment_Text::LaUserComment_Text(LaNote *note, QWidget *parent)
    : LaUserComment(note, parent), ui(new Ui::LaUserComment_Text)
{
    ui->setupUi(this);
    finishForm(ui->verticalLayout, ui->edTitle);
    ui->edDescription->setPlainText(note->description());
    showDockIcon(ui->bnDock);
    connect(&m_textCheck, &QTimer::timeout, this, &LaUserComment_Text::on_TextCheckTimer);
    applyNoteFont();
}

LaUserComment_Text::~LaUserComment_Text() = default;

void LaUserComment_Text::applyNoteFont()
{
    ui->edTitle->setFont(noteFont());
    ui->edDescription->setFont(noteFont());
}

void LaUserComment_Text::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    paintBackground(p);
}

void LaUserComment_Text::on_edTitle_editingFinished() { on_TextCheckTimer(); }
void LaUserComment_Text::on_edDescription_textChanged() { m_textCheck.start(500); }
void LaUserComment_Text::on_edTitle_textChanged(const QString &) { m_textCheck.start(500); }
void LaUserComment_Text::on_edTitle_returnPressed() { on_TextCheckTimer(); }

void LaUserComment_Text::on_TextCheckTimer()
{
    m_textCheck.stop();
    LaNoteList::setTitle(*m_note, ui->edTitle->text());
    LaNoteList::setDescription(*m_note, ui->edDescription->toPlainText());
    emit sig_DataChanged();
}

void LaUserComment_Text::on_bnDock_clicked() { toggleDock(ui->bnDock); }
void LaUserComment_Text::on_bnMinimize_clicked() { minimize(); }
void LaUserComment_Text::on_bnDelete_clicked() { emit sig_CommentDelete(this); }

// ---- picture note ------------------------------------------------------------

LaUserComment_Pic::LaUserComment_Pic(LaNote *note, QWidget *parent)
    : LaUserComment(note, parent), ui(new Ui::LaUserComment_Pic)
{
    ui->setupUi(this);
    finishForm(ui->verticalLayout, ui->edTitle);
    m_picture = QPixmap(QStringLiteral(":/icon/res/UserPic_None.png"));
    if (!note->data.isEmpty() && m_picture.loadFromData(note->data, "PNG"))
        m_noPicture = false;
    else
        m_picture = QPixmap(QStringLiteral(":/icon/res/UserPic_None.png"));
    showDockIcon(ui->bnDock);
    connect(&m_textCheck, &QTimer::timeout, this, &LaUserComment_Pic::on_TextCheckTimer);
    applyNoteFont();
}

LaUserComment_Pic::~LaUserComment_Pic() = default;

void LaUserComment_Pic::applyNoteFont()
{
    ui->edTitle->setFont(noteFont());
}

void LaUserComment_Pic::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    paintBackground(p);
    const QRect r = ui->wdDraw->geometry();
    p.setPen(QColor(128, 128, 128));
    p.drawRect(r);
    const QRect inner = r.adjusted(1, 1, -1, -1);
    if (m_noPicture) {
        p.fillRect(inner, Qt::white);
        if (!m_picture.isNull())
            p.drawPixmap(inner.center() - QPoint(m_picture.width() / 2, m_picture.height() / 2), m_picture);
    } else {
        p.drawPixmap(inner, m_picture);
    }
}

bool LaUserComment_Pic::loadPictureFile(const QString &path)
{
    QPixmap pix;
    if (path.isEmpty() || !QFileInfo::exists(path) || !pix.load(path))
        return false;
    QByteArray png;
    QBuffer buf(&png);
    buf.open(QIODevice::WriteOnly);
    if (!pix.save(&buf, "PNG") || png.size() > kLaNotePictureMax)
        return false;
    LaNoteList::setPicture(*m_note, png);
    m_picture.loadFromData(m_note->data, "PNG");
    m_noPicture = false;
    update();
    emit sig_DataChanged();
    return true;
}

void LaUserComment_Pic::on_edTitle_editingFinished() { on_TextCheckTimer(); }
void LaUserComment_Pic::on_edTitle_textChanged(const QString &) { m_textCheck.start(500); }
void LaUserComment_Pic::on_edTitle_returnPressed() { on_TextCheckTimer(); }

void LaUserComment_Pic::on_TextCheckTimer()
{
    m_textCheck.stop();
    LaNoteList::setTitle(*m_note, ui->edTitle->text());
    emit sig_DataChanged();
}

void LaUserComment_Pic::on_bnDock_clicked() { toggleDock(ui->bnDock); }
void LaUserComment_Pic::on_bnMinimize_clicked() { minimize(); }
void LaUserComment_Pic::on_bnDelete_clicked() { emit sig_CommentDelete(this); }

void LaUserComment_Pic::on_bnOpenFile_clicked()
{
    const QString path = QFileDialog::getOpenFileName(this, tr("Select a Picture File"), proposedFileFolder(),
                                                      tr("Images (*.png *.xpm *.jpg)"));
    loadPictureFile(path);
}
