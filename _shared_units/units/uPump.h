#pragma once
// Long work runs on the user-interface thread and lets the event loop breathe between
// steps. ProcessMessages pumps Qt's events, but at most every ~50 ms: hot loops may call
// it per batch without paying for a pump each time. Never call it from a worker thread
// (it does nothing there).

// Pumps pending events when at least 50 ms passed since the last pump (or always when
// force is set). Returns at once off the main thread or without an application object.
void ProcessMessages(bool force = false);

// How many ProcessMessages calls are pumping events right now, on the stack of the one who
// asks: work that must not run in the middle of another (removing drives) waits while it is
// above zero.
int PumpDepth();
