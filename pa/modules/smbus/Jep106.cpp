// Manufacturer names of JEDEC JEP106 banks 3 to 6 (JEP106BE; these banks have
// been full since long before it), by the ID code byte with its odd-parity
// bit. Other banks are shown by their code.

#include "pa/modules/smbus/SpdFields.h"

#include <QByteArray>
#include <QList>

#include <array>
#include <string>
#include <vector>

namespace pa::modules::smbus {

namespace {

// One line a name: the code byte in hexadecimal, a blank, the name.
const char *const kBanks[4] = {
    // bank 3
    "01 Camintonn Corporation\n02 ISOA Incorporated\n83 Agate Semiconductor\n04 ADMtek Incorporated\n"
    "85 HYPERTEC\n86 Adhoc Technologies\n07 MOSAID Technologies\n08 Ardent Technologies\n89 Switchcore\n"
    "8A Cisco Systems, Inc.\n0B Allayer Technologies\n8C WorkX AG (Wichman)\n0D Oasis Semiconductor\n"
    "0E Novanet Semiconductor\n8F E-M Solutions\n10 Power General\n91 Advanced Hardware Arch.\n"
    "92 Inova Semiconductors GmbH\n13 Telocity\n94 Delkin Devices\n15 Symagery Microsystems\n"
    "16 C-Port Corporation\n97 SiberCore Technologies\n98 Southland Microsystems\n19 Malleable Technologies\n"
    "1A Kendin Communications\n9B Great Technology Microcomputer\n1C Sanmina Corporation\n9D HADCO Corporation\n"
    "9E Corsair\n1F Actrans System Inc.\n20 ALPHA Technologies\n A1 Silicon Laboratories, Inc. (Cygnal)\n"
    "A2 Artesyn Technologies\n23 Align Manufacturing\nA4 Peregrine Semiconductor\n25 Chameleon Systems\n"
    "26 Aplus Flash Technology\nA7 MIPS Technologies\nA8 Chrysalis ITS\n29 ADTEC Corporation\n"
    "2A Kentron Technologies\nAB Win Technologies\n2C Tachyon Semiconductor (formerly ASIC Designs Inc.)\n"
    "AD Extreme Packet Devices\nAE RF Micro Devices\n2F Siemens AG\nB0 Sarnoff Corporation\n31 Itautec SA\n"
    "32 Radiata Inc.\nB3 Benchmark Elect. (AVEX)\n34 Legend\nB5 SpecTek Incorporated\nB6 Hi/fn\n"
    "37 Enikia Incorporated\n38 SwitchOn Networks\nB9 AANetcom Incorporated\nBA Micro Memory Bank\n"
    "3B ESS Technology\nBC Virata Corporation\n3D Excess Bandwidth\n3E West Bay Semiconductor\nBF DSP Group\n"
    "40 Newport Communications\nC1 Chip2Chip Incorporated\nC2 Phobos Corporation\n43 Intellitech Corporation\n"
    "C4 Nordic VLSI ASA\n45 Ishoni Networks\n46 Silicon Spice\nC7 Alchemy Semiconductor\nC8 Agilent Technologies\n"
    "49 Centillium Communications\n4A W.L. Gore\nCB HanBit Electronics\n4C GlobeSpan\nCD Element 14\nCE Pycon\n"
    "4F Saifun Semiconductors\nD0 Sibyte, Incorporated\n51 MetaLink Technologies\n52 Feiya Technology\n"
    "D3 I & C Technology\n54 Shikatronics\nD5 Elektrobit\nD6 Megic\n57 Com-Tier\n58 Malaysia Micro Solutions\n"
    "D9 Hyperchip\nDA Gemstone Communications\n5B Anadigm (formerly Anadyne)\nDC 3ParData\n"
    "5D Mellanox Technologies\n5E Tenx Technologies\nDF Helix AG\nE0 Domosys\n61 Skyup Technology\n"
    "62 HiNT Corporation\nE3 Chiaro\n64 MDT Technologies GmbH\nE5 Exbit Technology A/S\n"
    "E6 Integrated Technology Express\n67 AVED Memory\n68 Legerity\nE9 Jasmine Networks\nEA Caspian Networks\n"
    "6B nCUBE\nEC Silicon Access Networks\n6D FDK Corporation\n6E High Bandwidth Access\nEF MultiLink Technology\n"
    "70 BRECIS\nF1 World Wide Packets\nF2 APW\n73 Chicory Systems\nF4 Xstream Logic\n75 Fast-Chip\n"
    "76 Zucotto Wireless\nF7 Realchip\nF8 Galaxy Power\n79 eSilicon\n7A Morphics Technology\n"
    "FB Accelerant Networks\n7C Silicon Wave\nFD SandCraft\nFE Elpida\n",
    // bank 4
    "01 Solectron\n02 Optosys Technologies\n83 Buffalo (Formerly Melco)\n04 TriMedia Technologies\n"
    "85 Cyan Technologies\n86 Global Locate\n07 Optillion\n08 Terago Communications\n89 Ikanos Communications\n"
    "8A Princeton Technology\n0B Nanya Technology\n8C Elite Flash Storage\n0D Mysticom\n"
    "0E LightSand Communications\n8F ATI Technologies\n10 Agere Systems\n91 NeoMagic\n92 AuroraNetics\n"
    "13 Golden Empire\n94 Mushkin\n15 Tioga Technologies\n16 Netlist\n97 TeraLogic\n98 Cicada Semiconductor\n"
    "19 Centon Electronics\n1A Tyco Electronics\n9B Magis Works\n1C Zettacom\n9D Cogency Semiconductor\n"
    "9E Chipcon AS\n1F Aspex Technology\n20 F5 Networks\nA1 Programmable Silicon Solutions\nA2 ChipWrights\n"
    "23 Acorn Networks\nA4 Quicklogic\n25 Kingmax Semiconductor\n26 BOPS\nA7 Flasys\nA8 BitBlitz Communications\n"
    "29 eMemory Technology\n2A Procket Networks\nAB Purple Ray\n2C Trebia Networks\nAD Delta Electronics\n"
    "AE Onex Communications\n2F Ample Communications\nB0 Memory Experts Intl\n31 Astute Networks\n"
    "32 Azanda Network Devices\nB3 Dibcom\n34 Tekmos\nB5 API NetWorks\nB6 Bay Microsystems\n37 Firecron Ltd\n"
    "38 Resonext Communications\nB9 Tachys Technologies\nBA Equator Technology\n3B Concept Computer\nBC SILCOM\n"
    "3D 3Dlabs\n3E c't Magazine\nBF Sanera Systems\n40 Silicon Packets\nC1 Viasystems Group\nC2 Simtek\n"
    "43 Semicon Devices Singapore\nC4 Satron Handelsges\n45 Improv Systems\n46 INDUSYS GmbH\nC7 Corrent\n"
    "C8 Infrant Technologies\n49 Ritek Corp\n4A empowerTel Networks\nCB Hypertec\n4C Cavium Networks\n"
    "CD PLX Technology\nCE Massana Design\n4F Intrinsity\nD0 Valence Semiconductor\n51 Terawave Communications\n"
    "52 IceFyre Semiconductor\nD3 Primarion\n54 Picochip Designs Ltd\nD5 Silverback Systems\n"
    "D6 Jade Star Technologies\n57 Pijnenburg Securealink\n58 takeMS - Ultron AG\nD9 Cambridge Silicon Radio\n"
    "DA Swissbit\n5B Nazomi Communications\nDC eWave System\n5D Rockwell Collins\n5E Picocel Co. Ltd. (Paion)\n"
    "DF Alphamosaic Ltd\nE0 Sandburst\n61 SiCon Video\n62 NanoAmp Solutions\nE3 Ericsson Technology\n"
    "64 PrairieComm\nE5 Mitac International\nE6 Layer N Networks\n67 MtekVision (Atsana)\n68 Allegro Networks\n"
    "E9 Marvell Semiconductors\nEA Netergy Microelectronic\n6B NVIDIA\nEC Internet Machines\n"
    "6D Memorysolution GmbH\n6E Litchfield Communication\nEF Accton Technology\n70 Teradiant Networks\n"
    "F1 Scaleo Chip\nF2 Cortina Systems\n73 RAM Components\nF4 Raqia Networks\n75 ClearSpeed\n"
    "76 Matsushita Battery\nF7 Xelerated\nF8 SimpleTech\n79 Utron Technology\n7A Astec International\n"
    "FB AVM gmbH\n7C Redux Communications\nFD Dot Hill Systems\nFE TeraChip\n",
    // bank 5
    "01 T-RAM Incorporated\n02 Innovics Wireless\n83 Teknovus\n04 KeyEye Communications\n85 Runcom Technologies\n"
    "86 RedSwitch\n07 Dotcast\n08 Silicon Mountain Memory\n89 Signia Technologies\n8A Pixim\n"
    "0B Galazar Networks\n8C White Electronic Designs\n0D Patriot Scientific\n0E Neoaxiom Corporation\n"
    "8F 3Y Power Technology\n10 Scaleo Chip\n91 Potentia Power Systems\n92 C-guys Incorporated\n"
    "13 Digital Communications Technology Inc\n94 Silicon-Based Technology\n15 Fulcrum Microsystems\n"
    "16 Positivo Informatica Ltd\n97 XIOtech Corporation\n98 PortalPlayer\n19 Zhiying Software\n"
    "1A ParkerVision, Inc.\n9B Phonex Broadband\n1C Skyworks Solutions\n9D Entropic Communications\n"
    "9E I'M Intelligent Memory Ltd.\n1F Zensys A/S\n20 Legend Silicon Corp.\nA1 Sci-worx GmbH\n"
    "A2 SMSC (Standard Microsystems)\n23 Renesas Electronics\nA4 Raza Microelectronics\n25 Phyworks\n"
    "26 MediaTek\nA7 Non-cents Productions\nA8 US Modules\n29 Wintegra Ltd.\n2A Mathstar\nAB StarCore\n"
    "2C Oplus Technologies\nAD Mindspeed\nAE Just Young Computer\n2F Radia Communications\nB0 OCZ\n31 Emuzed\n"
    "32 LOGIC Devices\nB3 Inphi Corporation\n34 Quake Technologies\nB5 Vixel\nB6 SolusTek\n"
    "37 Kongsberg Maritime\n38 Faraday Technology\nB9 Altium Ltd.\nBA Insyte\n3B ARM Ltd.\nBC DigiVision\n"
    "3D Vativ Technologies\n3E Endicott Interconnect Technologies\nBF Pericom\n40 Bandspeed\n"
    "C1 LeWiz Communications\nC2 CPU Technology\n43 Ramaxel Technology\nC4 DSP Group\n45 Axis Communications\n"
    "46 Legacy Electronics\nC7 Chrontel\nC8 Powerchip Semiconductor\n49 MobilEye Technologies\n"
    "4A Excel Semiconductor\nCB A-DATA Technology\n4C VirtualDigm\nCD G Skill Intl\nCE Quanta Computer\n"
    "4F Yield Microelectronics\nD0 Afa Technologies\n51 KINGBOX Technology Co. Ltd.\n52 Ceva\nD3 iStor Networks\n"
    "54 Advance Modules\nD5 Microsoft\nD6 Open-Silicon\n57 Goal Semiconductor\n58 ARC International\nD9 Simmtec\n"
    "DA Metanoia\n5B Key Stream\nDC Lowrance Electronics\n5D Adimos\n5E SiGe Semiconductor\n"
    "DF Fodus Communications\nE0 Credence Systems Corp.\n61 Genesis Microchip Inc.\n62 Vihana, Inc.\n"
    "E3 WIS Technologies\n64 GateChange Technologies\nE5 High Density Devices AS\nE6 Synopsys\n67 Gigaram\n"
    "68 Enigma Semiconductor Inc.\nE9 Century Micro Inc.\nEA Icera Semiconductor\n"
    "6B Mediaworks Integrated Systems\nEC O'Neil Product Development\n6D Supreme Top Technology Ltd.\n"
    "6E MicroDisplay Corporation\nEF Team Group Inc.\n70 Sinett Corporation\nF1 Toshiba Corporation\n"
    "F2 Tensilica\n73 SiRF Technology\nF4 Bacoc Inc.\n75 SMaL Camera Technologies\n76 Thomson SC\n"
    "F7 Airgo Networks\nF8 Wisair Ltd.\n79 SigmaTel\n7A Arkados\nFB Compete IT gmbH Co. KG\n"
    "7C Eudar Technology Inc.\nFD Focus Enhancements\nFE Xyratex\n",
    // bank 6
    "01 Specular Networks\n02 Patriot Memory (PDP Systems)\n83 U-Chip Technology Corp.\n04 Silicon Optix\n"
    "85 Greenfield Networks\n86 CompuRAM GmbH\n07 Stargen, Inc.\n08 NetCell Corporation\n"
    "89 Excalibrus Technologies Ltd\n8A SCM Microsystems\n0B Xsigo Systems, Inc.\n8C CHIPS & Systems Inc\n"
    "0D Tier 1 Multichip Solutions\n0E CWRL Labs\n8F Teradici\n10 Gigaram, Inc.\n91 g2 Microsystems\n"
    "92 PowerFlash Semiconductor\n13 P.A. Semi, Inc.\n94 NovaTech Solutions, S.A.\n15 c2 Microsystems, Inc.\n"
    "16 Level5 Networks\n97 COS Memory AG\n98 Innovasic Semiconductor\n19 02IC Co. Ltd\n1A Tabula, Inc.\n"
    "9B Crucial Technology\n1C Chelsio Communications\n9D Solarflare Communications\n9E Xambala Inc.\n"
    "1F EADS Astrium\n20 Terra Semiconductor, Inc.\nA1 Imaging Works, Inc.\nA2 Astute Networks, Inc.\n23 Tzero\n"
    "A4 Emulex\n25 Power-One\n26 Pulse~LINK Inc.\nA7 Hon Hai Precision Industry\nA8 White Rock Networks Inc.\n"
    "29 Telegent Systems USA, Inc.\n2A Atrua Technologies, Inc.\nAB Acbel Polytech Inc.\n2C eRide Inc.\n"
    "AD ULi Electronics Inc.\nAE Magnum Semiconductor Inc.\n2F neoOne Technology, Inc.\n"
    "B0 Connex Technology, Inc.\n31 Stream Processors, Inc.\n32 Focus Enhancements\nB3 Telecis Wireless, Inc.\n"
    "34 uNav Microelectronics\nB5 Tarari, Inc.\nB6 Ambric, Inc.\n37 Newport Media, Inc.\n38 VMTS\n"
    "B9 Enuclia Semiconductor, Inc.\nBA Virtium Technology Inc.\n3B Solid State System Co., Ltd.\n"
    "BC Kian Tech LLC\n3D Artimi\n3E Power Quotient International\nBF Avago Technologies\n40 ADTechnology\n"
    "C1 Sigma Designs\nC2 SiCortex, Inc.\n43 Ventura Technology Group\nC4 eASIC\n45 M.H.S. SAS\n"
    "46 Micro Star International\nC7 Rapport Inc.\nC8 Makway International\n49 Broad Reach Engineering Co.\n"
    "4A Semiconductor Mfg Intl Corp\nCB SiConnect\n4C FCI USA Inc.\nCD Validity Sensors\n"
    "CE Coney Technology Co. Ltd.\n4F Spans Logic\nD0 Neterion Inc.\n51 Qimonda\n52 New Japan Radio Co. Ltd.\n"
    "D3 Velogix\n54 Montalvo Systems\nD5 iVivity Inc.\nD6 Walton Chaintech\n57 AENEON\n"
    "58 Lorom Industrial Co. Ltd.\nD9 Radiospire Networks\nDA Sensio Technologies, Inc.\n5B Nethra Imaging\n"
    "DC Hexon Technology Pte Ltd\n5D CompuStocx (CSX)\n5E Methode Electronics, Inc.\nDF Connect One Ltd.\n"
    "E0 Opulan Technologies\n61 Septentrio NV\n62 Goldenmars Technology Inc.\nE3 Kreton Corporation\n"
    "64 Cochlear Ltd.\nE5 Altair Semiconductor\nE6 NetEffect, Inc.\n67 Spansion, Inc.\n"
    "68 Taiwan Semiconductor Mfg\nE9 Emphany Systems Inc.\nEA ApaceWave Technologies\n6B Mobilygen Corporation\n"
    "EC Tego\n6D Cswitch Corporation\n6E Haier (Beijing) IC Design Co.\nEF MetaRAM\n70 Axel Electronics Co. Ltd.\n"
    "F1 Tilera Corporation\nF2 Aquantia\n73 Vivace Semiconductor\nF4 Redpine Signals\n75 Octalica\n"
    "76 InterDigital Communications\nF7 Avant Technology\nF8 Asrock, Inc.\n79 Availink\n7A Quartics, Inc.\n"
    "FB Element CXI\n7C Innovaciones Microelectronicas\nFD VeriSilicon Microelectronics\nFE W5 Networks\n",
};

// Turns the text lists into arrays indexed by code byte, so that a lookup is a plain index and no
// text is searched. The object owns the name strings. Nothing alters them after the constructor,
// and this matters because Jep106Name hands out pointers into them: a later resize or assignment
// could leave a caller with a dangling pointer.
struct Tables {
    // Index 0 holds bank 3 and index 3 holds bank 6. Within a bank the position is the whole code
    // byte, parity bit included, not the 7-bit code. In bank 3, for example, 9E (five one bits) is
    // filled while 1E (four one bits) stays empty.
    std::vector<std::string> names[4];   // 256 each
    // Parsing is lenient: a line that doesn't fit the format is skipped without any report, and
    // its code then looks the same as one that was never listed. After editing the lists, a
    // missing name is therefore the only sign of a mistyped line.
    Tables()
    {
        // The count of four is tied to the sizes of kBanks and names and to the bank range checked
        // in Jep106Name. Adding a bank means changing all of them together.
        for (int bank = 0; bank < 4; ++bank) {
            // Sizing the bank up front gives every possible byte value a valid element, so neither
            // the assignment below nor a later lookup can run past the end. The new strings start
            // empty, and an empty string is what marks a code without a name.
            names[bank].resize(256);
            // The list returned by split lives until the loop ends, although the byte array it was
            // split from is gone by then; the pieces don't depend on that temporary. Each bank's
            // text ends in a newline, so the last piece is empty and falls out at the blank test
            // below.
            for (const QByteArray &line : QByteArray(kBanks[bank]).split('\n')) {
                // Trimming matters for the data as it stands: the A1 entry of bank 3 has an extra
                // blank in front of it. Untrimmed, its first blank would be at position 0 and the
                // entry would be skipped.
                const QByteArray t = line.trimmed();
                // Only the first blank separates code from name, since names may contain blanks
                // themselves. With a two-digit code it is at position 2 and the name starts at
                // position 3.
                const int blank = t.indexOf(' ');
                // An empty line or one without a blank gives -1 here.
                if (blank <= 0)
                    continue;
                bool ok = false;
                // Base 16 is given explicitly because the codes carry no prefix: "9E" becomes 158.
                // Text that is not a hexadecimal number clears ok, and the line is dropped by the
                // next test.
                const int code = t.left(blank).toInt(&ok, 16);
                // The bounds keep the index inside the 256 elements, and code 0 is never given a
                // name. If a code appeared twice in a bank, the later line would replace the
                // earlier one.
                if (ok && code > 0 && code < 256)
                    names[bank][size_t(code)] = t.mid(blank + 1).toStdString();
            }
        }
    }
};

} // namespace

// Looks up a manufacturer by bank number and code byte, parity bit included. Bank 6 with code 0xF8
// reads names[3][248]. The result is nullptr for a bank outside 3 to 6, a code outside one byte,
// or a code with no entry, such as the continuation code 7F, so callers must be ready for null and
// show something else. The text belongs to the table and must not be freed.
const char *Jep106Name(int bank, int code)
{
    // Built on the first call and kept until the program ends, which is what keeps returned
    // pointers usable between calls. C++ runs this initialisation once even if several threads
    // arrive together, and afterwards the table is only read, so lookups need no lock. It comes
    // before the range test, so even a first call with bad arguments builds the table.
    static const Tables tables;
    // Both arguments are checked before any indexing, because operator[] on the array and on the
    // vector does no checking of its own. A negative code in particular would turn into a huge
    // index once cast to size_t.
    if (bank < 3 || bank > 6 || code < 0 || code > 255)
        return nullptr;
    // The reference is essential: a local copy of the string would be destroyed on return and
    // leave the caller with a dangling pointer. Subtracting 3 maps banks 3 to 6 to indexes 0 to 3.
    const std::string &name = tables.names[bank - 3][size_t(code)];
    // An unlisted code gives nullptr instead of an empty text, so a caller needs one test for
    // every kind of missing name.
    return name.empty() ? nullptr : name.c_str();
}

} // namespace pa::modules::smbus
