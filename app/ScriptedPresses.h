#pragma once
// Test-only switch for whole-program runs: PELLUCAST_TEST_PRESS names the
// buttons to press, in order, in the windows the program shows, as
// "<window title>=<button>" entries separated by ";" (the button by object
// name or by text; "<combo box>><item text>" chooses an item of the combo
// box of that object name). Each entry waits for a window of its title to be shown (or
// finds it still open after the previous press) and then clicks the button
// through the widget, inside the window's own modal loop, as a user would. Every press is reported on standard output as
// "PELLUCAST_TEST pressed=<title>=<button>". Nothing happens without the
// variable.

namespace scriptedpresses {

// Installs the presses named by the environment (once, on the application).
void installFromEnvironment();

} // namespace scriptedpresses
