#pragma once
// The RCP endpoint settings dialog: edits the endpoint list "RcpEndpoints.json"
// (which endpoint type each byte bus of an RC server is), imports and exports
// other lists, and scans the page's report for the endpoint types that EP0
// register reads reveal. Save replaces the file through a temporary file and
// a rename under the endpoint table's mutex, and points the dissector at the
// file's folder.
//
// File format: {"endpoints": [{"bus_id": 5, "name": "...", "node":
// "00-04-A3-11-22-33", "type": "GPIO"}, ...]}; "node" and "name" are left
// out when empty. A bus_id text is read with C-style base prefixes.
//
// Threads: GUI thread only.

#include "ethernet/report/EthPacketHandoff.h"

#include <QDialog>
#include <QString>

#include <functional>
#include <memory>

namespace Ui {
class RcpSettingsDlg;
}

// "RcpEndpoints.json" in the folder, or in the current directory for an empty folder text.
QString rcpEndpointsFilePath(const QString &folder);
// Sets the font family "Arial" on the widget and its children, keeping size and style.
void applyArialFont(QWidget *widget);

class RcpSettingsDlg : public QDialog
{
    Q_OBJECT
public:
    RcpSettingsDlg(const QString &filePath, EthReportPacketProvider provider, QWidget *parent = nullptr);
    ~RcpSettingsDlg() override;

    bool loadEndpoints(const QString &path, QString &error);
    bool saveEndpoints(const QString &path, QString &error);
    bool validateRows(QString &error) const;
    void addRow(const QString &node, int busId, const QString &type, const QString &name);

    // The choosers of Import and Export (tests set their own); null restores the file dialogs.
    using FileChooser = std::function<QString(QWidget *parent, const QString &caption, const QString &start,
                                              const QString &filter)>;
    static void setFileChoosers(FileChooser open, FileChooser save);

    // Asked before Scan reads the packets: true when the scan may not run
    // now, the user having been told why (one box, no scan result after it).
    void setScanRefusal(std::function<bool()> refused) { m_scanRefused = std::move(refused); }

private slots:
    void OnAddClicked();
    void OnRemoveClicked();
    void OnImportClicked();
    void OnExportClicked();
    void OnSaveClicked();
    void OnScanClicked();

private:
    void warn(const QString &text);

    std::unique_ptr<Ui::RcpSettingsDlg> ui;
    QString m_path;
    EthReportPacketProvider m_provider;
    std::function<bool()> m_scanRefused;
};
