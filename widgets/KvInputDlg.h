#pragma once
// KvInputDialog: a modal one-line input that reads a number with an optional
// unit suffix, checks it against limits while the user types (red text and a
// disabled OK button out of range) and returns it in a base unit.

#include <QDialog>
#include <QPixmap>

class QLabel;
class QLineEdit;
class QPushButton;

class KvInputDialog : public QDialog
{
    Q_OBJECT
public:
    // How the text is read: 1 picoseconds, 2 microvolts, 3 hertz, 4 bits,
    // 5 plain number, 6 anything (value 0).
    enum ValueKind { Time = 1, Voltage = 2, Frequency = 3, Bits = 4, Plain = 5, Free = 6 };

    explicit KvInputDialog(QWidget *parent);
    ~KvInputDialog() override;

    static double getVoltOffset(QWidget *parent, const QString &title, const QString &prompt, const QPixmap &picture,
                                double value, double minimum, double maximum, int decimals, bool *ok);
    static qint64 getVoltDiv(QWidget *parent, const QString &title, const QString &prompt, const QPixmap &picture,
                             qint64 value, qint64 minimum, qint64 maximum, bool *ok);

    // The edit text read with the current kind, truncated to a 64-bit integer.
    qint64 inputValue() const;
    // A text read with a kind (the reading rules of the dialog).
    static double readValue(const QString &text, int kind);

    void setLimits(double minimum, double maximum) { m_maximum = maximum; m_minimum = minimum; }
    void setValueKind(int kind) { m_kind = kind; }
    void setPrompt(const QString &text);
    void setPicture(const QPixmap &picture);
    void setInputText(const QString &text);
    QLineEdit *lineEdit() const { return m_edit; }
    QPushButton *okButton() const { return m_ok; }

    // Where exec() puts a dialog of `size` for a parent corner `corner` on a
    // desktop `desktop`; returns false when the position QDialog chooses stays.
    static bool placement(const QPoint &corner, const QSize &size, const QRect &desktop, QPoint &out);

public slots:
    int exec() override;
    void on_bnOK_clicked();
    void on_bnCancel_clicked();
    void on_edInput_textChanged(const QString &arg1);

private:
    QLabel *m_text = nullptr;
    QLineEdit *m_edit = nullptr;
    QLabel *m_image = nullptr;
    QPushButton *m_ok = nullptr;
    QPushButton *m_cancel = nullptr;
    double m_maximum = 0.0;
    double m_minimum = 0.0;
    int m_kind = Time;
};
