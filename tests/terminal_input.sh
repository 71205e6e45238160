#!/bin/sh
# No test reads the terminal. At a terminal ctest hands its input on to every test, and a
# program a test starts that reads its input would wait there for keys: the suite would hang
# at a terminal and not in CI. Runs a command the way every test program runs (through the
# test isolation, tests/isolate.cpp) with a terminal as its input, as script(1) gives one, and
# checks that the command's input is not that terminal.
#   terminal_input.sh ISOLATE BASE_FOLDER
command -v script >/dev/null 2>&1 || { echo "script (util-linux) is not installed"; exit 77; }
probe='if [ -t 0 ]; then echo "input: terminal"; else echo "input: none"; fi'
answer=$(timeout 60 script -qec "'$1' '$2' /bin/sh -c '$probe'" /dev/null </dev/null | tr -d '\r')
case $answer in
  *"input: none"*) exit 0 ;;
  *) echo "a test's input is the terminal: $answer"; exit 1 ;;
esac
