#include "pa/modules/hid_i2c/HidReportItems.h"

#include <iterator>

namespace pa::modules::hid_i2c {

namespace {

enum Handler { None, UsagePage, Usage, Collection, MainFlags, UnitExponent, Unit, ReportId, Delimiter };

struct Item {
    quint8 prefix;
    quint8 size;
    const char *name;
    Handler handler;
};

const Item kItems[kHidReportItems] = {
    {0x05, 2, "USAGE_PAGE", UsagePage},       {0x06, 3, "USAGE_PAGE", UsagePage},
    {0x09, 2, "USAGE", Usage},                {0x19, 2, "USAGE_MINIMUM", Usage},
    {0x29, 2, "USAGE_MAXIMUM", Usage},        {0x39, 2, "DESIGNATOR_INDEX", None},
    {0x3A, 3, "DESIGNATOR_INDEX", None},      {0x3B, 5, "DESIGNATOR_INDEX", None},
    {0x49, 2, "DESIGNATOR_MINIMUM", None},    {0x4A, 3, "DESIGNATOR_MINIMUM", None},
    {0x4B, 5, "DESIGNATOR_MINIMUM", None},    {0x59, 2, "DESIGNATOR_MAXIMUM", None},
    {0x5A, 3, "DESIGNATOR_MAXIMUM", None},    {0x5B, 5, "DESIGNATOR_MAXIMUM", None},
    {0x69, 2, "STRING_INDEX", None},          {0x6A, 3, "STRING_INDEX", None},
    {0x6B, 5, "STRING_INDEX", None},          {0x79, 2, "STRING_MINIMUM", None},
    {0x7A, 3, "STRING_MINIMUM", None},        {0x7B, 5, "STRING_MINIMUM", None},
    {0x89, 2, "STRING_MAXIMUM", None},        {0x8A, 3, "STRING_MAXIMUM", None},
    {0x8B, 5, "STRING_MAXIMUM", None},        {0xA1, 2, "COLLECTION", Collection},
    {0xC0, 1, "END_COLLECTION", None},        {0x81, 2, "INPUT", MainFlags},
    {0x82, 3, "INPUT", MainFlags},            {0x91, 2, "OUTPUT", MainFlags},
    {0x92, 3, "OUTPUT", MainFlags},           {0xB1, 2, "FEATURE", MainFlags},
    {0xB2, 3, "FEATURE", MainFlags},          {0x15, 2, "LOGICAL_MINIMUM", None},
    {0x16, 3, "LOGICAL_MINIMUM", None},       {0x17, 5, "LOGICAL_MINIMUM", None},
    {0x25, 2, "LOGICAL_MAXIMUM", None},       {0x26, 3, "LOGICAL_MAXIMUM", None},
    {0x27, 5, "LOGICAL_MAXIMUM", None},       {0x35, 2, "PHYSICAL_MINIMUM", None},
    {0x36, 3, "PHYSICAL_MINIMUM", None},      {0x37, 5, "PHYSICAL_MINIMUM", None},
    {0x45, 2, "PHYSICAL_MAXIMUM", None},      {0x46, 3, "PHYSICAL_MAXIMUM", None},
    {0x47, 5, "PHYSICAL_MAXIMUM", None},      {0x55, 2, "UNIT_EXPONENT", UnitExponent},
    {0x65, 2, "UNIT", Unit},                  {0x66, 3, "UNIT", Unit},
    {0x67, 5, "UNIT", Unit},                  {0x75, 2, "REPORT_SIZE", None},
    {0x76, 3, "REPORT_SIZE", None},           {0x77, 5, "REPORT_SIZE", None},
    {0x85, 2, "REPORT_ID", ReportId},         {0x95, 2, "REPORT_COUNT", None},
    {0x96, 3, "REPORT_COUNT", None},          {0x97, 5, "REPORT_COUNT", None},
    {0xA4, 1, "PUSH", None},                  {0xB4, 1, "POP", None},
    {0xA9, 2, "DELIMITER", Delimiter},
};

struct Named {
    quint32 value;
    const char *text;
};

const Named kUsagePages[] = {
    {0x01, "Generic Desktop"},   {0x02, "Simulation Controls"},      {0x03, "VR Controls"},
    {0x04, "Sports Controls"},   {0x05, "Gaming Controls"},          {0x07, "Keyboard"},
    {0x08, "LEDs"},              {0x09, "Button"},                   {0x0A, "Ordinals"},
    {0x0B, "Telephony Devices"}, {0x0C, "Consumer Devices"},         {0x0D, "Digitizers"},
    {0x10, "Unicode"},           {0x14, "Alphnumeric Display"},      {0x80, "Monitor"},
    {0x81, "Monitor Enumerated Values"}, {0x82, "VESA Virtual Controls"}, {0x83, "VESA Command"},
    {0x84, "Power Device"},      {0x85, "Battery System"},           {0xFF00, "Vendor Defined Page 1"},
};

// The usages of the Generic Desktop page (HID Usage Tables 1.12, section 4).
const Named kGenericDesktopUsages[] = {
    {0x00, "Undefined"},          {0x01, "Pointer"},             {0x02, "Mouse"},
    {0x04, "Joystick"},           {0x05, "Game Pad"},            {0x06, "Keyboard"},
    {0x07, "Keypad"},             {0x08, "Multi-axis Controller"}, {0x09, "Tablet PC System Controls"},
    {0x30, "X"},                  {0x31, "Y"},                   {0x32, "Z"},
    {0x33, "Rx"},                 {0x34, "Ry"},                  {0x35, "Rz"},
    {0x36, "Slider"},             {0x37, "Dial"},                {0x38, "Wheel"},
    {0x39, "Hat switch"},         {0x3A, "Counted Buffer"},      {0x3B, "Byte Count"},
    {0x3C, "Motion Wakeup"},      {0x3D, "Start"},               {0x3E, "Select"},
    {0x40, "Vx"},                 {0x41, "Vy"},                  {0x42, "Vz"},
    {0x43, "Vbrx"},               {0x44, "Vbry"},                {0x45, "Vbrz"},
    {0x46, "Vno"},                {0x47, "Feature Notification"}, {0x48, "Resolution Multiplier"},
    {0x80, "System Control"},     {0x81, "System Power Down"},   {0x82, "System Sleep"},
    {0x83, "System Wake Up"},     {0x84, "System Context Menu"}, {0x85, "System Main Menu"},
    {0x86, "System App Menu"},    {0x87, "System Menu Help"},    {0x88, "System Menu Exit"},
    {0x89, "System Menu Select"}, {0x8A, "System Menu Right"},   {0x8B, "System Menu Left"},
    {0x8C, "System Menu Up"},     {0x8D, "System Menu Down"},    {0x8E, "System Cold Restart"},
    {0x8F, "System Warm Restart"}, {0x90, "D-pad Up"},           {0x91, "D-pad Down"},
    {0x92, "D-pad Right"},        {0x93, "D-pad Left"},          {0xA0, "System Dock"},
    {0xA1, "System Undock"},      {0xA2, "System Setup"},        {0xA3, "System Break"},
    {0xA4, "System Debugger Break"}, {0xA5, "Application Break"}, {0xA6, "Application Debugger Break"},
    {0xA7, "System Speaker Mute"}, {0xA8, "System Hibernate"},   {0xB0, "System Display Invert"},
    {0xB1, "System Display Internal"}, {0xB2, "System Display External"}, {0xB3, "System Display Both"},
    {0xB4, "System Display Dual"}, {0xB5, "System Display Toggle Int/Ext"},
    {0xB6, "System Display Swap Primary/Secondary"}, {0xB7, "System Display LCD Autoscale"},
};

// The usages of the Digitizers page.
const Named kDigitizerUsages[] = {
    {0x00, "Undefined"},        {0x01, "Digitizer"},          {0x02, "Pen"},
    {0x03, "Light Pen"},        {0x04, "Touch Screen"},       {0x05, "Touch Pad"},
    {0x06, "White Board"},      {0x07, "Coordinate Measuring Machine"}, {0x08, "3-D Digitizer"},
    {0x09, "Stereo Plotter"},   {0x0A, "Articulated Arm"},    {0x0B, "Armature"},
    {0x0C, "Multiple Point Digitizer"}, {0x0D, "Free Space Wand"}, {0x0E, "Configuration"},
    {0x20, "Stylus"},           {0x21, "Puck"},               {0x22, "Finger"},
    {0x30, "Tip Pressure"},     {0x31, "Barrel Pressure"},    {0x32, "In Range"},
    {0x33, "Touch"},            {0x34, "Untouch"},            {0x35, "Tap"},
    {0x36, "Quality"},          {0x37, "Data Valid"},         {0x38, "Transducer Index"},
    {0x39, "Tablet Function Keys"}, {0x3A, "Program Change Keys"}, {0x3B, "Battery Strength"},
    {0x3C, "Invert"},           {0x3D, "X Tilt"},             {0x3E, "Y Tilt"},
    {0x3F, "Azimuth"},          {0x40, "Altitude"},           {0x41, "Twist"},
    {0x42, "Tip Switch"},       {0x43, "Secondary Tip Switch"}, {0x44, "Barrel Switch"},
    {0x45, "Eraser"},           {0x46, "Tablet Pick"},        {0x47, "Confidence"},
    {0x48, "Width"},            {0x49, "Height"},             {0x51, "Contact Identifier"},
    {0x52, "Input Mode"},       {0x53, "Device Identifier"},  {0x54, "Contact count"},
    {0x55, "Contact Count Maximum"}, {0x56, "Sacn Time"},     {0x57, "Surface switch"},
    {0x58, "Button switch"},    {0x59, "Pad Type"},           {0x60, "Latency Mode"},
};

const Named kUnits[] = {
    {0x0, "None"},                    {0x11, "SI Lin:Distance"},        {0x12, "SI Rot:Angular Pos"},
    {0x13, "Eng Lin:Distance"},       {0x14, "Eng Rot:Angular Pos"},    {0x101, "SI Lin:Mass"},
    {0x1001, "SI Lin:Time"},          {0xF011, "SI Lin:Vel"},           {0xF111, "SI Lin:Momentum"},
    {0xE011, "SI Lin:Acceleration"},  {0xE111, "SI Lin:Force"},         {0xE121, "SI Lin:Energy"},
    {0xF0D121, "SI Lin:Volts"},       {0x100001, "SI Lin:Amps"},        {0xF001, "SI Lin:Hertz"},
    {0xD121, "SI Lin:Power"},         {0x10001, "SI Lin:Temperature"},  {0x101001, "SI Lin:Battery Capacity"},
    {0xF012, "SI Rot:Angular Vel"},   {0xE012, "SI Rot:Angular Aceel"}, {0x103, "Eng Lin:Mass"},
    {0x1003, "Eng Lin:Time"},         {0xF013, "Eng Lin:Vel"},          {0xE013, "Eng Lin:Acceleration"},
    {0xE113, "Eng Lin:Force"},        {0xE123, "Eng Lin:Energy"},       {0xF0D123, "Eng Lin:Volts"},
    {0x100003, "Eng Lin:Amps"},       {0xF003, "Eng Lin:Hertz"},        {0xD123, "Eng Lin:Power"},
    {0x10003, "Eng Lin:Temperature"}, {0x101003, "Eng Lin:Battrey Capacity"}, {0xF113, "Eng Lin:Momentum"},
    {0xF014, "Eng Rot:Angular Vel"},  {0xE014, "Eng Rot:Angular Accel"},
};

template <size_t N> const char *lookUp(const Named (&table)[N], quint32 value)
{
    for (const Named &n : table)
        if (n.value == value)
            return n.text;
    return nullptr;
}

} // namespace

int HidLookupItem(quint8 prefix, int *size, const char **name)
{
    for (int i = 0; i < kHidReportItems; ++i) {
        if (kItems[i].prefix == prefix) {
            if (size)
                *size = kItems[i].size;
            if (name)
                *name = kItems[i].name;
            return i;
        }
    }
    return -1;
}

const char *HidItemName(int index) { return index >= 0 && index < kHidReportItems ? kItems[index].name : ""; }

int HidItemSize(int index) { return index >= 0 && index < kHidReportItems ? kItems[index].size : 1; }

QString HidUsagePageText(quint32 value)
{
    const char *t = lookUp(kUsagePages, value);
    return t ? QString::fromLatin1(t) : QString();
}

QString HidUsageText(quint32 page, quint32 value)
{
    switch (page) {
    case HidPageGenericDesktop: {
        const char *t = lookUp(kGenericDesktopUsages, value);
        return t ? QString::fromLatin1(t) : QString();
    }
    case HidPageDigitizers: {
        const char *t = lookUp(kDigitizerUsages, value);
        return QString::fromLatin1(t ? t : "Vendor Usage");
    }
    default:
        // Pages without a table here show the number.
        return page >= 0xFF00 ? QStringLiteral("Vendor Usage") : QString();
    }
}

bool HidItemIsUsagePage(int index) { return index >= 0 && index < kHidReportItems && kItems[index].handler == UsagePage; }

QString HidMainItemFlagsText(quint32 value)
{
    static const char *const kZero[9] = {"Dat,", "Ary,", "Abs,", "NWrap,", "Lin,", "Prf,", "NNull,", "NVol,", "Bit,"};
    static const char *const kOne[9] = {"Cnst,", "Var,", "Rel,", "Wrap,", "NLin,", "NPrf,", "Null,", "Vol,", "Buf,"};
    QString s;
    const int bits = (value & 0x100) ? 9 : 8;
    for (int b = 0; b < bits; ++b)
        s += QLatin1String(((value >> b) & 1) ? kOne[b] : kZero[b]);
    s.chop(1);
    return s;
}

QString HidUnitText(quint32 value)
{
    const char *t = lookUp(kUnits, value);
    return t ? QString::fromLatin1(t) : QString();
}

QString HidUnitExponentText(quint32 value)
{
    const int e = int(value & 0xF);
    return QString::number(e < 8 ? e : e - 16);
}

QString HidItemValueText(quint32 value, int index, quint32 usagePage)
{
    if (index < 0 || index >= kHidReportItems)
        return QString();
    switch (kItems[index].handler) {
    case UsagePage: return HidUsagePageText(value);
    case Usage: return HidUsageText(usagePage, value);
    case Collection: {
        static const char *const kKinds[3] = {"Physical", "Application", "Logical"};
        return value < 3 ? QString::fromLatin1(kKinds[value]) : QString();
    }
    case MainFlags: return HidMainItemFlagsText(value);
    case UnitExponent: return HidUnitExponentText(value);
    case Unit: return HidUnitText(value);
    case ReportId: return value == 0 ? QStringLiteral("Reserved") : QString();
    case Delimiter: return QString::fromLatin1((value & 1) ? "Open" : "Close");
    case None: break;
    }
    return QString();
}

} // namespace pa::modules::hid_i2c
