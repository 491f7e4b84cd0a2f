// Giving the terminal back whatever ends the program: the signal handlers
// and what they restore. A handler may only do async-signal-safe work, so
// everything it writes is prepared beforehand.
#pragma once

#include <termios.h>

class SdlSpeaker;

// Keeps the terminal's settings as found at start-up, and the speaker to
// silence; installs the handlers. Resizes and continues after any stop are
// left for the program's thread, which polls WakeFd().
void InstallTerminalSignals(int tty_fd, const termios& saved_settings, SdlSpeaker* speaker);

// The bytes that undo the screen mode (attributes, keypad, cursor, alternate
// screen) while the window is shown; length 0 when it is not.
void SetScreenRestoreBytes(const char* bytes, int length);

// Readable when a signal has left something for the program's thread.
int WakeFd();

// Takes what the signals left: the terminal changed its size; the program
// was continued (after Ctrl-Z, SIGSTOP, or none), so whoever had the
// terminal meanwhile may have changed its modes and screen. Drains WakeFd().
void TakeSignalNotes(bool& resized, bool& resumed);

// Puts the terminal back as found (async-signal-safe).
void RestoreTerminalNow();
