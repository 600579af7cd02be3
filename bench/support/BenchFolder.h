#pragma once
// The folder of a benchmark program's own for the files it writes: a fresh
// temporary folder made at the first call, removed with everything in it when
// the program ends (the shared main removes it after the run, whatever the
// benchmarks left there). The current folder is never written.

#include <QString>

namespace bench {

QString folder();
// `name` inside the folder.
QString file(const QString &name);
// Removes the folder (the shared main calls it once the benchmarks have run).
void removeFolder();

} // namespace bench
