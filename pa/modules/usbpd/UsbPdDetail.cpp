// The detail view of a USB PD row: the selected data object (or extended
// data block) explained, then the raw data.

#include "pa/framework/PADetailText.h"
#include "pa/modules/usbpd/UsbPdModule.h"
#include "pa/modules/usbpd/UsbPdVdm.h"

#include <QStringList>

namespace pa::modules::usbpd {

namespace {

// The caller's value is overwritten only when the text parses as base 16, so after a failure, such
// as an empty text, its starting value is still there.
bool hexValue(const QString &text, quint32 &out)
{
    bool ok = false;
    const uint v = text.toUInt(&ok, 16);
    if (ok)
        out = v;
    return ok;
}

// The value after "D[k]:" of a Sequence text, up to the next blank.
bool objectAfter(const QString &seq, int at, quint32 &value)
{
    const int colon = seq.indexOf(QLatin1Char(':'), at);
    if (colon < 0)
        return false;
    int end = seq.indexOf(QLatin1Char(' '), colon);
    if (end < 0)
        end = seq.size();
    return hexValue(seq.mid(colon + 1, end - colon - 1), value);
}

} // namespace

// Rebuilds the packet around the selected row before explaining it. The header comes from the row
// whose Sequence text holds SOP, the objects from that row and those up to the selection. Header
// bit 15 then decides between UsbPdFormatExtended and UsbPdFormatObject. With a null store or a
// row out of range no header is found, and no explanation is written.
QString UsbPdDetailHtml(PAModuleCtx *ctx, const PARowStore *store, qint64 row, quint32 descriptor,
                        const QByteArray &data)
{
    auto *dec = ctx ? static_cast<cPAUSB_PD_FWData *>(ctx->decoder) : nullptr;
    auto *param = ctx ? static_cast<cUSB_PDParam *>(ctx->param) : nullptr;
    QString text;
    QByteArray raw;
    quint32 header = 0;
    bool found = false;
    int objectNumber = 0;
    quint32 objectValue = 0;
    QList<quint32> objects;   // the packet's objects up to the selected one, in order
    QString information;
    const bool longLayout = !ctx || !ctx->columns || ctx->columns->Count() >= 13;
    // With fewer than 13 columns the Information cell sits one place earlier; a missing context or
    // column list counts as the long layout.
    const int infoCell = longLayout ? UsbPdCell::Information : UsbPdCell::Information - 1;
    if (store && row >= 0 && row < store->Count()) {
        const PAReportRecord *r = store->At(quint64(row));
        const QString seq = r ? r->cells[UsbPdCell::Sequence].toString() : QString();
        information = r ? r->cells[infoCell].toString() : QString();
        if (seq.contains(QLatin1String("D["))) {
            for (int k = 0; k < 8; ++k) {
                const int at = seq.indexOf(QStringLiteral("D[%1]:").arg(k));
                if (at >= 0) {
                    // Kept one above the label, so D[0] gives 1 and zero can mean that the row
                    // names no object.
                    objectNumber = k + 1;
                    objectAfter(seq, at, objectValue);
                    break;
                }
            }
        }
        // Back to the packet's first row (a packet has at most seven objects).
        for (qint64 j = row; j >= 0 && row - j < 8; --j) {
            // The walk meets the objects last to first, so prepending restores packet order. It
            // ends at the SOP row, which carries the header and possibly D[0].
            const PAReportRecord *p = store->At(quint64(j));
            if (!p)
                break;
            const QString s = p->cells[UsbPdCell::Sequence].toString();
            if (s.contains(QLatin1String("SOP"))) {
                const QStringList tokens = s.split(QLatin1Char(' '), Qt::SkipEmptyParts);
                for (const QString &t : tokens)
                    if (t.startsWith(QLatin1String("H:"))) {
                        found = hexValue(t.mid(2), header);
                        break;
                    }
                if (found && !(header & 0x8000)) {
                    const int at = s.indexOf(QLatin1String("D[0]:"));
                    quint32 v = 0;
                    if (at >= 0 && objectAfter(s, at, v))
                        objects.prepend(v);
                }
                break;
            }
            const int at = s.indexOf(QLatin1String("D["));
            quint32 v = 0;
            if (at >= 0 && objectAfter(s, at, v))
                objects.prepend(v);
        }
    }
    // A row without a D[k] label can still be a single object: its four bytes are joined most
    // significant first, so 08 01 91 2C becomes 0801912C.
    if (objectNumber == 0 && data.size() == 4 && found && !(header & 0x8000)) {
        objectNumber = 1;
        objectValue = (quint32(quint8(data[0])) << 24) | (quint32(quint8(data[1])) << 16) |
                      (quint32(quint8(data[2])) << 8) | quint8(data[3]);
    }
    UsbPdFormatState state;
    if (dec) {
        // The lock covers just the copy; formatting works on the local state, which is stored back
        // under the lock afterwards.
        QMutexLocker lock(&dec->detailLock);
        state = dec->detailState;
    }
    // For header 61A1 the count is 6, the type is 1, and bits 7 to 6 hold 2, which selects the
    // revision 3.0 layouts.
    const int count = (header >> 12) & 7;
    const int type = header & 0x1F;
    const bool rev30 = ((header >> 6) & 3) == 2;
    if (found && (header & 0x8000) && count >= 0) {
        raw = data;
        const int flags = int(descriptor >> 24);
        UsbPdFormatExtended(text, UsbPdExtendedBase + type, reinterpret_cast<const quint8 *>(data.constData()),
                            data.size(), flags, state);
    } else if (found && count > 0 && objectNumber > 0) {
        UsbPdObjectCall call;
        call.object = objectValue;
        call.flags = rev30 ? 1 : 0;
        call.messageIndex = type == 1 ? 49 : UsbPdDataBase + type;
        // Declared outside the switch because call.defs is a bare pointer into it and must stay
        // valid until UsbPdFormatObject has run.
        std::unique_ptr<UsbPdVdmDefinitions> defs;
        switch (type) {
        case 1:
        case 4:
            call.kind = UsbPdPdoType(objectValue);
            break;
        // A request's layout depends on the supply it asks for. That type is the number after the
        // last comma of the Information text, so a text ending in ",3;" passes 3 to UsbPdRdoKind.
        case 2: {
            const int comma = information.lastIndexOf(QLatin1Char(','));
            if (comma >= 0) {
                const int t = information.mid(comma + 1).remove(QLatin1Char(';')).toInt();
                call.kind = UsbPdRdoKind(t);
            }
            break;
        }
        case 3: call.kind = 7; break;
        case 5: call.kind = 8; break;
        case 6: call.kind = 9; break;
        case 7: call.kind = 10; break;
        case 8: call.kind = 16; break;
        case 9:
            // The first object is a request, whose kind follows from the source object at the
            // position in bits 30 to 28; a later object is itself a power data object.
            if (objectNumber == 1)
                call.kind = UsbPdRdoKind(dec ? dec->SourcePdoType(int((objectValue >> 28) & 7)) : -1);
            else
                call.kind = UsbPdPdoType(objectValue);
            break;
        case 10: call.kind = 18; break;
        case 11: call.kind = 19; break;
        case 12: call.kind = 20; break;
        case 15: {
            // The VDM header is the packet's first object, whichever object is selected. FF008041
            // gives SVID FF00, command 1 and the structured bit set.
            const quint32 vdm = objects.isEmpty() ? objectValue : objects.first();
            call.svid = int(vdm >> 16);
            call.command = int(vdm & 0x1F);
            const bool structured = (vdm >> 15) & 1;
            if (objectNumber == 1) {
                call.kind = 11;
            } else if (!structured) {
                call.kind = 15;
            } else {
                switch (call.command) {
                case 1: call.kind = 12; break;
                case 2: call.kind = 13; break;
                case 3: call.kind = 14; break;
                default: call.kind = 15; break;   // Enter/Exit Mode, Attention, DisplayPort and vendor commands
                }
            }
            // Identity and mode objects count from zero after the header, so object 2 becomes 0;
            // for the other kinds the header takes 0 and object 2 becomes 1.
            call.vdo = (call.kind == 12 || call.kind == 14) ? objectNumber - 2 : objectNumber - 1;
            if (call.kind == 12) {
                call.flags |= ((header >> 8) & 1) ? 4 : 0;
                // Objects after the ID header need its product type, which travels in flag bits 6
                // to 4: an ID header of 1C000000 holds 3 there and adds 0x30.
                if (call.vdo != 0 && objects.size() >= 2)
                    call.flags |= int((objects.at(1) >> 27) & 7) << 4;
            }
            if ((call.kind == 11 || call.kind == 15) && param && param->CustomVdm()) {
                defs = UsbPdLoadVdmDefinitions();
                call.defs = defs.get();
                call.svids = param->SavedSvids();
                if (call.svids.isEmpty() && dec)
                    call.svids = dec->Svids();
            }
            break;
        }
        default:
            break;
        }
        if (call.kind >= 0)
            UsbPdFormatObject(text, call, state);
    }
    if (dec) {
        QMutexLocker lock(&dec->detailLock);
        dec->detailState = state;
    }
    // Captured texts (manufacturer strings, names of the user's file) are plain text here.
    QString html = ToCourierPreHtml(text.toHtmlEscaped());
    html += FormatHexDumpHtml(raw, 8, 0, QStringLiteral("[Raw Data]"), true, 0);
    return html;
}

} // namespace pa::modules::usbpd
