// The page's packet capture save (the ribbon's "Save as PCAP") for modules
// whose rows carry Ethernet frames.

#include "pa/window/ui/PASubWindow.h"

#include "pa/framework/PADataModel.h"
#include "pa/framework/PAFilterModel.h"
#include "pa/framework/PAPacketExport.h"
#include "pa/framework/ui/PAPacketSave.h"

#include <memory>

void PASubWindow::on_SavePCAP()
{
    // The frame table: the second for the module that shows its frames there.
    const int t = m_protocolId == 0x210041A ? 1 : moduleTable();
    PADataModel *m = model(t);
    if (!m)
        return;
    PAFilterModel *p = proxy(t);
    // While a filter is applied the rows are the accepted records it shows.
    const PARowSource *rows = (p && !p->IsPassThrough() && p->FilteredRows()) ? static_cast<const PARowSource *>(p->FilteredRows())
                                                                              : m->Store();
    std::unique_ptr<PAStorePacketRows> src(rows ? new PAStorePacketRows(*rows) : nullptr);
    PAPacketSaveSource s;
    s.hasPackets = HasEthernetFrames(ctx());
    s.rows = src.get();
    s.valueColumns = m->columnCount() - 1;
    s.time = PAPacketTimeOf(*m);
    s.proposedName = proposedReportStem() +
                     QStringLiteral(".pcap");
    PASavePacketCapture(this, s);
}
