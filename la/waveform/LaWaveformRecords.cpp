#include "la/waveform/LaWaveformRecords.h"

QColor laPaletteColor(int index)
{
    static const int rgb[17][3] = {
        {255, 255, 255}, {155, 155, 155}, {237, 28, 36},  {255, 127, 39},  {255, 242, 0},   {24, 234, 2},
        {0, 162, 232},   {255, 60, 151},  {163, 73, 164}, {255, 174, 201}, {255, 201, 14},  {239, 228, 176},
        {181, 230, 29},  {153, 217, 234}, {112, 146, 190}, {200, 191, 231}, {0, 0, 0},
    };
    if (index < 0 || index > 16)
        index = 0;
    return QColor(rgb[index][0], rgb[index][1], rgb[index][2]);
}
