#pragma once
// KvSpinBox: a spin box for channel and index fields (0..31), with an optional
// zero-filled display and a port notation ("A0".."D31") for wider fields.

#include <QSpinBox>

class KvSpinBox : public QSpinBox
{
    Q_OBJECT
public:
    explicit KvSpinBox(QWidget *parent = nullptr);

    void setSkipFirstPort(bool skip) { m_skipFirstPort = skip; }
    void setNotation(int notation) { m_notation = notation; }
    void setPadWidth(int width) { m_padWidth = width; }

    QValidator::State validate(QString &input, int &pos) const override;
    int valueFromText(const QString &text) const override;
    QString textFromValue(int value) const override;

private:
    bool parse(const QString &text, int &value) const;

    bool m_skipFirstPort = false;
    int m_notation = 1;
    int m_padWidth = -1;
};
