#include "pa/modules/common/SmbusFamilyDecoder.h"

#include "core/logging/cSystemLog.h"
#include "pa/framework/ProtocolRegistry.h"
#include "pa/modules/common/I2CFamilyStat.h"

namespace pa::modules::common {

cSmbusFamilyDecoder::cSmbusFamilyDecoder(PAModuleCtx *ctx, int columnCount) : cPAFWData(ctx)
{
    SetEventFields(this, kEventFields);
    m_columnCount = columnCount;
}

void cSmbusFamilyDecoder::CountSegment(bool close)
{
    if (m_count <= 0 || !m_ctx)
        return;
    if (auto *st = static_cast<cI2CFamilyStat *>(m_ctx->stat))
        st->CountSegment(m_bytes[0], m_acks[0], m_acks + 1, m_count - 1, close);
}

void cSmbusFamilyDecoder::PendRows(bool open)
{
    if (auto *st = m_ctx ? static_cast<cI2CFamilyStat *>(m_ctx->stat) : nullptr)
        st->SetPendingRow(open ? qint32(RowCount()) : 0);
}

void cSmbusFamilyDecoder::StartCapture(int bytes, bool trace)
{
    BeginCapture(bytes, trace);
    m_started = true;
    PendRows();
}

void cSmbusFamilyDecoder::EndCapture(const char *droppedFormat)
{
    FlushTrace();
    PendRows(false);
    if (m_dropped > 0)
        writeSystemLog(1, QString::fromLatin1(droppedFormat).arg(m_dropped));
    m_started = false;
}

} // namespace pa::modules::common
