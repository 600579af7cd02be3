#pragma once
// PAAboutDlg: the About box: logo, product name, version and copyright line.
// It closes on its button, on Escape or on any click.

#include <QDialog>

namespace Ui { class PAAboutDlg; }

class PAAboutDlg : public QDialog
{
    Q_OBJECT
public:
    explicit PAAboutDlg(QWidget *parent = nullptr);
    ~PAAboutDlg() override;

protected:
    void mousePressEvent(QMouseEvent *event) override;

private:
    Ui::PAAboutDlg *ui;
};
