#include "pa/framework/ui/PAPacketSave.h"

#include "widgets/GuiHelpers.h"

#include <QFileDialog>
#include <QMessageBox>

namespace {

PAPacketFileChooser &chooser()
{
    static PAPacketFileChooser c;
    return c;
}

void warn(QWidget *parent, const QString &title, const QString &text)
{
    QMessageBox box(QMessageBox::Warning, title, text, QMessageBox::Ok, parent);
    execMessageBox(&box);
}

} // namespace

void PASetPacketFileChooser(PAPacketFileChooser c) { chooser() = std::move(c); }

PAPacketFileChoice PAPacketFileFor(const QString &answer, const QString &selectedFilter)
{
    PAPacketFileChoice c;
    c.fileName = answer;
    if (answer.endsWith(QLatin1String(".pcapng"), Qt::CaseInsensitive)) {
        c.format = PAPacketFormat::Pcapng;
    } else if (answer.endsWith(QLatin1String(".pcap"), Qt::CaseInsensitive)) {
        c.format = PAPacketFormat::Pcap;
    } else if (selectedFilter.contains(QLatin1String("PCAPNG"))) {
        c.fileName += QStringLiteral(".pcapng");
        c.format = PAPacketFormat::Pcapng;
    } else {
        c.fileName += QStringLiteral(".pcap");
        c.format = PAPacketFormat::Pcap;
    }
    return c;
}

bool PASavePacketCapture(QWidget *parent, const PAPacketSaveSource &source)
{
    if (!source.hasPackets) {
        warn(parent, QStringLiteral("Save as PCAP"),
             QStringLiteral("Save as PCAP is only supported for protocols with PCAP support."));
        return false;
    }
    if (!source.rows || source.rows->Count() == 0)
        return false;
    const QString filters = QStringLiteral("PCAP files (*.pcap);;PCAPNG files (*.pcapng)");
    const QString caption = QStringLiteral("Save as PCAP/PCAPNG");
    QString filter = filters.section(QStringLiteral(";;"), 0, 0);
    const QString answer = chooser() ? chooser()(parent, caption, source.proposedName, filters, &filter)
                                     : QFileDialog::getSaveFileName(parent, caption, source.proposedName, filters, &filter);
    if (answer.isEmpty())
        return false;
    const PAPacketFileChoice choice = PAPacketFileFor(answer, filter);
    const PAPacketWriteResult r =
        PAWritePacketFile(choice.fileName, choice.format, *source.rows, source.valueColumns, source.time);
    if (!r.ok)
        warn(parent, caption, QStringLiteral("Failed to save packet file!"));
    return r.ok;
}
