// Guards that run an action when a scope ends. An exception the action
// raises is dropped: a destructor cannot pass it on, and while another one
// is leaving the scope that one propagates.
#pragma once

#include <exception>
#include <utility>

namespace velmo {

// Runs Action when the scope ends; with OnlyOnUnwind, only when it is left
// by an exception (the undo of a step that did not complete: a half-made
// entry taken out of an index, a temporary file removed, a stream put back
// into its stored form).
template <class F, bool OnlyOnUnwind>
class TScopeAction {
public:
    explicit TScopeAction(F Action) : FAction(std::move(Action)) {}
    ~TScopeAction() {
        if (OnlyOnUnwind && std::uncaught_exceptions() <= FUncaught) return;
        try {
            FAction();
        } catch (const std::exception&) {
        }
    }
    TScopeAction(const TScopeAction&) = delete;
    TScopeAction& operator=(const TScopeAction&) = delete;

private:
    F FAction;
    int FUncaught = std::uncaught_exceptions();
};

template <class F>
class TAtExit : public TScopeAction<F, false> {
public:
    using TScopeAction<F, false>::TScopeAction;
};
template <class F>
TAtExit(F) -> TAtExit<F>;

template <class F>
class TOnUnwind : public TScopeAction<F, true> {
public:
    using TScopeAction<F, true>::TScopeAction;
};
template <class F>
TOnUnwind(F) -> TOnUnwind<F>;

}  // namespace velmo
