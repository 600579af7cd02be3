#pragma once
// A capture session's part of the protocol-analyzer page body: what a save
// takes from the session (tables, statistics, bookmarks, searches, settings)
// and what a load gives back to it. The page adds its layout; nothing here
// touches a widget, so a session is saved and reloaded headless.
//
// Threads: PAFillSessionBody and PAPrepareSessionLoad run on the file job's
// thread (they only hand pointers and copies); PAFinishSessionLoad runs in
// the GUI thread after PALoadBody, since it announces the rows to the models.

#include "pa/window/PAFileBody.h"

class PACaptureSession;

// The body of a save: the session's tables with their locks, columns,
// statistics, bookmarks and search texts, the settings store, the capture
// start and the current table.
void PAFillSessionBody(PACaptureSession &session, PAPageBody &body);
// The body a load reads into: the session's tables (table 1's only while the
// module has two), its settings store, the file statistics, the module's
// columns for older files and the decoder's trigger marks.
void PAPrepareSessionLoad(PACaptureSession &session, PAPageBody &body);
// After the load: the file's columns and start time, the rows announced, the
// statistics of the file shown, the bookmarks and the search texts restored.
void PAFinishSessionLoad(PACaptureSession &session, const PAPageBody &body);
