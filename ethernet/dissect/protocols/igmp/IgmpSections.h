#pragma once
// Detail section of IGMP messages (v1 to v3) and their name tables. Reads
// only the bytes given; appends one section, or none for fewer than 8 bytes.

#include "ethernet/dissect/EthPacketDissector.h"

void addIgmpSection(const uchar *bytes, int length, QList<EthDetailSection> &sections);
QString igmpTypeName(quint8 type);
QString igmpv3RecordTypeName(quint8 type);
