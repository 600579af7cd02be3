#pragma once
// The test-only switches of whole-program runs, in one place: read once from
// the environment (PELLUCAST_TEST_*), all off in a normal run. The program
// asks these; nothing else reads a test variable.
//
//   PELLUCAST_TEST_SHORT_WAITS=1      no fixed start-up waits
//   PELLUCAST_TEST_AUTO_ANSWER=1      every box answered with its default
//   PELLUCAST_TEST_QUIT_AFTER_MS=n    close the window n ms after start-up and
//                                     print what the start-up showed
//   PELLUCAST_TEST_QUIT_ON_FILE=path  ... and not before that file exists
//   PELLUCAST_TEST_GRAB_DIR=folder    pictures of the splash and the window
//   PELLUCAST_TEST_INSTANCE_KEY=key   the instances of a test run in a block of their own
//   PELLUCAST_TEST_PRESS=title=button;...  scripted presses (app/ScriptedPresses.h)
//   PELLUCAST_TEST_AVAILABLE_MIB=n    the memory figures see n MiB of free memory
//   PELLUCAST_TEST_STREAM_MIB=n       the file streams' block buffers run out of
//                                     memory once n MiB of them were allocated

#include <QString>

struct TestSwitches {
    bool shortWaits = false;
    bool autoAnswer = false;
    int quitAfterMs = -1;      // -1: no quit timer
    QString quitOnFile;
    QString grabDir;
    QString instanceKey;
    QString presses;
    qint64 availableMiB = -1;  // -1: the system's figure
    qint64 streamMiB = -1;     // -1: no limit of the streams' own

    static const TestSwitches &get();
};
