// The dedicated route's devices: a brand's driver, made by its registered
// maker, behind the adapter, and the standing connection they share.

#include "dso/legacy/DedicatedDso.h"

#include "dso/DsoDevice.h"
#include "dso/legacy/LegacyDsoAdapter.h"
#include "dso/legacy/VisaStackDso.h"

#include <QMutexLocker>
#include <QThreadPool>

#include <algorithm>

namespace DsoStackV2 {

namespace {

// Where the standing connection was opened: a later connect to the same
// brand and address takes it over instead of opening again.
struct Standing {
    std::weak_ptr<StackDso> driver;
    qint32 brandId = 0;
    qint32 kind = 0;
    qint32 ip[4] = {};
};

QMutex &standingLock()
{
    static QMutex m;
    return m;
}

Standing &standing()
{
    static Standing s;
    return s;
}

bool sameAddress(const Standing &s, const DsoConnectParams &p)
{
    const qint32 kind = dsoBrandConnectionKind(p.brandId, p.resource.kind);
    if (s.brandId != p.brandId || s.kind != kind)
        return false;
    // USB, serial and the client library open the first instrument found;
    // only a network connection names its instrument.
    return (kind != TcpipInstr && kind != TcpipSocket) || std::equal(s.ip, s.ip + 4, p.resource.ip);
}

class DedicatedDsoDevice : public LegacyDsoAdapter
{
public:
    explicit DedicatedDsoDevice(qint32 brandId) : LegacyDsoAdapter(nullptr, brandId) {}
    ~DedicatedDsoDevice() override
    {
        // Letting go: the driver closes with its last holder, so the
        // standing connection outlives a device that only borrowed it.
        m_open = false;
    }

    bool connect(const DsoConnectParams &params) override
    {
        close();
        m_records.clear();
        QMutexLocker lock(&standingLock());
        std::shared_ptr<StackDso> current = currentStackDso();
        if (current && current == standing().driver.lock() && sameAddress(standing(), params)) {
            m_driver = current;
            if (adoptOpenDriver())
                return true;
            m_driver.reset();
        }
        // A new connection replaces the standing one; whoever still holds
        // the former driver keeps a live object.
        clearCurrentStackDso();
        standing() = Standing();
        m_driver = std::shared_ptr<StackDso>(createStackDso(m_brandId));
        if (!m_driver) {
            m_errorCode = 1;
            m_state = StateError;
            return false;
        }
        if (!LegacyDsoAdapter::connect(params)) {
            if (const auto *visa = dynamic_cast<const VisaStackDso *>(m_driver.get()))
                m_records = visa->connectRecords();
            m_driver.reset();
            return false;
        }
        Standing s;
        s.driver = m_driver;
        s.brandId = params.brandId;
        s.kind = dsoBrandConnectionKind(params.brandId, params.resource.kind);
        std::copy(params.resource.ip, params.resource.ip + 4, s.ip);
        standing() = s;
        setCurrentStackDso(m_driver);
        return true;
    }

    // Closing ends the connection for every holder: the standing one is
    // withdrawn first.
    void close() override
    {
        if (m_driver) {
            QMutexLocker lock(&standingLock());
            if (currentStackDso() == m_driver) {
                clearCurrentStackDso();
                standing() = Standing();
            }
        }
        LegacyDsoAdapter::close();
        m_driver.reset();
    }

    QList<StackConnectRecord> connectRecords() const override { return m_records; }

private:
    QList<StackConnectRecord> m_records;
};

IDsoDevice *createDedicated(qint32 brandId)
{
    return new DedicatedDsoDevice(brandId);
}

} // namespace

void withdrawStandingDso()
{
    std::shared_ptr<StackDso> driver;
    {
        QMutexLocker lock(&standingLock());
        driver = currentStackDso();
        clearCurrentStackDso();
        standing() = Standing();
    }
    if (driver)
        QThreadPool::globalInstance()->start([driver]() mutable { driver.reset(); });
}

bool registerDedicatedStackDso(qint32 brandId, StackDsoCreate create)
{
    return registerStackDso(brandId, create) && registerDedicatedDso(brandId, &createDedicated);
}

} // namespace DsoStackV2
