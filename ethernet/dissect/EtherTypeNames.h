#pragma once
// The EtherType names of the 10BASE-T1S Information column: one text per
// 16-bit value, from a fixed list of registry names (texts kept as the list
// has them). Values without a name stay empty; the row builder falls back to
// etherTypeDescription for them.

#include <QString>
#include <QVector>

constexpr int kEtherTypeNameCount = 65536;

// Writes the list into `names` (kEtherTypeNameCount texts), in list order;
// values not in the list keep their text.
void fillEtherTypeNames(QString *names);
// The same into a fresh table of kEtherTypeNameCount texts.
QVector<QString> etherTypeNameTable();
