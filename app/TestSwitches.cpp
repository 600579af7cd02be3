/*
 * Reads the test variables of the environment once, on the first call of get(), and hands out the
 * same constant record from then on.
 */
#include "app/TestSwitches.h"

#include <QtGlobal>

const TestSwitches &TestSwitches::get()
{
    static const TestSwitches switches = [] {
        TestSwitches s;
        s.shortWaits = qEnvironmentVariableIntValue("PELLUCAST_TEST_SHORT_WAITS") == 1;
        s.autoAnswer = qEnvironmentVariableIntValue("PELLUCAST_TEST_AUTO_ANSWER") == 1;
        bool ok = false;
        const int ms = qEnvironmentVariableIntValue("PELLUCAST_TEST_QUIT_AFTER_MS", &ok);
        // An unset or non-numeric variable leaves ok false and gives -1, no quit timer; a value of
        // -5 is raised to 0, a timer without delay.
        s.quitAfterMs = ok ? qMax(0, ms) : -1;
        s.quitOnFile = qEnvironmentVariable("PELLUCAST_TEST_QUIT_ON_FILE");
        s.grabDir = qEnvironmentVariable("PELLUCAST_TEST_GRAB_DIR");
        s.instanceKey = qEnvironmentVariable("PELLUCAST_TEST_INSTANCE_KEY");
        s.presses = qEnvironmentVariable("PELLUCAST_TEST_PRESS");
        const qint64 mib = qEnvironmentVariable("PELLUCAST_TEST_AVAILABLE_MIB").toLongLong(&ok);
        s.availableMiB = ok && mib >= 0 ? mib : -1;
        const qint64 streamMib = qEnvironmentVariable("PELLUCAST_TEST_STREAM_MIB").toLongLong(&ok);
        s.streamMiB = ok && streamMib >= 0 ? streamMib : -1;
        return s;
    }();
    return switches;
}
