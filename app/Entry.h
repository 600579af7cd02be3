#pragma once

// The program's entry: builds the application, runs it and returns the exit code.
int pellucastMain(int argc, char *argv[]);
