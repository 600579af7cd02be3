#include "pa/modules/common/SmbusFamilyDecoder.h"

#include "core/logging/cSystemLog.h"
#include "pa/framework/ProtocolRegistry.h"
#include "pa/modules/common/I2CFamilyStat.h"

namespace pa::modules::common {

cSmbusFamilyDecoder::cSmbusFamilyDecoder(PAModuleCtx *ctx, int columnCount) : cI2CByteWalker(ctx)
{
    SetEventFields(this, kEventFields);
    m_columnCount = columnCount;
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
