#pragma once
// The program's main block: single instance, start-up in a fixed order, message loop.
#include <QDateTime>
#include <QString>

// Taken right after the splash window is shown; the main window keeps the splash up
// until 1000 ms after it.
extern QDateTime StartTime;

// The first command-line argument of this copy, with a "dsk_file " path made absolute
// (the current directory changes during start-up); the main window carries it out.
QString CommandLineArgument();

// "dsk_file " + path (prefix in any letter case) with the path made absolute against the
// current directory; a bare path naming an existing file becomes "dsk_file " + its absolute
// path; any other text unchanged (the window says that it names nothing).
QString AbsoluteCommand(const QString &command);

// Runs the program; the result is the process's exit code.
int ProgramMain(int argc, char **argv);
