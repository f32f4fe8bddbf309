#pragma once

#include "operation_result.h"

#include <optional>
#include <utility>

namespace vornix {

// What a request or an operation of the protocol layer came to when it also yields a
// value: the value, or the failure (status, kind, libusb code and text, as in
// operation_result) that its caller passes up with VORNIX_TRY or tells in its own words.
template <typename T>
class [[nodiscard]] result {
public:
    result(T value) : value_(std::move(value)) {}
    result(operation_result failure) : failure_(std::move(failure)) {}

    bool ok() const { return value_.has_value(); }
    explicit operator bool() const { return ok(); }

    const T& value() const& { return *value_; }
    T& value() & { return *value_; }
    T&& value() && { return std::move(*value_); }

    const operation_result& failure() const& { return failure_; }
    operation_result&& failure() && { return std::move(failure_); }

private:
    std::optional<T> value_;
    operation_result failure_;
};

namespace detail {

inline operation_result failure_of(operation_result&& outcome)
{
    return std::move(outcome);
}

template <typename T>
operation_result failure_of(result<T>&& outcome)
{
    return std::move(outcome).failure();
}

}  // namespace detail

}  // namespace vornix

// Evaluates an operation_result or a result<T>; a failure returns from the calling
// function as it is, to be told further up.
#define VORNIX_TRY(expression)                                                  \
    do {                                                                        \
        auto vornix_try_outcome = (expression);                                 \
        if (!vornix_try_outcome.ok())                                           \
            return ::vornix::detail::failure_of(std::move(vornix_try_outcome)); \
    } while (false)
