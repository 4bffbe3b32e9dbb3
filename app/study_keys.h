#pragma once

#include <array>

// The learner's keys, a key and what it does a line: what F1 shows over the
// view and --help prints.
struct StudyKey {
    const char* key;
    const char* does;
};

inline constexpr std::array<StudyKey, 9> kStudyKeys{{
    {"Space", "stop or restart the tick"},
    {"← ↑ → ↓", "hold to move; stopped: one tick a press"},
    {".", "one more tick the last way (stops first)"},
    {"- +", "slower, faster: 36 ms × 1, 2, 4, 8, 16"},
    {"S", "the stages window; 1 to 8 magnify it"},
    {"X", "the mask method or the XOR method"},
    {"O", "outline the world's pieces and the box"},
    {"F1", "these keys, until the next key"},
    {"Escape", "close"},
}};
