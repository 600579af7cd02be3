#include "DecoderKit.h"

#include "widgets/FieldMark.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>

#include <algorithm>
#include <cstdio>

namespace deckit {

namespace {
constexpr size_t kResultsSlot = 0;   // offset in pluginPrivate0
}

Results *resultsOf(LaDecoderContext *ctx)
{
    Results *r = nullptr;
    std::memcpy(&r, ctx->pluginPrivate0 + kResultsSlot, sizeof r);
    if (!r) {
        r = new Results;
        std::memcpy(ctx->pluginPrivate0 + kResultsSlot, &r, sizeof r);
    }
    return r;
}

void dropResults(LaDecoderContext *ctx)
{
    Results *r = nullptr;
    std::memcpy(&r, ctx->pluginPrivate0 + kResultsSlot, sizeof r);
    delete r;
    r = nullptr;
    std::memcpy(ctx->pluginPrivate0 + kResultsSlot, &r, sizeof r);
}

void publishResults(LaDecoderContext *ctx)
{
    Results *r = resultsOf(ctx);
    ctx->resultValues = r->values.data();
    ctx->resultIndices = r->indices.data();
    ctx->resultCapacity = r->values.size();
}

void Report::line(const std::string &text)
{
    m_buf += text;
    m_buf += "\r\n";
    if (m_buf.size() > 60000)
        flush();
}

void Report::flush()
{
    if (m_ctx->streamOutput && !m_buf.empty())
        m_ctx->streamOutput(m_buf.data(), int32_t(m_buf.size()));
    m_buf.clear();
}

void Report::finish()
{
    flush();
    if (m_ctx->streamOutput)
        m_ctx->streamOutput(nullptr, 0);
}

bool stopRequested(const LaDecoderContext *ctx) { return laDecoderStopRequested(ctx) != 0; }

void setProgress(LaDecoderContext *ctx, uint64_t index)
{
    const uint64_t last = ctx->lastSampleIndex ? ctx->lastSampleIndex : 1;
    ctx->progress = int32_t(std::min<uint64_t>(1000, index * 1000 / last));
}

bool putText(char *out, int32_t length, const std::string &text)
{
    if (!out || length <= 0 || text.size() + 1 > size_t(length))
        return false;
    std::memcpy(out, text.c_str(), text.size() + 1);
    return true;
}

std::string hex(uint32_t v, int digits)
{
    char b[16];
    std::snprintf(b, sizeof b, "%0*X", digits, v);
    return b;
}

std::vector<int32_t> convValues(const LaDecoderContext *ctx, uint64_t valueOrGroup)
{
    std::vector<int32_t> v;
    if (ctx->options & LA_OPTION_GROUP) {
        const LaDecoderGroup *g = reinterpret_cast<const LaDecoderGroup *>(uintptr_t(valueOrGroup));
        if (g && g->count > 0 && g->count <= LA_GROUP_MAX)
            v.assign(g->values, g->values + g->count);
    } else {
        v.push_back(int32_t(uint32_t(valueOrGroup)));
    }
    return v;
}

namespace {

void destroyItem(LaDrawItem *item) { std::free(item); }
void destroyPen(LaDrawPen *pen) { std::free(pen); }

template <typename T>
T *newItem(LaDrawItemList *list, int opcode)
{
    if (list->count >= LA_DRAW_MAX_ITEMS)
        return nullptr;
    T *t = static_cast<T *>(std::calloc(1, sizeof(T)));
    t->head.destroy = destroyItem;
    t->head.opcode = opcode;
    list->items[list->count++] = &t->head;
    return t;
}

int textWidth(const LaDrawItemList *list, const std::string &s)
{
    int w = 0;
    for (unsigned char c : s)
        w += list->charWidths[c];
    return w;
}

} // namespace

void drawRow(LaDecoderContext *ctx, LaDrawItemList *list, const int32_t *rect, uint64_t first, uint64_t last,
             int32_t count, ConvFn conv)
{
    if (!ctx || !list || !list->items || !rect || count <= 0 || !ctx->hostIndices || !ctx->hostValues || last <= first)
        return;
    const uint64_t *idx = ctx->hostIndices;
    const int32_t *val = ctx->hostValues;
    const int left = rect[0], top = rect[1], right = rect[2], bottom = rect[3];
    const double scale = double(right - left) / double(last - first);
    const int mid = (top + bottom) / 2;

    LaDrawSetPenItem *pen = newItem<LaDrawSetPenItem>(list, LA_DRAW_SET_PEN);
    if (pen) {
        pen->pen = static_cast<LaDrawPen *>(std::calloc(1, sizeof(LaDrawPen)));
        pen->pen->destroy = destroyPen;
        pen->pen->kind = LA_PEN_KIND;
        pen->pen->style = 0;
        pen->pen->width = 1;
        pen->pen->red = 0x40;
        pen->pen->green = 0xC0;
        pen->pen->blue = 0xFF;
    }
    size_t i = size_t(std::lower_bound(idx, idx + count, first) - idx);
    if (i > 0)
        --i;
    while (i < size_t(count) && idx[i] <= last) {
        size_t n = 1;
        while (i + n < size_t(count) && idx[i + n] == idx[i] && n < LA_GROUP_MAX)
            ++n;
        const int x = left + int(double(int64_t(idx[i] - first)) * scale);
        const int xEnd = (i + n < size_t(count)) ? left + int(double(int64_t(idx[i + n] - first)) * scale) : right;
        if (x >= left && x <= right) {
            LaDrawLineItem *l = newItem<LaDrawLineItem>(list, LA_DRAW_LINE);
            if (!l)
                return;
            l->x1 = l->x2 = x;
            l->y1 = top + 2;
            l->y2 = bottom - 2;
        }
        std::string text;
        uint32_t colour = 0xFFFFFF;
        if (conv(ctx, val + i, int(n), text, colour) && !text.empty() && xEnd - x > textWidth(list, text) + 4) {
            LaDrawColourItem *c = newItem<LaDrawColourItem>(list, LA_DRAW_TEXT_COLOUR);
            LaDrawTextItem *t = newItem<LaDrawTextItem>(list, LA_DRAW_TEXT);
            if (!c || !t)
                return;
            c->colour = colour;
            const size_t len = std::min<size_t>(text.size(), LA_DRAW_TEXT_MAX - 1);
            std::memcpy(t->text, text.data(), len);
            t->length = int32_t(len);
            t->x = std::max(x, left) + 3;
            t->y = mid - int(list->fontHeight) / 2;
        }
        i += n;
    }
}

uint8_t dataConv(LaDecoderContext *ctx, uint64_t valueOrGroup, char *out, int32_t length, ConvFn conv)
{
    const std::vector<int32_t> v = convValues(ctx, valueOrGroup);
    std::string t;
    uint32_t colour = ctx->textColour;
    if (v.empty() || !conv(ctx, v.data(), int(v.size()), t, colour))
        return 0;
    ctx->textColour = colour;
    return putText(out, length, t);
}

int32_t finishAnalysis(LaDecoderContext *ctx, Report &report)
{
    report.finish();
    publishResults(ctx);
    ctx->progress = 1000;
    return int32_t(resultsOf(ctx)->values.size());
}

bool runSettingsDialog(LaDecoderContext *ctx, const char *title, const Field *fields, int count)
{
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        return false;
    QDialog dlg(QApplication::activeWindow());
    dlg.setObjectName(QStringLiteral("DecoderSettingsDialog"));
    dlg.setWindowTitle(QString::fromLatin1(title));
    QFormLayout *form = new QFormLayout(&dlg);
    std::vector<QWidget *> editors;
    for (int i = 0; i < count; ++i) {
        const Field &f = fields[i];
        const int value = f.auxIndex >= 0 ? ctx->aux[f.auxIndex] : ctx->channelMap[f.mapIndex];
        if (f.choices) {
            QComboBox *box = new QComboBox(&dlg);
            box->addItems(QString::fromLatin1(f.choices).split('|'));
            box->setCurrentIndex(std::max(0, std::min(value - f.minimum, box->count() - 1)));
            editors.push_back(box);
        } else {
            // A number box keeps what is typed: red while it is no number of
            // its range, refused at OK (a spin box would fall back to its
            // last value on its own).
            QLineEdit *edit = new QLineEdit(QString::number(value), &dlg);
            QObject::connect(edit, &QLineEdit::textChanged, edit, [f, edit](const QString &text) {
                markField(edit, !readWholeText(text, f.minimum, f.maximum));
            });
            editors.push_back(edit);
        }
        editors.back()->setObjectName(QString::fromLatin1(f.label));
        form->addRow(QString::fromLatin1(f.label), editors.back());
    }
    QLabel *problem = new QLabel(&dlg);
    problem->setObjectName(QStringLiteral("DecoderSettingsProblem"));
    problem->setStyleSheet(QStringLiteral("color: #ff0000;"));
    problem->setWordWrap(true);
    problem->hide();
    form->addRow(problem);
    QDialogButtonBox *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dlg);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dlg, [&] {
        for (int i = 0; i < count; ++i) {
            const Field &f = fields[i];
            QLineEdit *edit = qobject_cast<QLineEdit *>(editors[size_t(i)]);
            if (edit && !readWholeField(edit, f.minimum, f.maximum, nullptr)) {
                problem->setText(QStringLiteral("%1: \"%2\" is not a whole number of %3 to %4.")
                                     .arg(QString::fromLatin1(f.label), edit->text())
                                     .arg(f.minimum)
                                     .arg(f.maximum));
                problem->show();
                return;
            }
        }
        dlg.accept();
    });
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dlg, &QDialog::reject);
    form->addRow(buttons);
    if (dlg.exec() != QDialog::Accepted)
        return false;
    for (int i = 0; i < count; ++i) {
        const Field &f = fields[i];
        int32_t &slot = f.auxIndex >= 0 ? ctx->aux[f.auxIndex] : ctx->channelMap[f.mapIndex];
        if (QComboBox *box = qobject_cast<QComboBox *>(editors[size_t(i)])) {
            slot = box->currentIndex() + f.minimum;
            continue;
        }
        // OK read every box; a dialog accepted otherwise keeps what a box
        // cannot tell.
        qint64 v = 0;
        if (readWholeText(static_cast<QLineEdit *>(editors[size_t(i)])->text(), f.minimum, f.maximum, &v))
            slot = int32_t(v);
    }
    return true;
}

} // namespace deckit
