// Guards the painter's text operations use to put back what they change for
// their duration, also when an exception leaves them.
#pragma once

#include <exception>
#include <utility>

namespace velmo {

// Restores a value when the scope ends.
template <class T>
class TRestore {
public:
    explicit TRestore(T& Ref) : FRef(Ref), FSaved(Ref) {}
    ~TRestore() { FRef = FSaved; }
    TRestore(const TRestore&) = delete;
    TRestore& operator=(const TRestore&) = delete;

private:
    T& FRef;
    T FSaved;
};

// Runs an action when the scope ends. An exception the action raises is
// dropped: a destructor cannot pass it on, and while another one is leaving
// the scope that one propagates.
template <class F>
class TAtExit {
public:
    explicit TAtExit(F Action) : FAction(std::move(Action)) {}
    ~TAtExit() noexcept {
        try {
            FAction();
        } catch (const std::exception&) {
        }
    }
    TAtExit(const TAtExit&) = delete;
    TAtExit& operator=(const TAtExit&) = delete;

private:
    F FAction;
};

}  // namespace velmo
