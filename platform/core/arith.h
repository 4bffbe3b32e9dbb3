#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

#include "platform/core/error.h"

namespace platform {

// Checked arithmetic for the program's numbers. Values are computed in
// double precision and narrowed where they are stored or compared; a result
// that overflows the type it is narrowed to, or is not a number, fails as a
// runtime error instead of travelling on as infinity or NaN.

// Narrows to single precision. Overflow (a finite value beyond the float
// range) and infinity raise Overflow; NaN raises InvalidProcedureCall.
inline float f32(double v) {
    if (std::isnan(v)) raise(ErrorNumber::InvalidProcedureCall, "Invalid procedure call: the result is not a number");
    const auto f = static_cast<float>(v);
    if (std::isinf(f)) raise(ErrorNumber::Overflow, "Overflow");
    return f;
}

// A double-precision result, checked the same way.
inline double f64(double v) {
    if (std::isnan(v)) raise(ErrorNumber::InvalidProcedureCall, "Invalid procedure call: the result is not a number");
    if (std::isinf(v)) raise(ErrorNumber::Overflow, "Overflow");
    return v;
}

// Division that fails on a zero divisor rather than giving infinity.
inline double divide(double a, double b) {
    if (b == 0) raise(ErrorNumber::DivisionByZero, "Division by zero");
    return f64(a / b);
}

// A 16-bit signed result, for the program's integer values.
inline std::int16_t i16(std::int64_t v) {
    if (v < std::numeric_limits<std::int16_t>::min() || v > std::numeric_limits<std::int16_t>::max())
        raise(ErrorNumber::Overflow, "Overflow");
    return static_cast<std::int16_t>(v);
}

// A 32-bit signed integer from a floating value, nearest with halves to even,
// as sizes and coordinates reach the drawing functions.
inline std::int32_t to_i32(double v) {
    if (std::isnan(v) || v < -2147483648.5 || v >= 2147483647.5) raise(ErrorNumber::Overflow, "Overflow");
    return static_cast<std::int32_t>(std::nearbyint(v));
}

}  // namespace platform

namespace platform {

// A single-precision result, checked before it is stored: the identity for
// every finite value; overflow and NaN fail as f32() says.
inline float chk(float v) { return f32(v); }
inline float chk(double v) { return f32(v); }

}  // namespace platform
