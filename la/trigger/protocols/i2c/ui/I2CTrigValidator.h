#pragma once
// The whole-number validator of the I2C-family settings edits: a number above
// the range is refused as it is typed (a plain integer validator lets numbers
// of the same length through as intermediate), one below it stays
// intermediate (the dialog decides what an incomplete entry means).

#include <QIntValidator>

class I2CTrigIntValidator : public QIntValidator
{
public:
    I2CTrigIntValidator(int bottom, int top, QObject* parent) : QIntValidator(bottom, top, parent) {}
    State validate(QString& input, int& pos) const override
    {
        const State s = QIntValidator::validate(input, pos);
        bool ok = false;
        const qlonglong v = input.toLongLong(&ok);
        if (s != Invalid && ok && v > top())
            return Invalid;
        return s;
    }
};
