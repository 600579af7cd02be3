#include "pa/framework/ui/KvGraphicContainer.h"

#include "core/base/UserNotice.h"
#include "core/storage/cBinStream.h"
#include "pa/framework/ui/KvGraphicView.h"
#include "pa/framework/ui/PAWaitStopDlg.h"

#include "ui_KvGraphicContainer.h"

#include <QPushButton>

KvGraphicContainer::KvGraphicContainer(QWidget *parent) : QWidget(parent), ui(new Ui::KvGraphicContainer)
{
    ui->setupUi(this);
}

KvGraphicContainer::~KvGraphicContainer()
{
    // The views go first: they point at the series.
    qDeleteAll(m_views);
    m_views.clear();
    delete ui;
}

KvGraphicView *KvGraphicContainer::AddView(const QString &valueUnit, const QString &timeUnit)
{
    if (m_views.size() >= KvGraphicMaxViews)
        return nullptr;
    auto *view = new KvGraphicView(this);
    view->SetUnits(valueUnit, timeUnit);
    view->StartRefresh(500);
    if (m_mainViewMode == 1 && m_views.size() == m_mainViewIndex)
        ui->hboxMainDisplay->addWidget(view);
    else
        ui->hboxSubDisplay->addWidget(view);
    m_views.append(view);
    return view;
}

int KvGraphicContainer::ChartAddView(const QString &valueUnit, const QString &timeUnit)
{
    return AddView(valueUnit, timeUnit) ? ViewCount() - 1 : -1;
}

bool KvGraphicContainer::ChartSetYRange(int view, double minimum, double maximum)
{
    KvGraphicView *v = View(view);
    if (v)
        v->SetYRange(minimum, maximum);
    return v != nullptr;
}

bool KvGraphicContainer::ChartShowLastPoints(int view, int n)
{
    KvGraphicView *v = View(view);
    if (v)
        v->ShowLastPoints(n);
    return v != nullptr;
}

bool KvGraphicContainer::ChartSetSeriesStyle(int view, int series, const QColor &colour, int width)
{
    KvGraphicView *v = View(view);
    return v && v->SetSeriesStyle(series, colour, width, 0);
}

KvGraphicSeries *KvGraphicContainer::AddSeries(int view, const QString &name)
{
    if (view < 0 || view >= m_views.size() || m_series[size_t(view)].size() >= size_t(KvGraphicMaxSeriesPerView))
        return nullptr;
    auto series = std::make_unique<KvGraphicSeries>(name, m_storeFolder);
    if (!series->IsUsable()) {
        showUserNotice(NoticeLevel::Warning, QStringLiteral("Chart"),
                       QStringLiteral("The chart cannot keep the points of \"%1\": its store file cannot be made (%2). "
                                      "The capture goes on without this series.")
                           .arg(name, series->StoreError()));
        return nullptr;
    }
    KvGraphicSeries *s = series.get();
    m_views[view]->AttachSeries(s);
    m_series[size_t(view)].push_back(std::move(series));
    return s;
}

KvGraphicView *KvGraphicContainer::View(int n) const { return m_views.value(n, nullptr); }

QList<KvGraphicSeries *> KvGraphicContainer::SeriesList(int n) const
{
    QList<KvGraphicSeries *> list;
    if (n < 0 || n >= m_views.size())
        return list;
    for (const auto &s : m_series[size_t(n)])
        list.append(s.get());
    return list;
}

int KvGraphicContainer::UpperRowViews() const { return ui->hboxMainDisplay->count(); }

void KvGraphicContainer::ClearAll()
{
    qDeleteAll(m_views);
    m_views.clear();
    for (auto &list : m_series)
        list.clear();
}

void KvGraphicContainer::ClearPoints()
{
    for (auto &list : m_series) {
        for (auto &s : list)
            s->Clear();
    }
    for (KvGraphicView *v : m_views)
        v->update();
}

bool KvGraphicContainer::Serialize(cBinStream &s, bool save)
{
    if (!save) {
        m_readError.clear();
        // A damaged section is refused whole: nothing of it is restored.
        const bool ok = KvGraphicReadSection(s, m_restore, m_storeFolder, &m_readError);
        if (!ok)
            m_restore.Clear();
        return ok;
    }
    KvGraphicHeader header;
    std::vector<KvGraphicViewRecord> views;
    std::vector<KvGraphicSectionSeries> series;
    // The views' records and legend states are read where the views live.
    PAWaitStopDlg::runOnGuiThread([&] {
        header.mainViewMode = m_mainViewMode;
        header.mainViewIndex = m_mainViewIndex;
        for (int n = 0; n < m_views.size(); ++n) {
            KvGraphicView *view = m_views[n];
            views.push_back(view->GetViewRecord());
            const auto &list = m_series[size_t(n)];
            for (size_t i = 0; i < list.size(); ++i) {
                KvGraphicSectionSeries e;
                e.position = n;
                e.style.style = view->SeriesStyle(int(i));
                e.style.hidden = view->LegendButton(int(i)) && view->LegendButton(int(i))->isChecked();
                e.series = list[i].get();
                series.push_back(e);
            }
        }
    });
    return KvGraphicWriteSection(s, header, views, series);
}

bool KvGraphicContainer::RestoreViews()
{
    if (!m_restore.hasHeader || !m_restore.hasViews)
        return false;
    ClearAll();
    m_mainViewMode = m_restore.header.mainViewMode;
    m_mainViewIndex = m_restore.header.mainViewIndex;
    for (const KvGraphicViewRecord &r : m_restore.views)
        AddView(r.valueUnit, r.timeUnit);
    for (int n = 0; n < KvGraphicMaxViews; ++n) {
        auto &pending = m_restore.pending[size_t(n)];
        if (n < m_views.size()) {
            for (auto &s : pending) {
                m_views[n]->AttachSeries(s.get());
                m_series[size_t(n)].push_back(std::move(s));
            }
        }
        pending.clear();   // series of a position without a view are deleted
    }
    size_t used = 0;
    for (int i = 0; i < m_views.size(); ++i) {
        const size_t n = m_series[size_t(i)].size();
        std::vector<KvGraphicStyleRecord> styles;
        for (size_t k = 0; k < n && used < m_restore.styles.size(); ++k)
            styles.push_back(m_restore.styles[used++]);
        m_views[i]->ApplySavedSettings(m_restore.views[size_t(i)], styles);
    }
    m_restore.Clear();
    return true;
}
