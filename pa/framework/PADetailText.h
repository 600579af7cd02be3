#pragma once
// Rich-text helpers of the detail view: a hexadecimal dump with an address
// column and an optional character column, and three small HTML wrappers.

#include <QByteArray>
#include <QColor>
#include <QString>

// `limit` 0 takes the byte cap from the environment option "Detail Report Byte
// Numbers"; `addressDigits` below 1 means the digits the shown length needs
// minus that value.
QString FormatHexDumpHtml(const QByteArray &bytes, int bytesPerLine, int addressDigits, const QString &title,
                          bool withCharacters, int limit);
QString ToCourierPreHtml(const QString &text);
QString ToBoldHtml(const QString &text);
QString ToColorSpanHtml(const QString &text, const QColor &colour);

// Byte cap of the option "Detail Report Byte Numbers" (2^value KiB, 4 KiB by default).
int DetailByteCap();
