// Runs an action when a scope is left by an exception, and only then: the
// undo of a step that did not complete (a half-made entry taken out of an
// index, a temporary file removed, a stream put back into its stored form).
// The exception goes on unchanged; an exception the action itself raises is
// dropped, since one is already on its way.
#pragma once

#include <exception>
#include <utility>

namespace velmo {

template <class F>
class TOnUnwind {
public:
    explicit TOnUnwind(F Action) : FAction(std::move(Action)) {}
    ~TOnUnwind() {
        if (std::uncaught_exceptions() <= FUncaught) return;
        try {
            FAction();
        } catch (const std::exception&) {
        }
    }
    TOnUnwind(const TOnUnwind&) = delete;
    TOnUnwind& operator=(const TOnUnwind&) = delete;

private:
    F FAction;
    int FUncaught = std::uncaught_exceptions();
};

}  // namespace velmo
