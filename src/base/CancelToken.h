#pragma once

#include <atomic>
#include <memory>

namespace workers {

// The one way work is asked to stop: a flag shared by whoever may ask and the work, which looks at it
// between its steps. Once cancelled it stays so. Copies share the flag. A token made by within() is
// cancelled on its own or whenever the tokens it was made within are, so that the end of the program,
// the page turned away from and the window gone each stop what they started. none() is never
// cancelled. Lock-free and safe from any thread; a work holds its share for as long as it runs.
class CancelToken
{
public:
    CancelToken()
        : state_(std::make_shared<State>())
    {
    }

    // A token that nothing cancels, for work that runs to its end.
    static CancelToken none() { return CancelToken(nullptr); }

    // A new token, cancelled on its own, or when this one or also (when given) is.
    CancelToken within(const CancelToken& also = none()) const
    {
        CancelToken inner;
        inner.state_->outer = state_;
        inner.state_->also = also.state_;
        return inner;
    }

    void cancel() const
    {
        if (state_)
            state_->flag.store(true, std::memory_order_release);
    }

    bool cancelled() const { return isCancelled(state_.get()); }

    friend bool operator==(const CancelToken& a, const CancelToken& b) { return a.state_ == b.state_; }
    friend bool operator!=(const CancelToken& a, const CancelToken& b) { return !(a == b); }

private:
    struct State
    {
        std::atomic<bool> flag { false };
        // Set once, before the token is shared.
        std::shared_ptr<const State> outer;
        std::shared_ptr<const State> also;
    };

    static bool isCancelled(const State* state)
    {
        return state
            && (state->flag.load(std::memory_order_acquire) || isCancelled(state->outer.get())
                || isCancelled(state->also.get()));
    }

    explicit CancelToken(std::shared_ptr<State> state)
        : state_(std::move(state))
    {
    }

    std::shared_ptr<State> state_;
};

// Cancelled once the program ends: every storage job's token is made within() it.
inline const CancelToken& programEnd()
{
    // Never destroyed: a worker still running at exit may look at it.
    static const CancelToken* const token = new CancelToken; // NOLINT(cppcoreguidelines-owning-memory)
    return *token;
}

} // namespace workers
