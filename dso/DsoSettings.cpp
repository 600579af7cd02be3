/*
 * Maps each oscilloscope brand to its model-line table and keeps the user's choices in QSettings,
 * one key per brand or port. Every access opens its own QSettings object, so no value is cached
 * between calls. Setters delete the key when the choice is the default (blank text or id 0), and
 * getters read a missing key as that same default. variantSetting also checks the stored id
 * against the brand's table before handing it out.
 */
#include "dso/DsoSettings.h"

#include "dso/DsoRecords.h"

#include <QSettings>

namespace DsoStackV2 {

namespace {

// Apart from the shared 0, ids are unique across the three tables, because variantName finds a row
// by id alone. Each table must keep exactly three rows: variantTable and variantName both use that
// length as a literal.
const DsoVariant kKeysightVariants[] = {
    {0, "Automatic (detect)", "Try both and keep what the instrument accepts"},
    {1, "Infiniium", "MSOS / DSOS / DSO9000 / MSO9000 - external trigger is AUX, normal sweep is TRIGgered"},
    {2, "InfiniiVision", "DSO-X / MSO-X / EXR / HD3 - external trigger is EXT, normal sweep is NORMal"},
};
const DsoVariant kTekVariants[] = {
    {0, "Automatic (detect)", "Try both command trees and keep what the instrument accepts"},
    {3, "MDO / MSO / DPO", "TRIGGER:A and WFMOutpre command tree - MDO3000/4000, MSO4000/5/6, DPO"},
    {4, "TDS (legacy)", "TRIGGER:MAIN and WFMPRE command tree - TDS series"},
};
const DsoVariant kRsVariants[] = {
    {0, "Automatic (detect)", "Try both command trees and keep what the instrument accepts"},
    {5, "R&S (RTB / RTM / RTA / RTO)", ":TRIGger1 tree, binary format UINT"},
    {6, "HAMEG (HMO)", ":TRIGger:A tree, binary format UINTeger"},
};

} // namespace

QString visaLibraryKey(int brandId)
{
    return QStringLiteral("DsoStack/VisaLibrary/%1").arg(brandId);
}

QString variantKey(int brandId)
{
    return QStringLiteral("DsoStack/Variant/%1").arg(brandId);
}

QString userVisaLibrary(int brandId)
{
    QSettings s;
    return s.value(visaLibraryKey(brandId)).toString().trimmed();
}

void setVisaLibrarySetting(int brandId, const QString &file)
{
    QSettings s;
    const QString t = file.trimmed();
    if (t.isEmpty())
        s.remove(visaLibraryKey(brandId));
    else
        s.setValue(visaLibraryKey(brandId), t);
}

bool hasVariants(int brandId)
{
    return variantTable(brandId, nullptr) != nullptr;
}

// Brands that share a table still have separate stored choices, as the settings key is built from
// the brand id.
const DsoVariant *variantTable(int brandId, int *count)
{
    const DsoVariant *t = nullptr;
    switch (brandId) {
    case BrandAgilent:
    case BrandKeysight: t = kKeysightVariants; break;
    case BrandTektronix: t = kTekVariants; break;
    case BrandHameg:
    case BrandRohdeSchwarz: t = kRsVariants; break;
    default: break;
    }
    if (count)
        *count = t ? 3 : 0;
    return t;
}

int variantSetting(int brandId)
{
    int n = 0;
    const DsoVariant *t = variantTable(brandId, &n);
    if (!t)
        return 0;
    QSettings s;
    const int v = s.value(variantKey(brandId), 0).toInt();
    // An id from another brand's table falls back to automatic: a stored 5 for Tektronix matches
    // none of 0, 3 and 4, so the result is 0.
    for (int i = 0; i < n; ++i) {
        if (t[i].id == v)
            return v;
    }
    return 0;
}

void setVariantSetting(int brandId, int id)
{
    QSettings s;
    if (id == 0)
        s.remove(variantKey(brandId));
    else
        s.setValue(variantKey(brandId), id);
}

QString variantName(int id)
{
    for (const DsoVariant *t : {kKeysightVariants, kTekVariants, kRsVariants}) {
        for (int i = 0; i < 3; ++i) {
            if (t[i].id == id && id != 0)
                return QString::fromLatin1(t[i].name);
        }
    }
    return QStringLiteral("Automatic (detect)");
}

QString comPortDevice(int port)
{
    QSettings s;
    return s.value(QStringLiteral("DsoStack/ComPort/%1").arg(port)).toString().trimmed();
}

void setComPortDevice(int port, const QString &devicePath)
{
    QSettings s;
    const QString key = QStringLiteral("DsoStack/ComPort/%1").arg(port);
    if (devicePath.trimmed().isEmpty())
        s.remove(key);
    else
        s.setValue(key, devicePath.trimmed());
}

} // namespace DsoStackV2
