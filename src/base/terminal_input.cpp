/*
 * Tells whether a person is typing on standard input and hides the typing for as long as a
 * HiddenTerminalInput lives. The constructor saves the terminal's mode and switches echo off; the
 * destructor puts the mode back only if that switch succeeded.
 */
#include "base/terminal_input.h"

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <io.h>
#include <windows.h>

#include <cstdio>
#else
#include <termios.h>
#include <unistd.h>
#endif

namespace velora {

#ifdef _WIN32

bool stdin_is_terminal() {
    return ::_isatty(::_fileno(stdin)) != 0;
}

HiddenTerminalInput::HiddenTerminalInput() {
    const HANDLE input = ::GetStdHandle(STD_INPUT_HANDLE);
    DWORD mode = 0;
    if (stdin_is_terminal() && ::GetConsoleMode(input, &mode) != 0) {
        saved_ = mode;
        // Only the echo bit is cleared; line editing and the other console modes stay as they
        // were.
        hidden_ = ::SetConsoleMode(input, mode & ~static_cast<DWORD>(ENABLE_ECHO_INPUT)) != 0;
    }
}

HiddenTerminalInput::~HiddenTerminalInput() {
    if (hidden_) {
        ::SetConsoleMode(::GetStdHandle(STD_INPUT_HANDLE), static_cast<DWORD>(saved_));
    }
}

#else

bool stdin_is_terminal() {
    return ::isatty(STDIN_FILENO) == 1;
}

HiddenTerminalInput::HiddenTerminalInput() {
    termios current{};
    if (stdin_is_terminal() && ::tcgetattr(STDIN_FILENO, &current) == 0) {
        saved_ = current.c_lflag;
        current.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        // TCSAFLUSH also discards what was typed but not yet read, so earlier keystrokes do not
        // end up in the hidden entry.
        hidden_ = ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &current) == 0;
    }
}

HiddenTerminalInput::~HiddenTerminalInput() {
    termios current{};
    // The settings are read afresh and only the local flags replaced, as those are all that was
    // saved.
    if (hidden_ && ::tcgetattr(STDIN_FILENO, &current) == 0) {
        current.c_lflag = static_cast<tcflag_t>(saved_);
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &current);
    }
}

#endif

} // namespace velora
