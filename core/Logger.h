#pragma once

// Writes the lines, progress and texts of each operation to the operation's
// live log window, and queues the notifications of ended operations.
class Logger {
public:
    Logger() = default;
    Logger(const Logger&) = delete;
    Logger& operator=(const Logger&) = delete;

    static Logger* instance;
};
