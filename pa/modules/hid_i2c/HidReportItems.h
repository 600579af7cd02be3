#pragma once
// The items of a HID report descriptor as the HID over I2C rows show them: the
// item table (prefix byte, size with the prefix, name, value handler) and the
// handlers that put an item's value in words (usage pages, the usages of the
// Generic Desktop and Digitizers pages, collection types, main-item flags,
// unit exponents, units, report IDs, delimiters).

#include <QString>
#include <QtGlobal>

namespace pa::modules::hid_i2c {

constexpr int kHidReportItems = 57;

// The entry of a prefix (-1 when the table has none); its size (1, 2, 3 or 5
// bytes with the prefix) and name through the pointers.
int HidLookupItem(quint8 prefix, int *size, const char **name);
constexpr quint32 HidPageGenericDesktop = 0x01;
constexpr quint32 HidPageDigitizers = 0x0D;

// The value text of entry `index` for an item's data value (empty: the handler
// has no words for it, or the entry has no handler); a usage is named by the
// usage page in force.
QString HidItemValueText(quint32 value, int index, quint32 usagePage);
// Whether entry `index` is a USAGE_PAGE item.
bool HidItemIsUsagePage(int index);
const char *HidItemName(int index);
int HidItemSize(int index);

// The handlers, also on their own (for the tests).
QString HidUsagePageText(quint32 value);
QString HidUsageText(quint32 page, quint32 value);
QString HidMainItemFlagsText(quint32 value);
QString HidUnitText(quint32 value);
QString HidUnitExponentText(quint32 value);

} // namespace pa::modules::hid_i2c
