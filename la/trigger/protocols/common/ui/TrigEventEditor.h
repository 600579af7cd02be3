#pragma once
// The base of the event editors of the protocol trigger families: the
// editor side of cTrigObj (la/trigger/TrigObj.h) that every editor shares,
// so that an editor states only its form, its value boxes and how its
// fields go to and from its event. Value boxes are coloured while typed by
// the system's value checker (cEditValueChecker, its reports passed to the
// event) and named for the dialog's OK (TrigFieldCheck); the editor's
// invalidField is the first box that cannot be read.

#include "la/trigger/TrigObj.h"

#include <QWidget>

class QLabel;
class QLineEdit;
class TrigFieldCheck;
class cEditValueChecker;

class TrigEventEditor : public QWidget, public cTrigObjEditor
{
    Q_OBJECT
public:
    QWidget* widget() override { return this; }
    void setEditorVisible(bool visible) override { setVisible(visible); }
    // saveToObject, then the event marked configured when the family's
    // editor does so (the constructor's flag).
    void applyToObject() override;
    void resetEditor() override { resetFields(); }
    void refreshFromObject() override { loadFromObject(); }
    QString invalidField() override;

    // The editor's fields into its event, from it, and to their defaults.
    virtual void saveToObject() = 0;
    virtual void loadFromObject() = 0;
    virtual void resetFields() = 0;

protected:
    TrigEventEditor(cTrigObj* event, bool configureOnApply, QWidget* parent);

    // A value box of `bits` bits, named as the user knows it.
    void addValueBox(QLineEdit* box, int bits, const QString& name);
    void addValueBox(QLineEdit* box, int bits, const QLabel* label);
    // Its width changed (an address mode, a word size).
    void setValueBits(QLineEdit* box, int bits);

    cEditValueChecker* m_checker;
    TrigFieldCheck* m_fieldCheck;

private:
    cTrigObj* m_object;
    bool m_configureOnApply;
};
