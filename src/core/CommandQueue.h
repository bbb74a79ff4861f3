#pragma once

#include <deque>
#include <functional>

// What the user asks for, run one command at a time in the order asked, as a program with a single
// event thread handles its events: a command runs to its end before the next begins. A command that
// waits for storage holds the queue past its return, until its work is done and it lets go; one that
// shows a modal window runs, and so holds the queue, until the window has closed. So nothing changes
// the state behind a modal window, and what the user did during a load follows the load.
class CommandQueue
{
public:
    using Command = std::function<void()>;

    // Runs command now when nothing runs or holds the queue, else after everything posted before it.
    void post(Command command);

    // From within a command: the queue waits, after the command has returned, until release().
    void hold();
    void release();

    // A command runs, or is held.
    bool busy() const { return running_ || holds_ > 0; }

    // For the end of the program: drops what waits and what holds, and runs nothing more.
    void close();
    bool closed() const { return closed_; }

private:
    void runWaiting();

    std::deque<Command> waiting_;
    int holds_ = 0;
    bool running_ = false;
    bool closed_ = false;
};
