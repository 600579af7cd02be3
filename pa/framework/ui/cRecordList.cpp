#include "pa/framework/ui/cRecordList.h"

#include "ui_cRecordListToolbar.h"

#include <QHeaderView>
#include <QIntValidator>
#include <QPainter>
#include <QPen>
#include <QResizeEvent>
#include <QScrollBar>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

// ---- kinds -----------------------------------------------------------------------------------

QString PAResultKind::title(int kind)
{
    switch (kind) {
    case Search: return QObject::tr("Search List");
    case Trigger: return QObject::tr("Trigger List");
    case Statistics: return QObject::tr("Statistics List");
    case Bookmark: return QObject::tr("Bookmark List");
    case Pie: return QObject::tr("Pie");
    case Histogram: return QObject::tr("Histogram");
    case Measurement: return QObject::tr("Measurement List");
    default: return QString();
    }
}

QString PAResultKind::objectName(int kind)
{
    static const char *names[7] = {"SearchLstWidget", "TriggerLstWidget", "StatistLstWidget", "BookmarkLstWidget",
                                   "PieWidget",       "HistogramWidget",  "MeasurementLstWidget"};
    return kind >= 0 && kind < 7 ? QString::fromLatin1(names[kind]) : QString();
}

QString PAResultKind::picture(int kind)
{
    static const char *pictures[5] = {":/icon/res/RYX_ShowSearchResult.png", ":/icon/res/RYX_ShowTrigger.png",
                                      ":/icon/res/RYX_ShowStatResult.png", ":/icon/res/RYX_ShowBookmark.png",
                                      ":/icon/res/RYX_ShowBookmark.png"};
    return kind >= 0 && kind < 5 ? QString::fromLatin1(pictures[kind]) : QString();
}

// ---- toolbar ---------------------------------------------------------------------------------

cRecordListToolbar::cRecordListToolbar(QWidget *parent) : QWidget(parent), ui(new Ui::cRecordListToolbar)
{
    ui->setupUi(this);
    // The two number fields are sized by the widths of their digits in the
    // toolbar font, so they are drawn in it too (not in the font the list's
    // window takes from the page, which would clip them).
    for (QWidget *w : {static_cast<QWidget *>(ui->m_currRec), static_cast<QWidget *>(ui->m_totalRec)})
        w->setFont(QFont(QStringLiteral("Arial"), 9));
    connect(ui->m_btnTop, &QToolButton::clicked, this, &cRecordListToolbar::sigClickTop);
    connect(ui->m_btnBottom, &QToolButton::clicked, this, &cRecordListToolbar::sigClickBottom);
    connect(ui->m_btnPrevious, &QToolButton::clicked, this, &cRecordListToolbar::sigClickPrevious);
    connect(ui->m_btnNext, &QToolButton::clicked, this, &cRecordListToolbar::sigClickNext);
    connect(ui->m_currRec, &QLineEdit::textEdited, this, &cRecordListToolbar::onTextEdited);
    ui->m_currRec->setValidator(new QIntValidator(0, 2147483647, ui->m_currRec));
    ui->m_currRec->clear();
    sizeEdit(QString());
    setTooltips();
    SetTotal(0);
}

cRecordListToolbar::~cRecordListToolbar() { delete ui; }

void cRecordListToolbar::setTooltips()
{
    ui->m_btnTop->setToolTip(tr("Go to Top"));
    ui->m_btnPrevious->setToolTip(tr("Go to Previous"));
    ui->m_currRec->setToolTip(tr("Current Packet"));
    ui->m_btnNext->setToolTip(tr("Go to Next"));
    ui->m_btnBottom->setToolTip(tr("Go to Bottom"));
    ui->m_btnAddBMK->setToolTip(tr("Add Bookmark"));
    ui->m_btnDelBMK->setToolTip(tr("Delete Bookmark"));
    ui->m_btnAddAllBMK->setToolTip(tr("Bookmark All"));
    ui->m_btnDelAllBMK->setToolTip(tr("Delete All Bookmark"));
    ui->m_btnSaveRptList->setToolTip(tr("Save to text"));
}

void cRecordListToolbar::changeEvent(QEvent *e)
{
    QWidget::changeEvent(e);
    if (e->type() == QEvent::LanguageChange) {
        ui->retranslateUi(this);
        setTooltips();
        SetTotal(m_total);
    }
}

void cRecordListToolbar::SetTotal(int n)
{
    m_total = n;
    const QString text = QStringLiteral("/ %1").arg(n);
    ui->m_totalRec->setText(text);
    // The width the text takes in the toolbar font (with the label's own
    // rounding of it), so the whole total shows.
    ui->m_totalRec->setFixedSize(ui->m_totalRec->sizeHint());
    updateButtons();
}

void cRecordListToolbar::SetCurrent(int n)
{
    if (n < 0)
        return;
    bool ok = false;
    if (ui->m_currRec->text().toInt(&ok) == n && ok)
        return;
    ui->m_currRec->setText(QString::number(n));
    sizeEdit(ui->m_currRec->text());
}

QLineEdit *cRecordListToolbar::currentEdit() const { return ui->m_currRec; }

void cRecordListToolbar::sizeEdit(const QString &text)
{
    // Room for one more digit than shown, and at least four.
    QString sample = text.size() < 3 ? QStringLiteral("999") : text;
    sample += QLatin1Char('9');
    ui->m_currRec->setFixedWidth(QFontMetrics(QFont(QStringLiteral("Arial"), 9)).horizontalAdvance(sample));
}

void cRecordListToolbar::onTextEdited(const QString &txt)
{
    sizeEdit(txt);
    bool ok = false;
    const int v = txt.toInt(&ok);
    if (ok && v > 0 && v <= m_total) {
        ui->m_currRec->setStyleSheet(QString());
        emit sigTextEdited(txt);
    } else {
        ui->m_currRec->setStyleSheet(QStringLiteral("border: 1px solid red"));
    }
}

void cRecordListToolbar::UpdateButtons(int current, int rows)
{
    if (rows <= 0) {
        for (QToolButton *b : {ui->m_btnTop, ui->m_btnPrevious, ui->m_btnNext, ui->m_btnBottom, ui->m_btnAddBMK,
                               ui->m_btnDelBMK, ui->m_btnAddAllBMK, ui->m_btnDelAllBMK, ui->m_btnSaveRptList})
            b->setEnabled(false);
        return;
    }
    ui->m_btnTop->setEnabled(current != 0);
    ui->m_btnPrevious->setEnabled(current != 0);
    ui->m_btnNext->setEnabled(current != rows - 1);
    ui->m_btnBottom->setEnabled(current != rows - 1);
    for (QToolButton *b : {ui->m_btnAddBMK, ui->m_btnDelBMK, ui->m_btnAddAllBMK, ui->m_btnDelAllBMK,
                           ui->m_btnSaveRptList})
        b->setEnabled(true);
}

int cRecordListToolbar::Current() const { return ui->m_currRec->text().toInt(); }

void cRecordListToolbar::SetKindPicture(int kind)
{
    ui->m_Title->setText(QStringLiteral("<img src=\":/icon/res/RptIcon_Find.png\"><img src=\"%1\">")
                             .arg(PAResultKind::picture(kind)));
}

void cRecordListToolbar::updateButtons()
{
    const bool any = m_total > 0;
    for (QWidget *w : {static_cast<QWidget *>(ui->m_btnTop), static_cast<QWidget *>(ui->m_btnPrevious),
                       static_cast<QWidget *>(ui->m_btnNext), static_cast<QWidget *>(ui->m_btnBottom),
                       static_cast<QWidget *>(ui->m_currRec), static_cast<QWidget *>(ui->m_totalRec),
                       static_cast<QWidget *>(ui->m_btnSaveRptList)})
        w->setEnabled(any);
    if (!any) {
        for (QToolButton *b : {ui->m_btnAddBMK, ui->m_btnDelBMK, ui->m_btnAddAllBMK, ui->m_btnDelAllBMK})
            b->setEnabled(false);
    }
}

void cRecordListToolbar::EnableAll(bool on)
{
    setEnabled(on);
}
void cRecordListToolbar::EnableAddBookmark(bool on) { ui->m_btnAddBMK->setEnabled(on && m_total > 0); }
void cRecordListToolbar::EnableDeleteBookmark(bool on) { ui->m_btnDelBMK->setEnabled(on && m_total > 0); }
void cRecordListToolbar::EnableBookmarkAll(bool on) { ui->m_btnAddAllBMK->setEnabled(on && m_total > 0); }
void cRecordListToolbar::EnableDeleteAll(bool on) { ui->m_btnDelAllBMK->setEnabled(on && m_total > 0); }
void cRecordListToolbar::HideAddButtons()
{
    ui->m_btnAddBMK->hide();
    ui->m_btnAddAllBMK->hide();
}

// ---- model ------------------------------------------------------------------------------------

namespace {
QPixmap markPicture(const char *path)
{
    QPixmap p(16, 16);
    p.fill(Qt::transparent);
    QPainter painter(&p);
    painter.drawPixmap(0, 0, QPixmap(QString::fromLatin1(path)));
    return p;
}
} // namespace

cRecDataModel::cRecDataModel(cRecordList *list)
    : QAbstractTableModel(list), m_list(list), m_mark(markPicture(":/icon/res/RptIcon_bookmark.png")),
      m_noMark(markPicture(":/icon/res/RptIcon_NoIcon.png"))
{
}

int cRecDataModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : m_list->RowCount(); }
int cRecDataModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_list->ColumnCount();
}

QVariant cRecDataModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return QVariant();
    switch (role) {
    case Qt::DisplayRole: {
        QVariant dat;
        emit m_list->sigQueryDisplayData(dat, index, m_list->Kind(), m_list->TableId());
        return dat;
    }
    case Qt::DecorationRole: {
        if (index.column() != 0)
            return QPixmap();
        bool mark = false;
        emit m_list->sigIsBookmark(mark, index, m_list->Kind(), m_list->TableId());
        return mark ? m_mark : m_noMark;
    }
    case Qt::BackgroundRole:
        if (index.column() == 0)
            return QColor(171, 204, 196);
        return index.row() % 2 ? QColor(220, 242, 242) : QColor(208, 238, 238);
    default:
        return QVariant();
    }
}

QVariant cRecDataModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role == Qt::FontRole)
        return QFont(QStringLiteral("Arial"), 9);
    if (role != Qt::DisplayRole)
        return QVariant();
    if (orientation == Qt::Vertical)
        return section + 1;
    return section == 0 ? QStringLiteral("Line No.") : m_list->ColumnTitle(section);
}

// ---- the list ---------------------------------------------------------------------------------

cRecordList::cRecordList(const QString &title, int tableId, int kind, QWidget *parent, QTableView *pageView)
    : QDockWidget(title, parent), m_tableId(tableId), m_kind(kind)
{
    setObjectName(PAResultKind::objectName(kind));
    setAllowedAreas(Qt::BottomDockWidgetArea);
    setMinimumHeight(200);
    m_content = new QWidget(this);
    auto *layout = new QVBoxLayout(m_content);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(0);
    m_toolbar = new cRecordListToolbar(m_content);
    m_view = new QTableView(m_content);
    m_model = new cRecDataModel(this);
    if (kind == PAResultKind::Pie) {
        // The picture kind: a placeholder picture, one red line.
        QPixmap picture(100, 100);
        picture.fill(Qt::transparent);
        {
            QPainter p(&picture);
            p.setPen(QPen(Qt::red, 10, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
            p.drawLine(10, 10, 50, 50);
        }
        m_picture = new AspectRatioPixmapLabel(m_content);
        m_picture->setPixmap(picture);
        layout->addWidget(m_picture);
    }
    if (kind == PAResultKind::Pie || kind == PAResultKind::Histogram) {
        // No list: the toolbar and the view stay out of the layout.
        m_toolbar->hide();
        m_view->hide();
    } else {
        layout->addWidget(m_toolbar);
        layout->addWidget(m_view);
    }
    setWidget(m_content);
    Reset(true);

    m_view->setModel(m_model);
    m_view->setSortingEnabled(false);
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_view->setSelectionMode(QAbstractItemView::SingleSelection);
    m_view->verticalHeader()->hide();
    m_view->verticalHeader()->setMinimumSectionSize(20);
    m_view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_view->verticalHeader()->setDefaultSectionSize(20);
    if (pageView) {
        m_view->setFont(pageView->font());
        m_view->horizontalHeader()->setFont(pageView->horizontalHeader()->font());
    }
    m_view->horizontalHeader()->setStretchLastSection(true);
    connect(m_view, &QTableView::doubleClicked, this, &cRecordList::TableViewDoubleClicked);
    connect(m_view->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &cRecordList::TableViewcurrentChanged);
    connect(m_toolbar, &cRecordListToolbar::sigClickTop, this, &cRecordList::onClickBtnTop);
    connect(m_toolbar, &cRecordListToolbar::sigClickBottom, this, &cRecordList::onClickBtnBottom);
    connect(m_toolbar, &cRecordListToolbar::sigClickPrevious, this, &cRecordList::onClickBtnPrevious);
    connect(m_toolbar, &cRecordListToolbar::sigClickNext, this, &cRecordList::onClickBtnNext);
    connect(m_toolbar, &cRecordListToolbar::sigTextEdited, this, &cRecordList::onTextEdited);
    connect(m_toolbar, &cRecordListToolbar::sigClickAddBMK, this, &cRecordList::onClickBtnAddBMK);
    connect(m_toolbar, &cRecordListToolbar::sigClickDelBMK, this, &cRecordList::onClickBtnDelBMK);
    connect(m_toolbar, &cRecordListToolbar::sigClickAddAllBMK, this, &cRecordList::onClickBtnAddAllBMK);
    connect(m_toolbar, &cRecordListToolbar::sigClickDelAllBMK, this, &cRecordList::onClickBtnDelAllBMK);
    connect(m_toolbar, &cRecordListToolbar::sigClickSaveRptList, this, &cRecordList::onClickBtnSaveRptList);
    m_toolbar->SetKindPicture(kind);
    m_titles[0] = QStringLiteral("List No.");
    if (kind == PAResultKind::Bookmark)
        m_toolbar->HideAddButtons();
}

cRecordList::~cRecordList() = default;

void cRecordList::SetRowCount(int n)
{
    if (n < 0) {
        m_rowCount = 0;
        m_model->reset();
    } else {
        const int old = m_rowCount;
        m_rowCount = n;
        if (n > old)
            m_model->announceInserted(old, n - 1);
        else if (n < old || n == 0)
            m_model->reset();
        if (n != 0 && CurrentRow() < 0)
            m_view->setCurrentIndex(m_model->index(0, 0));
    }
    m_toolbar->SetTotal(m_rowCount);
    // Refresh the visible rows.
    if (m_rowCount > 0) {
        const int first = qBound(0, m_view->verticalScrollBar()->value(), m_rowCount - 1);
        const int last = qMin(m_rowCount - 1, first + m_view->verticalScrollBar()->pageStep());
        emit m_model->dataChanged(m_model->index(first, 0), m_model->index(last, 0));
    }
    updateMoves();
}

void cRecordList::updateMoves()
{
    m_toolbar->UpdateButtons(CurrentRow(), m_rowCount);
    m_toolbar->SetCurrent(CurrentRow() + 1);
}

void cRecordList::Reset(bool withToolbar)
{
    m_rowCount = 0;
    m_model->reset();
    if (withToolbar) {
        m_toolbar->SetTotal(0);
        m_toolbar->SetCurrent(0);
    }
}

void cRecordList::SetColumnCount(int n)
{
    m_columnCount = qBound(1, n, int(MaxColumns));
    // The columns taken away lose their header sections: one that comes
    // back takes its width from SetColumn again, not the header's default.
    for (int k = m_columnCount; k < MaxColumns; ++k)
        m_titles[k].clear();
    m_model->reset();
}

void cRecordList::SetColumn(int k, int tableColumn, const QString &title, int width)
{
    if (k < 0 || k >= MaxColumns)
        return;
    m_map[k] = tableColumn;
    m_widths[k] = width;
    if (title != m_titles[k]) {
        m_titles[k] = title;
        m_view->setColumnWidth(k, width);
    }
}

void cRecordList::SetShown(bool shown)
{
    m_stateShown = shown;
    setVisible(shown);
    if (shown)
        raise();
}

void cRecordList::ApplyFileState(bool apply)
{
    if (apply) {
        m_savedRow = m_stateRow;
        m_savedShown = m_stateShown;
    } else {
        m_stateRow = m_savedRow;
        m_stateShown = m_savedShown;
    }
}

// ---- picture label ---------------------------------------------------------------------------

AspectRatioPixmapLabel::AspectRatioPixmapLabel(QWidget *parent) : QLabel(parent)
{
    setMinimumSize(1, 1);
    setScaledContents(false);
}

AspectRatioPixmapLabel::~AspectRatioPixmapLabel() = default;

void AspectRatioPixmapLabel::setPixmap(const QPixmap &picture)
{
    m_pixmap = picture;
    QLabel::setPixmap(scaled());
}

int AspectRatioPixmapLabel::heightForWidth(int width) const
{
    if (m_pixmap.isNull() || m_pixmap.width() == 0)
        return height();
    return int(qint64(m_pixmap.height()) * width / m_pixmap.width());
}

QSize AspectRatioPixmapLabel::sizeHint() const
{
    const int w = width();
    return QSize(w, heightForWidth(w));
}

QPixmap AspectRatioPixmapLabel::scaled() const
{
    return m_pixmap.isNull() ? m_pixmap : m_pixmap.scaled(size(), Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

void AspectRatioPixmapLabel::resizeEvent(QResizeEvent *event)
{
    QLabel::resizeEvent(event);
    if (!m_pixmap.isNull())
        QLabel::setPixmap(scaled());
}

int cRecordList::CurrentRow() const
{
    const QModelIndex index = m_view->currentIndex();
    return index.isValid() ? index.row() : -1;
}

void cRecordList::goTo(int row)
{
    if (m_rowCount == 0)
        return;
    row = qBound(0, row, m_rowCount - 1);
    const QModelIndex index = m_model->index(row, 0);
    m_view->setCurrentIndex(index);
    m_view->scrollTo(index);
    updateMoves();
}

void cRecordList::onClickBtnTop() { goTo(0); }
void cRecordList::onClickBtnBottom() { goTo(m_rowCount - 1); }
void cRecordList::onClickBtnPrevious() { goTo(CurrentRow() < 0 ? 0 : CurrentRow() - 1); }
void cRecordList::onClickBtnNext() { goTo(CurrentRow() < 0 ? 0 : CurrentRow() + 1); }

void cRecordList::onTextEdited(const QString &txt)
{
    bool ok = false;
    const int n = txt.toInt(&ok);
    if (!ok || m_rowCount == 0)
        return;
    goTo(qMin(n - 1, m_rowCount - 1));
}

void cRecordList::TableViewDoubleClicked(const QModelIndex &index)
{
    if (index.isValid())
        emit sigGotoRecord(index, m_kind, m_tableId);
}

void cRecordList::TableViewcurrentChanged() { updateMoves(); }

void cRecordList::onClickBtnAddBMK()
{
    if (CurrentRow() >= 0)
        emit sigBMKOper(0, m_kind, CurrentRow(), m_tableId);
}

void cRecordList::onClickBtnDelBMK()
{
    if (CurrentRow() >= 0)
        emit sigBMKOper(1, m_kind, CurrentRow(), m_tableId);
}

void cRecordList::onClickBtnAddAllBMK() { emit sigBMKOper(2, m_kind, m_rowCount, m_tableId); }
void cRecordList::onClickBtnDelAllBMK() { emit sigBMKOper(3, m_kind, 0, m_tableId); }
