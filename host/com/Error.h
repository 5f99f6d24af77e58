// host::Error: a failing host call. Component boundaries turn it into an HRESULT plus
// error info and back (throwIfFailed / toHresult), so no exception crosses an interface.
#pragma once

#include "host/com/ComBase.h"

#include <stdexcept>
#include <string>

namespace host {

class Error : public std::runtime_error {
public:
    Error(HRESULT number, std::string source, std::string description)
        : std::runtime_error(description), number_(number), source_(std::move(source)),
          description_(std::move(description)) {}
    Error(const Error&) = default;
    Error& operator=(const Error&) = default;
    ~Error() override;
    HRESULT number() const { return number_; }
    const std::string& source() const { return source_; }
    const std::string& description() const { return description_; }

private:
    HRESULT number_;
    std::string source_;
    std::string description_;
};

} // namespace host

namespace host::com {

// Error info of the current thread: what the last failing member said about itself.
struct ErrorInfo {
    HRESULT number = S_OK;
    std::string source;
    std::string description;
};

void setErrorInfo(HRESULT number, std::string source, std::string description);
// The error info set since the last clear, or nothing (number S_OK) when none was set.
ErrorInfo errorInfo();
void clearError();

// Throws host::Error when hr fails, with the error info the callee left (or a generic
// description of the code when it left none).
void throwIfFailed(HRESULT hr, const char* context = nullptr);

// The standard text of a code ("Type mismatch", "Class not registered", ...).
std::string describeHresult(HRESULT hr);

// At a component boundary: the current exception as an HRESULT, its text stored as error
// info. Call only inside a catch block.
HRESULT toHresult(const char* source = nullptr) noexcept;

// The text of the exception being handled, for an error box: host::Error's description, any
// other std::exception's what(), or "Unexpected failure". Call only inside a catch block.
std::string currentExceptionDescription();

// Throws E_POINTER "Object not set" when p is null; returns p.
template <class T> T* need(T* p) {
    if (!p)
        throw host::Error(E_POINTER, "", "Object not set");
    return p;
}

// Runs f, turning anything it throws into a failing HRESULT with error info.
template <class F> HRESULT guard(const char* source, F&& f) noexcept {
    try {
        clearError();
        f();
        return S_OK;
    } catch (...) {
        return toHresult(source);
    }
}

} // namespace host::com
