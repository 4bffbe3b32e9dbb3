#pragma once

#include "platform/core/error.h"

namespace platform {

// Runs a procedure's steps so that a step that fails is abandoned and the
// next one runs: the drawing procedures that must never stop half-way use
// it. Only runtime failures are absorbed; programmer errors still surface.
class SkipOnFailure {
public:
    // Runs one step; a RuntimeError from it is dropped. Returns whether the
    // step ran to its end.
    template <typename Step>
    bool step(Step&& s) noexcept {
        try {
            s();
            return true;
        } catch (const RuntimeError&) {
            return false;
        }
    }

    // Evaluates a test; a test that fails counts as false, so execution goes
    // on in its "no" branch.
    template <typename Test>
    bool test(Test&& t) noexcept {
        try {
            return static_cast<bool>(t());
        } catch (const RuntimeError&) {
            return false;
        }
    }
};

}  // namespace platform
