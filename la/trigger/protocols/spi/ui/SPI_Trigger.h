#pragma once
// The SPI trigger dialog (trigger type 14): the clock, chip-select, MOSI and
// MISO channels, the latch edge, chip-select polarity, output delay and word
// size, the frame guard time (without chip select) and the program of up to
// eight data-pattern events with counters and timers. It works on a copy of
// the record; OK writes the copy back. OK is refused, with a message naming
// the field, while an event of the program holds a word that is not a value
// of the word size or the guard time does not fit its 18 bits of ns.

#include "la/trigger/protocols/common/ui/ProtocolTrigDialog.h"

#include <memory>

class SPI_ClauseStruct;
class SPI_TrigObjWidget;

namespace Ui {
class SPI_Trigger;
}

class SPI_Trigger : public ProtocolTrigDialog
{
    Q_OBJECT
public:
    // The second argument is not used; channels: the page's LA channels.
    SPI_Trigger(TRIG_RECORD* record, int unused, int channels, QWidget* parent = nullptr);
    ~SPI_Trigger() override;

    quint8* buildFwBuffer() override;
    void conversionDefaultRecord(TRIG_RECORD* record, const QList<int>& channels, int rate, bool protocolPort,
                                 const void* extra, int extraSize) override;

    SPI_ClauseStruct* spiClause() const;
    SPI_TrigObjWidget* eventEditor(int i) const;
    QString message() const;
    // The guard time in ns the boxes show (rounded to whole ns).
    quint64 guardNs() const;

signals:
    void setWordSize(quint32 iWordSize);

public slots:
    void on_bnDefault_clicked();
    void on_ckUseCS_clicked();
    void on_slODLY_valueChanged(int value);
    void on_cbWordSize_currentIndexChanged(int index);

protected:
    QString familyProblem() override;
    void transferFamilyWidgets(bool toClause) override;
    void familyDefaults(TRIG_RECORD* record, bool protocolPort) override;

private:
    void refreshControls();
    std::unique_ptr<Ui::SPI_Trigger> ui;
    int m_channels;
    int m_unit = 1;   // 0 ps, 1 ns, 2 us, 3 ms, 4 s
};
