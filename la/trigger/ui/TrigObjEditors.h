#pragma once
// The editors of the counter and timer objects of a trigger program: a loop
// count (1..32767) and a delay time with its unit. Each changes only its object;
// the object writes the record.

#include "la/trigger/TrigObj.h"

#include <QWidget>

#include <memory>

namespace Ui {
class cCnterObjDlg;
class cTimerObjDlg;
}

class cCnterObjDlg : public QWidget, public cTrigObjEditor
{
    Q_OBJECT
public:
    explicit cCnterObjDlg(cCounterObj* counter, QWidget* parent = nullptr);
    ~cCnterObjDlg() override;

    QWidget* widget() override { return this; }
    void setEditorVisible(bool visible) override { setVisible(visible); }
    void applyToObject() override { applyCount(); }
    void resetEditor() override;
    void refreshFromObject() override;

    void applyCount();
    int shownLoops() const;
    void setShownLoops(int loops);

private:
    cCounterObj* m_counter;
    qint32 m_cache = 0;
    std::unique_ptr<Ui::cCnterObjDlg> ui;
};

class cTimerObjDlg : public QWidget, public cTrigObjEditor
{
    Q_OBJECT
public:
    explicit cTimerObjDlg(cTimerObj* timer, QWidget* parent = nullptr);
    ~cTimerObjDlg() override;

    QWidget* widget() override { return this; }
    void setEditorVisible(bool visible) override { setVisible(visible); }
    void applyToObject() override { on_edTime_editingFinished(); }
    void resetEditor() override;
    void refreshFromObject() override;

    int unit() const { return m_unit; }
    quint64 cachedNs() const { return m_cache; }
    QString fieldText() const;
    void setFieldText(const QString& text);
    QString unitText() const;
    QString minText() const;
    QString stepText() const;
    bool fieldMarked() const { return m_marked; }

public slots:
    void OnBnClickedOk();
    void onTimeUnitClicked();
    void on_edTime_editingFinished();

private:
    void show(quint64 ns);
    quint64 parseField();
    void mark(bool on);

    cTimerObj* m_timer;
    int m_unit = 0;
    quint64 m_cache = 5;
    double m_tick = 5.0;
    bool m_marked = false;
    std::unique_ptr<Ui::cTimerObjDlg> ui;
};

// The counter and timer objects get these editors from now on.
void registerClauseObjectEditors();
