#include "pa/framework/ui/PAAboutDlg.h"

#include "ui_PAAboutDlg.h"

PAAboutDlg::PAAboutDlg(QWidget *parent) : QDialog(parent), ui(new Ui::PAAboutDlg)
{
    ui->setupUi(this);
    ui->nameLabel->setText(QStringLiteral("Tavik Pellucast"));
    ui->verLabel->setText(QStringLiteral("Version : 0.0.0.3"));
    ui->copyrightLabel->setText(QStringLiteral("Copyright (C) Tavik. All rights reserved."));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    setFixedSize(size());
    setWindowFlags(windowFlags() & ~(Qt::WindowContextHelpButtonHint | Qt::WindowSystemMenuHint));
    connect(ui->pushButton, &QPushButton::clicked, this, &QDialog::close);
}

PAAboutDlg::~PAAboutDlg() { delete ui; }

void PAAboutDlg::mousePressEvent(QMouseEvent *event)
{
    QDialog::mousePressEvent(event);
    close();
}
