#pragma once
// The oscilloscope stack's choices in the application's settings store
// (QSettings under the organisation and application names set at start):
// per brand the VISA runtime file and the model line.

#include <QString>

namespace DsoStackV2 {

struct DsoVariant {
    int id;
    const char *name;
    const char *description;
};

QString visaLibraryKey(int brandId);
QString variantKey(int brandId);
QString userVisaLibrary(int brandId);
void setVisaLibrarySetting(int brandId, const QString &file);
bool hasVariants(int brandId);
const DsoVariant *variantTable(int brandId, int *count);
int variantSetting(int brandId);
void setVariantSetting(int brandId, int id);
QString variantName(int id);

// The device path a serial port number stands for ("DsoStack/ComPort/%1"),
// empty when none is configured.
QString comPortDevice(int port);
void setComPortDevice(int port, const QString &devicePath);

} // namespace DsoStackV2
