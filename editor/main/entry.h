// The program entry of `qor`: start-up, the message loop and the tear-down. main() only hands
// its arguments over, so that a test runs the same start-up as a person does.
#pragma once

#include <string>
#include <vector>

// The whole program run inside a process that may already hold a Qt application object (a
// test): the arguments are the command line without the program name. Answers the exit code
// (StartupExitCode).
int WinMain(const std::vector<std::string>& arguments);

// main(): makes the Qt application object (the X11 platform under a Wayland session unless the
// person chose one), runs WinMain and answers its exit code.
int QorMain(int argc, char** argv);
