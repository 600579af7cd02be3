#!/bin/sh
# Runs a test program of the build tree: ctest starts every test through this
# (the CROSSCOMPILING_EMULATOR of the test programs), and so does the listing
# of a program's test cases at build time. It sets what the tests expect
# unless the caller set it already: the offscreen platform and the sanitizer
# options of the project (leaks found, Qt's own once-per-process allocations
# suppressed by tests/lsan.supp, UBSan fatal with a stack trace).
# Usage: test-env.sh <lsan suppressions file> <program> [arguments...]
supp=$1
shift
: "${QT_QPA_PLATFORM:=offscreen}"
# Listing a program's test cases runs no test: no leak check at its exit
# (the check stops every thread and has timed the listing out on a loaded
# machine).
leaks=1
for arg in "$@"; do [ "$arg" = --gtest_list_tests ] && leaks=0; done
: "${ASAN_OPTIONS:=detect_leaks=$leaks:abort_on_error=0:strict_string_checks=1}"
: "${LSAN_OPTIONS:=suppressions=$supp:print_suppressions=0}"
: "${UBSAN_OPTIONS:=print_stacktrace=1:halt_on_error=1}"
export QT_QPA_PLATFORM ASAN_OPTIONS LSAN_OPTIONS UBSAN_OPTIONS
exec "$@"
