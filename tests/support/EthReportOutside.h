#pragma once
// The Ethernet report's pages against outside tools reading the capture the
// report was made from: capinfos for the Capture File Properties, tshark's
// statistics for the conversations, endpoints, protocol hierarchy and I/O
// graph, and tshark -Y for the packet list under display-filter
// expressions. Shared by the report's own tests (the report fixture read
// directly) and the page's (the same frames replayed by the demonstration
// instrument, compared with the frames it sent).
//
// tshark runs with IP reassembly off. The analysis reassembles fragments and
// counts a rebuilt datagram once with its own length, so the bytes of the two
// fragmented flows differ from tshark by design and are left out of the byte
// comparison.
//
// Each check reports through gtest and expects the analysis to have run.

#include <QString>
#include <QtGlobal>

#include <vector>

class EthernetReportDlg;

namespace ethoutside {

// tshark and capinfos are installed.
bool toolsPresent();

void checkCapturedColumnAgainstCapinfos(EthernetReportDlg &dlg, const QString &pcap);
void checkConversationsAgainstTshark(EthernetReportDlg &dlg, const QString &pcap);
void checkIpEndpointsAgainstTshark(EthernetReportDlg &dlg, const QString &pcap);
void checkHierarchyAgainstTshark(EthernetReportDlg &dlg, const QString &pcap);
void checkIoGraphAgainstTshark(EthernetReportDlg &dlg, const QString &pcap);
// The packet list under expressions both know (the report fixture's traffic).
// `rowOfFrame`: the table row (from 0) each frame of the file came from,
// whose number the report shows; empty when the packets are the file's frames.
void checkPacketListAgainstTshark(EthernetReportDlg &dlg, const QString &pcap,
                                  const std::vector<qint64> &rowOfFrame = {});

} // namespace ethoutside
