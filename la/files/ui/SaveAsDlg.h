#pragma once
// SaveAsSettingDlg: the modal "Save Waveform" dialog of the main window's Save
// As command. It collects the file type, the target path, the range and the
// export options, remembers the choices between sessions ("UserEnv_LA.kvr" or
// "UserEnv_PA.kvr" in the settings folder, and one recent-path group per file
// type in "RecentFile.kvr") and hands the result back; the main window packs
// it into a SAVE_AS_OPTION and runs the save. The dialog writes no capture or
// export file itself.
//
// Two variants: the logic-analyzer one (eleven file types, a range between
// the buffer ends and the page's cursors, export options, an estimate of large
// exports) and the protocol-analyzer one (the capture file only, a range of
// packet numbers).

#include <QDialog>
#include <QString>

#include <functional>

class Ui_SaveAsSettingDlg;

// The save-as option record handed to the save-as job.
struct SAVE_AS_OPTION {
    QString strFileName;
    int iType = 0;       // 0 capture file .. 10, see SaveAsSettingDlg
    int iRangeStart = 0;
    int iRangeEnd = 0;
    int iOption = 0;     // 1 header, 2 time column, 4 seconds, 8 time unit text, 0x10 settings only
};

class SaveAsSettingDlg : public QDialog
{
    Q_OBJECT
public:
    enum FileType {
        CaptureFile = 0, TransText = 1, SampleText = 2, MatlabFile = 3, BinFile = 4, CaptureWithReport = 5,
        VcdFile = 6, TrBin16 = 7, TrBin32 = 8, TrBin64 = 9, TrBin128 = 10
    };

    // Logic-analyzer variant: cursorPresent points to 26 bytes, one per cursor
    // letter 'A'..'Z', non-zero when that cursor exists on the page.
    SaveAsSettingDlg(const char *cursorPresent, QString suggestedPath, QWidget *parent);
    // Protocol-analyzer variant.
    SaveAsSettingDlg(int packetCount, QString suggestedPath, QWidget *parent);
    ~SaveAsSettingDlg() override;

    // The estimate of an export (type 1, 2, 3, 4 or 6) between two range items
    // (0 buffer end, else a cursor letter code), asked of the current page by
    // the main window; without one the dialog shows no estimate.
    using Estimator = std::function<quint64(int type, int start, int end)>;
    void setEstimator(Estimator estimator);

    // Headless runs: while the scripted box responder is on, exec() shows
    // nothing; it hands the dialog to this hook (which may set the path and
    // the choices) and takes the responder's answer (Accepted or Rejected).
    static void setScriptedFill(std::function<void(SaveAsSettingDlg *)> fill);

    // The record of an accepted dialog.
    SAVE_AS_OPTION option() const;
    QString fileName() const { return strSavePath; }
    Ui_SaveAsSettingDlg *form() const { return ui; }
    static QString envFilePath(bool paMode);

    // Results (valid after Accepted).
    bool fPAMode = false;
    int iPacketCount = 0;
    QString strDefaultPath;
    QString strEnvFile;
    QString strSavePath;
    int iFileType = 0;
    int iRangeStart = 0;
    int iRangeEnd = 0;
    bool fIncludeTimeCol = false;
    bool fIncludeHeader = false;
    bool fIncludeTimeUnit = false;
    bool fUseSeconds = false;
    bool fSettingsOnly = false;

public slots:
    int exec() override;
    void on_bnBrowse_clicked();
    void on_bnOK_clicked();
    void on_bnCancel_clicked();
    void on_cbFileType_currentIndexChanged(int index);
    void on_cbRangeStart_currentIndexChanged(int index);
    void on_cbRangeEnd_currentIndexChanged(int index);
    void on_cbFileDir_currentTextChanged(const QString &text);
    void on_bnLast_clicked();

private:
    void buildCommon(QString suggestedPath);
    void fillRecentPaths(bool preferRecent);
    // The path proposed for a file type: the suggested one, with the type's extension for an export.
    QString suggestedPathFor(int type) const;
    void updateEstimate();
    quint64 askEstimate(int type, int start, int end) const;
    void saveLastSettings();
    static QString recentGroup(int type);
    static QString extensionOf(int type);

    Ui_SaveAsSettingDlg *ui = nullptr;
    Estimator m_estimator;
    bool m_built = false;
};
