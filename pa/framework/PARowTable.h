#pragma once
// The rows of one record table and the lock shared by everything that reads
// or writes them: the decoder appending on the capture thread, the table
// model and the filter proxy in the GUI thread, the search and the file job.
// A page's capture session owns one per table; whoever else needs the rows
// is handed the table, never the store alone.

#include "pa/framework/PAReportRecord.h"

#include <QMutex>

struct PARowTable {
    PARowStore rows;
    mutable QMutex lock;
};
