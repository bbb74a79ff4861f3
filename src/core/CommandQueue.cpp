#include "core/CommandQueue.h"

#include <utility>

void CommandQueue::post(Command command)
{
    if (closed_)
        return;
    waiting_.push_back(std::move(command));
    runWaiting();
}

void CommandQueue::hold()
{
    ++holds_;
}

void CommandQueue::release()
{
    if (holds_ > 0)
        --holds_;
    runWaiting();
}

void CommandQueue::close()
{
    closed_ = true;
    holds_ = 0;
    waiting_.clear();
}

void CommandQueue::runWaiting()
{
    // A command that is running (in a modal window's event loop, say) finishes first: the loop below,
    // where it was started, goes on once it has.
    if (running_)
        return;
    running_ = true;
    while (!closed_ && holds_ == 0 && !waiting_.empty()) {
        const Command next = std::move(waiting_.front());
        waiting_.pop_front();
        next();
    }
    running_ = false;
}
