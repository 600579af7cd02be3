#pragma once
// The two-page dialog of a generator export: target model, output file, time
// range, working frequency, idle conversion and conversion method. It converts
// nothing; the page reads its choices after it is accepted.

#include <QDialog>

#include <functional>

struct CURSOR_INFO;
namespace Ui {
class NTVExpWizard;
}

class NTVExpWizard : public QDialog {
    Q_OBJECT
public:
    NTVExpWizard(quint64 sampleRate, const CURSOR_INFO *cursors, QWidget *parent = nullptr);
    ~NTVExpWizard() override;

    QString filePath() const;
    quint64 rangeStartTimestamp() const;
    quint64 rangeEndTimestamp() const;
    qint64 workFrequency() const;
    bool isSlowerSignalMode() const;
    int idleConversionThreshold() const;
    int modelChannelCount() const;
    int modelMemoryDepth() const;
    int modelDeviceCode() const;
    bool modelIsKind5() const;
    bool modelIsKind6to9() const;
    bool isRepeatOutput() const;
    bool isTimestampFormat() const;

    // The save-file dialog of Browse (caption, start path, filter → chosen
    // path, empty when cancelled); tests answer it.
    using SaveFileChooser = std::function<QString(QWidget *, const QString &, const QString &, const QString &)>;
    void setSaveFileChooser(SaveFileChooser chooser) { m_chooseFile = std::move(chooser); }

    Ui::NTVExpWizard *form() const { return ui; }

private slots:
    void on_bnNext_clicked();
    void on_bnPrevious_clicked();
    void on_bnCancel_clicked();
    void on_bnBrowse_clicked();
    void on_cbWorkFreq_currentIndexChanged(int index);

private:
    // Connected explicitly (no form object carries these names).
    void on_NTModelSelChanged(int iCurIdx);
    void on_ConvertMethodChanged();

    void fillModelList();
    void fillRangeChoices();
    void fillWorkFrequencies(int row);
    void showModelInfo(int row);
    void updateForWorkFrequency();
    void updatePageButtons();
    int currentModelId() const;
    quint64 cursorPosition(int index) const;

    Ui::NTVExpWizard *ui;
    quint64 m_sampleRate;
    const CURSOR_INFO *m_cursors;
    SaveFileChooser m_chooseFile;
};
