/*
 * Builds the dialog's widgets in code and runs it through two static helpers that create,
 * configure, execute and delete one dialog per call. readValue() serves both the check made on
 * every edit and the returned result, so both follow the same unit rules. The value kind and the
 * limits must be set before setInputText(), because that call checks the text against them and
 * sets the state of the OK button. exec() can finish from a scripted answer without showing the
 * window.
 */
#include "widgets/KvInputDlg.h"

#include "core/base/Helpers.h"
#include "widgets/kVMessageBox.h"

#include <QApplication>
#include <QDesktopWidget>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

#include <cstdlib>

KvInputDialog::KvInputDialog(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("KvInputDialog"));
    resize(396, 114);
    setWindowTitle(tr("Dialog"));
    QFont f(QStringLiteral("Arial"));

    auto *layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout"));
    layout->setSpacing(5);
    layout->setContentsMargins(5, 5, 5, 5);
    m_text = new QLabel(tr("TextLabel"), this);
    m_text->setObjectName(QStringLiteral("lbText"));
    m_text->setFont(f);
    m_edit = new QLineEdit(this);
    m_edit->setObjectName(QStringLiteral("edInput"));
    m_edit->setFont(f);
    m_image = new QLabel(this);
    m_image->setObjectName(QStringLiteral("lbImage"));
    m_image->setAlignment(Qt::AlignCenter);
    auto *row = new QHBoxLayout;
    row->setObjectName(QStringLiteral("horizontalLayout"));
    row->addStretch();
    m_ok = new QPushButton(QIcon(QStringLiteral(":/icon/res/RYX_BTN_OK.png")), tr("OK"), this);
    m_ok->setObjectName(QStringLiteral("bnOK"));
    m_ok->setFont(f);
    m_cancel = new QPushButton(QIcon(QStringLiteral(":/icon/res/RYX_BTN_CANCEL.png")), tr("Cancel"), this);
    m_cancel->setObjectName(QStringLiteral("bnCancel"));
    m_cancel->setFont(f);
    row->addWidget(m_ok);
    row->addWidget(m_cancel);
    layout->addWidget(m_text);
    layout->addWidget(m_edit);
    layout->addWidget(m_image);
    layout->addLayout(row);
    // Binds the on_<objectName>_<signal> slots to the children by object name. It has to run after
    // the widgets exist and are named; a renamed child would lose its slot.
    QMetaObject::connectSlotsByName(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
}

KvInputDialog::~KvInputDialog() = default;

void KvInputDialog::setPrompt(const QString &text)
{
    m_text->setText(text);
}

// A null pixmap hides the label, so the layout gives it no space.
void KvInputDialog::setPicture(const QPixmap &picture)
{
    if (picture.isNull()) {
        m_image->hide();
    } else {
        m_image->setPixmap(picture);
        m_image->show();
    }
}

void KvInputDialog::setInputText(const QString &text)
{
    m_edit->setText(text);
    m_edit->selectAll();
    // QLineEdit emits textChanged only for a real change, so without this call an unchanged text
    // would leave the OK button and colour as earlier limits had set them.
    on_edInput_textChanged(text);   // also when the text did not change
}

namespace {

bool endsCi(const QString &text, const char *suffix)
{
    return text.endsWith(QLatin1String(suffix), Qt::CaseInsensitive);
}

} // namespace

// For the suffix kinds, atof() takes the leading number and ignores the rest, then the ending
// alone picks the factor: "1.5ms" gives 1.5 * 1e9 picoseconds. A text with no known ending is
// taken as already in the base unit. Longer suffixes are tested before the bare "V" and "s" that
// end them; the other way round, "5mV" would read as 5 volts.
double KvInputDialog::readValue(const QString &text, int kind)
{
    if (kind == Free)
        return 0.0;
    if (kind == Bits)
        return double(parseSizeInBits(text));
    const QByteArray latin = text.toLatin1();
    const double x = std::atof(latin.constData());
    switch (kind) {
    case Voltage:
        if (endsCi(text, "uV"))
            return x;
        // Letter case matters only here: "2mV" and "2mv" are 2 * 1000 = 2000 microvolts, while
        // "2MV" and "2Mv" are megavolts, 2e12.
        if (endsCi(text, "mV"))
            return (text.endsWith(QLatin1String("mV")) || text.endsWith(QLatin1String("mv"))) ? x * 1000.0 : x * 1e12;
        if (endsCi(text, "KV"))
            return x * 1e9;
        if (endsCi(text, "V"))
            return x * 1e6;
        return x;
    case Frequency:
        if (endsCi(text, "KHz"))
            return x * 1000.0;
        if (endsCi(text, "MHz"))
            return x * 1e6;
        if (endsCi(text, "GHz"))
            return x * 1e9;
        return x;
    case Plain:
        return x;
    default:   // time, and every kind not listed
        if (endsCi(text, "ps"))
            return x;
        if (endsCi(text, "ns"))
            return x * 1000.0;
        if (endsCi(text, "us"))
            return x * 1e6;
        if (endsCi(text, "ms"))
            return x * 1e9;
        if (endsCi(text, "s"))
            return x * 1e12;
        return x;
    }
}

qint64 KvInputDialog::inputValue() const
{
    // The conversion drops the fraction towards zero: "0.7uV" gives 0.
    return qint64(readValue(m_edit->text(), m_kind));
}

// Both limits are inclusive. Empty text needs its own test because atof() reads it as 0, which may
// lie within the limits. The Free kind accepts any text, even an empty one.
void KvInputDialog::on_edInput_textChanged(const QString &arg1)
{
    bool wrong = false;
    if (m_kind != Free) {
        const double x = readValue(arg1, m_kind);
        // Not a number ("nan") compares false both ways: it is within no limits.
        wrong = arg1.isEmpty() || std::isnan(x) || x > m_maximum || x < m_minimum;
    }
    m_ok->setEnabled(!wrong);
    m_edit->setStyleSheet(wrong ? QStringLiteral("color: rgb(255, 0, 0);") : QString());
}

void KvInputDialog::on_bnOK_clicked()
{
    accept();
}

void KvInputDialog::on_bnCancel_clicked()
{
    reject();
}

// Shifts the corner so that the dialog stays on the desktop. With a desktop from 0 to 1919, a
// corner at x = 1700 and a width of 396, the right edge would reach 2096, so x becomes 1919 - 396
// = 1523. The right and bottom tests come second and win when the dialog is larger than the
// desktop.
bool KvInputDialog::placement(const QPoint &corner, const QSize &size, const QRect &desktop, QPoint &out)
{
    int x = corner.x();
    int y = corner.y();
    if (x < desktop.left())
        x = desktop.left();
    if (corner.x() + size.width() > desktop.right())
        x = desktop.right() - size.width();
    if (corner.y() < desktop.top())
        y = desktop.top();
    if (corner.y() + size.height() > desktop.bottom())
        y = desktop.bottom() - size.height();
    out = QPoint(x, y);
    return out != corner;
}

int KvInputDialog::exec()
{
    if (QWidget *p = parentWidget()) {
        QPoint to;
        // Without a correction no move is made, and QDialog places the window itself.
        if (placement(p->mapToGlobal(QPoint(0, 0)), size(), QApplication::desktop()->geometry(), to))
            move(to);
    }
    // Headless runs: the scripted answer is the dialog's result code.
    int scripted = QDialog::Rejected;
    if (KvBoxResponder::answer(windowTitle(), m_text->text(), {tr("OK"), tr("Cancel")}, QDialog::Rejected, scripted)) {
        // A scripted OK counts only while the button is enabled, so a script cannot accept a value
        // that a user could not.
        const int code = (scripted == QDialog::Accepted && m_ok->isEnabled()) ? QDialog::Accepted : QDialog::Rejected;
        setResult(code);
        return code;
    }
    return QDialog::exec();
}

// Returns the accepted number, or 0.0 on cancel. Since 0.0 can also be a real answer, ok tells the
// two apart; it is written only on acceptance, so the caller must set it to false first. It may be
// null.
double KvInputDialog::getVoltOffset(QWidget *parent, const QString &title, const QString &prompt, const QPixmap &picture,
                                    double value, double minimum, double maximum, int decimals, bool *ok)
{
    auto *dlg = new KvInputDialog(parent);
    dlg->setPrompt(prompt);
    dlg->setWindowTitle(title);
    dlg->setPicture(picture);
    dlg->setValueKind(Plain);
    dlg->setLimits(minimum, maximum);
    dlg->setInputText(QString::number(value, 'f', decimals));
    double result = 0.0;
    if (dlg->exec() == QDialog::Accepted) {
        if (ok)
            *ok = true;
        result = readValue(dlg->m_edit->text(), dlg->m_kind);
    }
    delete dlg;
    return result;
}

qint64 KvInputDialog::getVoltDiv(QWidget *parent, const QString &title, const QString &prompt, const QPixmap &picture,
                                 qint64 value, qint64 minimum, qint64 maximum, bool *ok)
{
    auto *dlg = new KvInputDialog(parent);
    dlg->setPrompt(prompt);
    dlg->setWindowTitle(title);
    dlg->setPicture(picture);
    dlg->setValueKind(Voltage);
    dlg->setLimits(double(minimum), double(maximum));
    // The start value is shown with a unit, and readValue() turns the edited text back into
    // microvolts. As in getVoltOffset(), ok is written only on acceptance.
    dlg->setInputText(formatVoltage(double(value), 1000));
    qint64 result = 0;
    if (dlg->exec() == QDialog::Accepted) {
        if (ok)
            *ok = true;
        result = dlg->inputValue();
    }
    delete dlg;
    return result;
}
