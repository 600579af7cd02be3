#pragma once
// Modules that register themselves (protocol modules; later protocol
// triggers, dissectors, remote commands and oscilloscope drivers).
//
// A module is a folder below a module root (pa/modules/<name>/ ...). Its code
// lives in the namespace of its path (pa::modules::i2c) and defines there
//     void registerModule();
// which hands the module's entries to their registry. The build generates
// registerAllModules() from the module folders (cmake/Pellucast.cmake); the
// program calls it once at start, before any registry is read.

// Calls every module's registerModule() once (later calls do nothing).
void registerAllModules();
