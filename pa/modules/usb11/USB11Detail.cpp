// The detail text of a USB 1.1 data packet: the standard setup request of a
// SETUP's data stage, or the part of a standard descriptor an 8-byte packet
// of a GET_/SET_DESCRIPTOR data stage carries, then the raw bytes.

#include "pa/framework/PADetailText.h"
#include "pa/modules/usb11/USB11Module.h"

namespace pa::modules::usb11 {

namespace {

QString hex2(int v) { return QString::asprintf("%02X", v & 0xFF); }
QString hex4(int v) { return QString::asprintf("%04X", v & 0xFFFF); }

struct Bytes {
    const QByteArray &p;
    int n;
    int operator[](int i) const { return i >= 0 && i < n && i < p.size() ? quint8(p[i]) : 0; }
    int word(int i) const { return (*this)[i + 1] << 8 | (*this)[i]; }
};

QString setupRequest(const Bytes &a)
{
    static const char *const types[4] = {"Standard", "Class", "Vendor", "Reserved"};
    static const char *const recipients[4] = {"Device", "Interface", "Endpoint", "Other"};
    const int rt = a[0];
    const int recipient = rt & 0x1F;
    QString t = QStringLiteral("\nbmRequestType(%1):\n Direction(%2)\n Type(%3)\n Recipient(%4)\n")
                    .arg(hex2(rt), QLatin1String((rt & 0x80) ? "Device-to-host" : "Host-to-device"),
                         QLatin1String(types[(rt >> 5) & 3]),
                         QLatin1String(recipient < 4 ? recipients[recipient] : "Reserved"));
    const int request = a[1];
    t += QStringLiteral("\nbRequest(%1):\n %2\n").arg(hex2(request), QLatin1String(Usb11RequestName(request)));
    const int value = a.word(2);
    if (request != 6 && request != 7) {
        t += QStringLiteral("\nwValue(%1)\n").arg(hex4(value));
    } else if (const char *name = Usb11DescriptorTypeName(a[3])) {
        t += QStringLiteral("\nwValue(%1):\n %2\n").arg(hex4(value), QLatin1String(name));
    } else {
        t += QStringLiteral("\nwValue(%1):\n").arg(hex4(value));
    }
    t += QStringLiteral("\nwIndex(%1)\n").arg(hex4(a.word(4)));
    t += QStringLiteral("\nwLength(%1)\n").arg(hex4(a.word(6)));
    return t;
}

QString deviceDescriptor(const Bytes &a, int stage)
{
    switch (stage) {
    case 1:
        return QStringLiteral("Device Descriptor:\n bLength(%1)\n bDescriptorType(%2)\n bcdUSB(%3)\n bDeviceClass(%4)\n"
                              " bDeviceSubClass(%5)\n bDeviceProtocol(%6)\n bMaxPacketSize0(%7)\n")
            .arg(hex2(a[0]), QStringLiteral("Device"), hex4(a.word(2)), hex2(a[4]), hex2(a[5]), hex2(a[6]),
                 hex2(a[7]));
    case 2:
        return QStringLiteral("Device Descriptor:\n idVendor(%1)\n idProduct(%2)\n bcdDevice(%3)\n iManufacture(%4)\n"
                              " iProduct(%5)\n")
            .arg(hex4(a.word(0)), hex4(a.word(2)), hex4(a.word(4)), hex2(a[6]), hex2(a[7]));
    case 3:
        return QStringLiteral("Device Descriptor:\n iSerialNumber(%1)\n bNumConfigurations(%2)\n")
            .arg(hex2(a[0]), hex2(a[1]));
    default:
        return QString();
    }
}

QString configDescriptor(const Bytes &a, int stage)
{
    if (stage == 1) {
        const int attr = a[7];
        return QStringLiteral("Configuration Descriptor:\n bLength(%1)\n bDescriptorType(%2)\n wTotalLength(%3)\n"
                              " bNumInterfaces(%4)\n bConfigurationValue(%5)\n iConfiguration(%6)\n bmAttributes(%7)\n")
                   .arg(hex2(a[0]), QStringLiteral("Configuration"), hex4(a.word(2)), hex2(a[4]), hex2(a[5]),
                        hex2(a[6]), hex2(attr)) +
               QStringLiteral("  D7(%1):Reserved\n  D6(%2):Self-powered\n  D5:(%3):Remote Wakeup\n  D4..0:(%4):Reserved\n")
                   .arg(QString::number((attr >> 7) & 1, 16).toUpper(), QString::number((attr >> 6) & 1, 16).toUpper(),
                        QString::number((attr >> 5) & 1, 16).toUpper(), hex2(attr & 0x1F));
    }
    if (stage == 2)
        return QStringLiteral("Configuration Descriptor:\n MaxPower(%1) = %2 mA\n").arg(hex2(a[0])).arg(a[0] * 2);
    return QString();
}

QString stringDescriptor(const Bytes &a, int stage)
{
    QString t;
    int from = 0;
    if (stage == 1) {
        t = QStringLiteral("String Descriptor:\n bLength(%1)\n bDescriptorType(%2)\n").arg(hex2(a[0]), QStringLiteral("String"));
        from = 2;
    }
    t += QStringLiteral(" wLANGID:");
    for (int i = from; i < a.n; i += 2)
        t += QString::asprintf("%02X ", a.word(i));
    return t + QLatin1Char('\n');
}

QString protocolName(int code)
{
    static const char *const names[3] = {"NONE", "Mouse", "Keyboard"};
    return QLatin1String(code >= 0 && code < 3 ? names[code] : "Reserved");
}

QString interfaceDescriptor(const Bytes &a, int stage)
{
    if (stage == 1)
        return QStringLiteral("Interface Descriptor:\n bLength(%1)\n bDescriptorType(%2)\n bInterfaceNumber(%3)\n"
                              " bAlternateSetting(%4)\n bNumEndpoints(%5)\n bInterfaceClass(%6):%7\n"
                              " bInterfaceSubClass(%8)\n bInterfaceProtocol(%9):")
                   .arg(hex2(a[0]), QStringLiteral("Interface"), hex2(a[2]), hex2(a[3]), hex2(a[4]), hex2(a[5]),
                        QLatin1String(Usb11ClassName(a[5])), hex2(a[6]), hex2(a[7])) +
               protocolName(a[7]) + QLatin1Char('\n');
    if (stage == 2)
        return QStringLiteral("Interface Descriptor:\n iInterface(%1)\n").arg(hex2(a[0]));
    return QString();
}

QString endpointDescriptor(const Bytes &a, int stage)
{
    if (stage != 1)
        return QString();
    static const char *const kinds[4] = {"Control", "Isochronous", "Bulk", "Interrupt"};
    const int attr = a[3];
    return QStringLiteral("Endpoint Descriptor:\n bLength(%1)\n bDescriptorType(%2)\n bEndpointAddress(%3):%4\n"
                          " bmAttributes(%5):%6\n wMaxPacketSize(%7)\n bInterval(%8)\n")
        .arg(hex2(a[0]), QStringLiteral("Endpoint"), hex2(a[2]), QLatin1String((a[2] & 0x80) ? "IN" : "OUT"), hex2(attr),
             QLatin1String(attr <= 3 ? kinds[attr] : "Resreved"), hex4(a.word(4)), hex2(a[6]));
}

} // namespace

QString Usb11DetailText(quint32 h, const QByteArray &payload)
{
    const int n = qMin(int(h & 0x0FFF), int(payload.size()));
    if (n <= 0)
        return QString();
    const Bytes a{payload, n};
    const int context = int(h >> 24);
    const int lastPid = int((h >> 16) & 0xFF);
    const int stage = int((h >> 12) & 0x0F);
    QString text;
    if (lastPid == Usb11PidSetup) {
        if (n == 8)
            text = setupRequest(a);
    } else if ((context >> 4) == 6 || (context >> 4) == 7) {
        switch (context & 0x0F) {
        case 1: text = deviceDescriptor(a, stage); break;
        case 2: text = configDescriptor(a, stage); break;
        case 3: text = stringDescriptor(a, stage); break;
        case 4: text = interfaceDescriptor(a, stage); break;
        case 5: text = endpointDescriptor(a, stage); break;
        default: break;
        }
    }
    text += FormatHexDumpHtml(payload.left(n), 8, 0, QStringLiteral("[Raw Data]"), true, 0);
    return ToCourierPreHtml(text);
}

} // namespace pa::modules::usb11
