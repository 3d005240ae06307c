#pragma once

// A command of the user's that holds the input for part of its length (work
// done with the input held, the questions it asks) marks itself running for
// its whole length with a RunningCommand on its stack. Its caller still works
// with the window until it returns, so a window asked to close meanwhile (its
// close button, Alt+F4, the session's end) is not closed under it: the close
// is put off, not lost, and asked again once the last running command has
// returned to the event loop. A dialog in its modal loop (a question of the
// command) still closes as asked: that is how it is answered.

#include <functional>

class RunningCommand {
public:
    RunningCommand();
    ~RunningCommand();
    RunningCommand(const RunningCommand&) = delete;
    RunningCommand& operator=(const RunningCommand&) = delete;

    // Whether a command runs; GUI thread only.
    static bool Any();

    // Carries `call` out once no command runs, from the event loop after
    // the last one has returned to it; GUI thread only, while one runs.
    static void AfterCommands(std::function<void()> call);
};
