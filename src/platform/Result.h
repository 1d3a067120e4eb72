#pragma once

#include <cassert>
#include <optional>
#include <string>
#include <utility>
#include <variant>

// The outcome of an operation that may fail in a way the caller expects and handles: a value, or
// a message that names the object and the cause. Program code uses it for its own interfaces;
// the calls that mirror Win32 keep their flag or handle and the thread's last error.
namespace lumexa::platform {

// Why an operation failed, in words a user can act on ("C:\a.txt: the file is in use").
struct Error
{
    std::string message;
};

// Built by `Fail("...")` and converted to any Result, so a function returns failures without
// naming its own result type.
[[nodiscard]] inline Error Fail(std::string message)
{
    return Error{std::move(message)};
}

template <class T> class [[nodiscard]] Result
{
public:
    Result(T value)
        : m_state(std::in_place_index<0>, std::move(value))
    {}
    Result(Error error)
        : m_state(std::in_place_index<1>, std::move(error))
    {}

    bool Ok() const { return m_state.index() == 0; }
    explicit operator bool() const { return Ok(); }

    // The value; only for a result that is Ok().
    T& Value() &
    {
        assert(Ok());
        return std::get<0>(m_state);
    }
    const T& Value() const&
    {
        assert(Ok());
        return std::get<0>(m_state);
    }
    T&& Value() &&
    {
        assert(Ok());
        return std::get<0>(std::move(m_state));
    }
    T* operator->() { return &Value(); }
    const T* operator->() const { return &Value(); }
    T& operator*() & { return Value(); }
    const T& operator*() const& { return Value(); }

    // The value, or `fallback` for a failure.
    T ValueOr(T fallback) const& { return Ok() ? std::get<0>(m_state) : std::move(fallback); }

    // Why it failed; empty for a result that is Ok().
    const std::string& ErrorMessage() const
    {
        static const std::string none;
        return Ok() ? none : std::get<1>(m_state).message;
    }
    // The failure itself, to pass it on as another Result: `return result.TakeError();`.
    Error TakeError() &&
    {
        assert(!Ok());
        return std::get<1>(std::move(m_state));
    }

private:
    std::variant<T, Error> m_state;
};

// An operation with nothing to return but its success.
template <> class [[nodiscard]] Result<void>
{
public:
    Result() = default;
    Result(Error error)
        : m_error(std::move(error))
    {}

    bool Ok() const { return !m_error.has_value(); }
    explicit operator bool() const { return Ok(); }

    const std::string& ErrorMessage() const
    {
        static const std::string none;
        return m_error ? m_error->message : none;
    }
    Error TakeError() &&
    {
        assert(!Ok());
        return std::move(*m_error);
    }

private:
    std::optional<Error> m_error;
};

using Status = Result<void>;

} // namespace lumexa::platform
