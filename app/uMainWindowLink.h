#pragma once
// Hands the main window what it takes from start-up: the command line, the splash, and the
// channel through which a second copy hands over its command.

// Fills MainWindowHooks from the running copy's state (CommandMailslot, fSplash, the
// command line). Start-up calls it before it creates the main window.
void InstallMainWindowHooks();
