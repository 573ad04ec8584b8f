#pragma once

namespace velora {

// Whether standard input is a terminal (a person typing) rather than a pipe or a file.
bool stdin_is_terminal();

// While it lives, what is typed on the terminal is not shown (a password being typed); nothing
// changes when standard input is not a terminal.
class HiddenTerminalInput {
public:
    HiddenTerminalInput();
    ~HiddenTerminalInput();
    HiddenTerminalInput(const HiddenTerminalInput&) = delete;
    HiddenTerminalInput& operator=(const HiddenTerminalInput&) = delete;

private:
    bool hidden_ = false;
    unsigned long saved_ = 0; // the console mode (Windows) or the termios local flags
};

} // namespace velora
