#pragma once
// The floating windows of a page's notes: a text note (title and description)
// and a picture note (title and picture). A window edits its note record in
// place; it can be dragged and resized, pinned to the time axis, hidden and
// deleted (the owner deletes it on sig_CommentDelete, queued).
//
// The owner gives the window the time <-> x mapping of its waveform area in
// the window's parent coordinates (setTimeMapping).

#include "la/config/LaNotes.h"

#include <QPixmap>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>

class QAbstractButton;
class QLineEdit;
class QSizeGrip;
class QVBoxLayout;

namespace Ui {
class LaUserComment_Text;
class LaUserComment_Pic;
}

class LaUserComment : public QWidget {
    Q_OBJECT
public:
    LaUserComment(LaNote *note, QWidget *parent);

    LaNote *note() const { return m_note; }
    using TimeToX = std::function<int(quint64)>;
    using XToTime = std::function<quint64(int)>;
    void setTimeMapping(TimeToX timeToX, XToTime xToTime);
    // Re-applies the note font (the owner calls it when the font settings change).
    virtual void applyNoteFont() = 0;

signals:
    void sig_DataChanged();
    void sig_CommentDelete(QWidget *pWidget);

public slots:
    void onWfmAreaTSChanged();

protected:
    // What both forms do after setupUi: flags, geometry from the record, the
    // size grip in the form's layout, the title.
    void finishForm(QVBoxLayout *layout, QLineEdit *title);
    void storeGeometry();
    void enterEvent(QEvent *e) override;
    void leaveEvent(QEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void paintBackground(QPainter &p);
    void toggleDock(QAbstractButton *dockButton);
    void showDockIcon(QAbstractButton *dockButton);
    void minimize();

    LaNote *m_note;
    bool m_dragging = false;
    QPoint m_pressOffset;
    TimeToX m_timeToX;
    XToTime m_xToTime;
    QTimer m_textCheck;
    QSizeGrip *m_grip = nullptr;
};

class LaUserComment_Text : public LaUserComment {
    Q_OBJECT
public:
    LaUserComment_Text(LaNote *note, QWidget *parent);
    ~LaUserComment_Text() override;
    void applyNoteFont() override;

protected:
    void paintEvent(QPaintEvent *e) override;

private slots:
    void on_edTitle_editingFinished();
    void on_edDescription_textChanged();
    void on_TextCheckTimer();
    void on_edTitle_textChanged(const QString &text);
    void on_edTitle_returnPressed();
    void on_bnDock_clicked();
    void on_bnMinimize_clicked();
    void on_bnDelete_clicked();

private:
    std::unique_ptr<Ui::LaUserComment_Text> ui;
};

class LaUserComment_Pic : public LaUserComment {
    Q_OBJECT
public:
    LaUserComment_Pic(LaNote *note, QWidget *parent);
    ~LaUserComment_Pic() override;
    void applyNoteFont() override;
    // Loads a picture file into the note (what the open button does after its
    // file dialog); false leaves the note unchanged.
    bool loadPictureFile(const QString &path);
    bool hasPicture() const { return !m_noPicture; }

protected:
    void paintEvent(QPaintEvent *e) override;

private slots:
    void on_edTitle_editingFinished();
    void on_TextCheckTimer();
    void on_edTitle_textChanged(const QString &text);
    void on_edTitle_returnPressed();
    void on_bnDock_clicked();
    void on_bnMinimize_clicked();
    void on_bnDelete_clicked();
    void on_bnOpenFile_clicked();

private:
    std::unique_ptr<Ui::LaUserComment_Pic> ui;
    QPixmap m_picture;
    bool m_noPicture = true;
};
