// Guards the painter's text operations use to put back what they change for
// their duration, also when an exception leaves them (TAtExit is the
// engine's, core/ScopeGuard.h).
#pragma once

#include <utility>

#include "core/ScopeGuard.h"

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

}  // namespace velmo
