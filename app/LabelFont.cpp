/*
 * Puts font editing into a table where the model supplies the row titles and headers, while live
 * widgets laid over the cells hold the values being edited. Loading copies the stored fonts into
 * those widgets, and OK builds fonts back out of them, writes them to the key file and then calls
 * loadLabelFonts. Until createEditors has run, the widget lists are empty and showFont does
 * nothing, so the dialog creates the editors before it loads them. Row number, list position and
 * font position are the same number throughout.
 */
#include "app/LabelFont.h"
#include "ui_LabelFont.h"

#include "app/OptionsDlg.h"
#include "core/settings/cKeyFile.h"
#include "widgets/GuiHelpers.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontComboBox>
#include <QHeaderView>
#include <QTableView>

// ---------------------------------------------------------------------------

FontSettingModel::FontSettingModel(QObject *parent)
    : QAbstractTableModel(parent), m_path(optionsFilePath())
{
}

FontSettingModel::~FontSettingModel() = default;

int FontSettingModel::rowCount(const QModelIndex &) const { return LabelFontCount; }
int FontSettingModel::columnCount(const QModelIndex &) const { return 5; }

QVariant FontSettingModel::data(const QModelIndex &index, int role) const
{
    // Column 1 passes this test but gets no value below, so the cells under the editor widgets
    // stay blank.
    if (!index.isValid() || index.row() < 0 || index.row() >= LabelFontCount || index.column() > 1)
        return QVariant();
    // tr() takes a C string, hence the detour through Latin-1. The temporary byte array lives
    // until the end of the statement, long enough for the call.
    if (index.column() == 0 && role == Qt::DisplayRole)
        return tr(labelFontPositionName(index.row()).toLatin1().constData());
    return QVariant();
}

QVariant FontSettingModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Tested before the orientation, so row and column headers get the same font.
    if (role == Qt::FontRole)
        return QFont(QStringLiteral("Arial"), 9);
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole) {
        switch (section) {
        case 0: return tr("Text Position");
        case 1: return tr("Font");
        case 2: return tr("Size");
        case 3: return tr("Bold");
        case 4: return tr("Italic");
        default: break;
        }
    }
    return QAbstractTableModel::headerData(section, orientation, role);
}

void FontSettingModel::createEditors(QTableView *view)
{
    const QFont editorFont(QStringLiteral("Arial"), 9);
    for (int row = 0; row < LabelFontCount; ++row) {
        auto *family = new QFontComboBox(view);
        family->setFont(editorFont);
        auto *size = new QComboBox(view);
        size->setFont(editorFont);
        // Each size is stored twice, as text for showFont to select by and as integer item data
        // for fontOfRow to read back.
        for (int pt = 6; pt <= 72; ++pt)
            size->addItem(QString::number(pt), pt);
        auto *bold = new QCheckBox(view);
        auto *italic = new QCheckBox(view);
        // The wheel scrolls the list unless the row's box has the focus.
        wheelOnlyWhenFocused(family);
        wheelOnlyWhenFocused(size);
        // A view accepts an index widget only for an index of its own model, so setModel must come
        // before this method. The view then owns the widget; the lists below keep plain pointers
        // to it.
        view->setIndexWidget(index(row, 1), family);
        view->setIndexWidget(index(row, 2), size);
        view->setIndexWidget(index(row, 3), bold);
        view->setIndexWidget(index(row, 4), italic);
        m_family.append(family);
        m_size.append(size);
        m_bold.append(bold);
        m_italic.append(italic);
    }
}

void FontSettingModel::showFont(int row, const QFont &font)
{
    if (row < 0 || row >= m_family.size())
        return;
    m_family[row]->setCurrentFont(font);
    // pointSize() is -1 for a font sized in pixels. Such a font, or one outside 6 to 72, leaves
    // the size box at its previous entry.
    const int pt = font.pointSize();
    if (pt >= 6 && pt <= 72)
        m_size[row]->setCurrentText(QString::number(pt));
    // The check box knows two states, so every weight above Normal ticks it: a DemiBold font shows
    // as bold and is saved as Bold. Oblique likewise becomes italic in the next line.
    m_bold[row]->setChecked(font.weight() > QFont::Normal);
    m_italic[row]->setChecked(font.style() != QFont::StyleNormal);
}

void FontSettingModel::loadEditors()
{
    // Held by reference, so clearing and appending change the cache itself and not a copy. Fonts
    // go in by ascending row, which makes the list position the font position.
    QList<QFont> &cache = labelFontCache();
    cache.clear();
    cKeyFile file;
    if (m_path.isEmpty() || file.open(m_path) != 0)
        return;
    for (int row = 0; row < LabelFontCount; ++row) {
        const QFont font = readStoredLabelFont(file, true, row);
        cache.append(font);
        showFont(row, font);
    }
}

void FontSettingModel::resetEditors()
{
    // Changes the widgets only; the key file keeps its fonts until saveEditors runs, so Cancel
    // still discards the defaults.
    for (int row = 0; row < LabelFontCount; ++row)
        showFont(row, defaultLabelFont(row));
}

QFont FontSettingModel::fontOfRow(int row) const
{
    if (row < 0 || row >= m_family.size())
        return defaultLabelFont(row);
    // The family box supplies the base font; size, weight and style are then overwritten from the
    // other three editors of the row.
    QFont font = m_family[row]->currentFont();
    font.setPointSize(m_size[row]->currentData().toInt());
    font.setWeight(m_bold[row]->isChecked() ? QFont::Bold : QFont::Normal);
    font.setStyle(m_italic[row]->isChecked() ? QFont::StyleItalic : QFont::StyleNormal);
    return font;
}

void FontSettingModel::saveEditors()
{
    cKeyFile file;
    if (m_path.isEmpty() || file.open(m_path) != 0)
        return;
    for (int row = 0; row < LabelFontCount; ++row)
        file.writeString(labelFontPositionName(row), fontOfRow(row).toString());
    // Comes after the loop, when all rows have been written.
    loadLabelFonts();
}

// ---------------------------------------------------------------------------

FontSettingDlg::FontSettingDlg(QWidget *parent)
    : QDialog(parent), ui(new Ui::FontSettingDlg)
{
    ui->setupUi(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

    m_model = new FontSettingModel(ui->tableView);
    // The order matters: the model must be set before createEditors can place widgets, and the
    // widgets must exist before loadEditors can fill them.
    ui->tableView->setModel(m_model);
    m_model->createEditors(ui->tableView);
    m_model->loadEditors();

    QHeaderView *header = ui->tableView->horizontalHeader();
    header->setFont(font());
    header->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    header->setSectionResizeMode(1, QHeaderView::Stretch);
    header->setSectionResizeMode(2, QHeaderView::Fixed);
    // A Fixed section cannot be dragged by the user and gets its width from this call.
    header->resizeSection(2, 100);
    header->setSectionResizeMode(3, QHeaderView::ResizeToContents);
    header->setSectionResizeMode(4, QHeaderView::ResizeToContents);
}

FontSettingDlg::~FontSettingDlg()
{
    // The model is a child of the table view. Deleting it here takes it out of the view's
    // children, so the view does not delete it again when the dialog's widgets go.
    delete m_model;
    delete ui;
}

void FontSettingDlg::on_bnOK_clicked()
{
    m_model->saveEditors();
    accept();
}

void FontSettingDlg::on_bnCancel_clicked()
{
    reject();
}

void FontSettingDlg::on_bnDefault_clicked()
{
    m_model->resetEditors();
}

bool runFontSettingDialog(QWidget *parent)
{
    FontSettingDlg dlg(parent);
    if (dlg.exec() != QDialog::Accepted)
        return false;
    OptionsChangeNotifier::instance()->announce(QList<qint32>{LabelFontsChanged});
    if (parent)
        parent->update();
    return true;
}
