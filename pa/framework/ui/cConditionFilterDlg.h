#pragma once
// The filter panel of a module whose filter is a list of conditions: hide or
// show the rows that match one of up to eight conditions, each a pair of list
// indexes (a frame kind and a command, a message type, ...). The panel edits
// a copy of the filter blob; Apply writes it back.

#include "pa/framework/ui/cCommonSetDlg.h"

#include <QList>

#include <vector>

class QAbstractButton;
class QRadioButton;
class QStandardItem;
class QStandardItemModel;
class QTableView;

class cConditionFilterDlg : public cCommonFilterDlg
{
    Q_OBJECT
public:
    // Where the list lives in the filter blob. Apply keeps the blob's bytes
    // before the mode byte and writes the panel's from there on.
    struct BlobLayout {
        int size;           // the blob's size
        int enabled;        // the enabled flag
        bool wideEnabled;   // the flag is 32 bits (else one byte)
        int mode;           // the mode byte: 1 shows the matching rows, 0 hides them
        int count;          // the number of conditions (32 bits)
        int first;          // the conditions' first indexes (32 bits each)
        int second;         // their second indexes
        int max;            // the most conditions the list holds
    };

    QStandardItemModel *model() const { return m_model; }

public slots:
    void FilterApply() override;
    void FilterClear() override;
    void FilterUpdate2UI() override;
    void on_bnDelete_clicked();

protected:
    cConditionFilterDlg(cProtocolFilter *filter, const BlobLayout &layout, QWidget *parent);

    // Ties the panel to its form's controls (once the form is set up) and
    // shows the filter blob in them.
    void BindControls(QTableView *table, QRadioButton *hide, QRadioButton *show, QAbstractButton *add,
                      QAbstractButton *del);

    // A condition the table leaves out (it holds no choice).
    virtual bool IsEmpty(int first, int second) const = 0;
    // The table row of a condition.
    virtual QList<QStandardItem *> RowItems(int first, int second) const = 0;

    int Count() const;
    bool IsFull() const { return Count() >= m_layout.max; }
    // Appends a condition at the end of the list (nothing when it is full).
    void AppendCondition(int first, int second);

private:
    int First(int i) const;
    int Second(int i) const;
    void SetCondition(int i, int first, int second);
    void SetEnabled(quint8 *blob, int on) const;
    void RefreshTable();
    void UpdateButtons();

    BlobLayout m_layout;
    std::vector<quint8> m_work;
    QStandardItemModel *m_model;
    QTableView *m_table = nullptr;
    QRadioButton *m_hide = nullptr;
    QRadioButton *m_show = nullptr;
    QAbstractButton *m_add = nullptr;
    QAbstractButton *m_delete = nullptr;
};
