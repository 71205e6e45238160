#!/bin/sh
# Runs one test process in a home of its own under the given folder: ctest runs tests side by
# side, and tests that use fixed file names in TMPDIR, the registry store or the lock folder
# must not meet. The folder goes when the process ends.
base=$1
shift
mkdir -p "$base" || exit 1
home=$(mktemp -d "$base/run.XXXXXX") || exit 1
mkdir -p "$home/config" "$home/data" "$home/runtime" "$home/tmp"
chmod 700 "$home/runtime"
# The input is never the terminal (ctest passes its own on): a program a test starts that reads
# its input would wait there for keys, so the suite would hang at a terminal and not in CI.
# Windows are drawn offscreen unless a run asks for a real display (QOR_TEST_PLATFORM=xcb
# under xvfb-run for the window tests).
QT_QPA_PLATFORM=${QOR_TEST_PLATFORM:-offscreen} HOME=$home XDG_CONFIG_HOME=$home/config XDG_DATA_HOME=$home/data XDG_RUNTIME_DIR=$home/runtime \
  TMPDIR=$home/tmp QOR_REGISTRY=$home/registry.db "$@" </dev/null
rc=$?
rm -rf "$home"
exit $rc
