/*
 * Carries failures across component boundaries in both directions, pairing an HRESULT with a
 * per-thread record of source and description. toHresult turns the exception in flight into a code
 * and fills the record; throwIfFailed, on the calling side, takes the record back out and throws
 * it as host::Error. The record outlives the call that set it, so a caller clears it before a call
 * whose failure it wants described correctly.
 */
#include "host/com/Error.h"

#include <new>

namespace host {
// Anchors host::Error's type information in host_com, so every library catches the same type.
Error::~Error() = default;
} // namespace host

namespace host::com {

namespace {
// One record per thread, so no lock is needed and a failure on one thread is not read as
// another's.
thread_local ErrorInfo current;

// What a failing code means when the callee left no description of its own.
const char* describe(HRESULT hr) {
    switch (hr) {
    case E_NOTIMPL:
        return "Not implemented";
    case E_NOINTERFACE:
        return "No such interface supported";
    case E_POINTER:
        return "Object not set";
    case E_ABORT:
        return "Operation aborted";
    case E_FAIL:
        return "Unspecified error";
    case E_UNEXPECTED:
        return "Catastrophic failure";
    case E_ACCESSDENIED:
        return "Access is denied";
    case E_OUTOFMEMORY:
        return "Out of memory";
    case E_INVALIDARG:
        return "Invalid procedure call or argument";
    case CLASS_E_NOAGGREGATION:
        return "Class does not support aggregation";
    case CLASS_E_CLASSNOTAVAILABLE:
        return "Class not available";
    case REGDB_E_CLASSNOTREG:
        return "Class not registered";
    case REGDB_E_READREGDB:
        return "Could not read the settings store";
    case CO_E_CLASSSTRING:
        return "Invalid class string";
    case CO_E_DLLNOTFOUND:
        return "Server library not found";
    case CO_E_ERRORINDLL:
        return "Server library is damaged";
    case SELFREG_E_CLASS:
        return "Could not register the classes";
    case DISP_E_MEMBERNOTFOUND:
        return "Member not found";
    case DISP_E_PARAMNOTFOUND:
        return "Parameter not found";
    case DISP_E_TYPEMISMATCH:
        return "Type mismatch";
    case DISP_E_UNKNOWNNAME:
        return "Unknown name";
    case DISP_E_BADVARTYPE:
        return "Bad variable type";
    case DISP_E_EXCEPTION:
        return "Exception occurred";
    case DISP_E_OVERFLOW:
        return "Overflow";
    case DISP_E_BADINDEX:
        return "Subscript out of range";
    case DISP_E_BADPARAMCOUNT:
        return "Wrong number of arguments";
    case DISP_E_PARAMNOTOPTIONAL:
        return "Argument not optional";
    case DISP_E_DIVBYZERO:
        return "Division by zero";
    case DISP_E_ARRAYISLOCKED:
        return "Array is locked";
    // Every other code gets this text, so the result is never null and can be made into a string
    // unchecked.
    default:
        return "Automation error";
    }
}
} // namespace

void setErrorInfo(HRESULT number, std::string source, std::string description) {
    current = ErrorInfo{number, std::move(source), std::move(description)};
}

ErrorInfo errorInfo() {
    return current;
}

void clearError() {
    current = ErrorInfo{};
}

void throwIfFailed(HRESULT hr, const char* context) {
    // Success leaves the record as it is, even one left by an earlier failure.
    if (SUCCEEDED(hr))
        return;
    // The record is emptied before the throw, so it cannot be matched to a later failure with the
    // same code.
    ErrorInfo info = std::move(current);
    current = ErrorInfo{};
    // The info belongs to this failure when it names the same code; an automation exception
    // carries the real code in the info.
    bool ours = info.number == hr || (hr == DISP_E_EXCEPTION && FAILED(info.number));
    // With E_ACCESSDENIED in the record, an hr of DISP_E_EXCEPTION throws E_ACCESSDENIED and the
    // recorded text, while an hr of E_FAIL throws E_FAIL with its standard text.
    if (ours) {
        std::string source = info.source.empty() && context ? context : info.source;
        throw host::Error(info.number, std::move(source), std::move(info.description));
    }
    throw host::Error(hr, context ? context : "", describe(hr));
}

HRESULT toHresult(const char* source) noexcept {
    try {
        // Rethrows the exception being handled so the handlers below can sort it by type. With
        // none in flight, a bare throw ends the program.
        throw;
    } catch (const host::Error& e) {
        // A non-failing number such as S_OK would reach the caller as success, so E_FAIL replaces
        // it.
        HRESULT hr = FAILED(e.number()) ? e.number() : E_FAIL;
        // Building the strings can itself throw. The text is then given up and the code still
        // returned, since an exception leaving a noexcept function would end the program.
        try {
            setErrorInfo(hr, e.source().empty() && source ? source : e.source(),
                         e.description().empty() ? describe(hr) : e.description());
        } catch (...) {
        }
        return hr;
    } catch (const std::bad_alloc&) {
        try {
            setErrorInfo(E_OUTOFMEMORY, source ? source : "", describe(E_OUTOFMEMORY));
        } catch (...) {
        }
        return E_OUTOFMEMORY;
    } catch (const std::exception& e) {
        try {
            setErrorInfo(E_FAIL, source ? source : "", e.what());
        } catch (...) {
        }
        return E_FAIL;
    } catch (...) {
        try {
            setErrorInfo(E_UNEXPECTED, source ? source : "", describe(E_UNEXPECTED));
        } catch (...) {
        }
        return E_UNEXPECTED;
    }
}

// Sorts by type as toHresult does but leaves the thread's record alone. host::Error is caught
// before its base std::exception, which would otherwise take it first.
std::string currentExceptionDescription() {
    try {
        throw;
    } catch (const host::Error& e) {
        return e.description();
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "Unexpected failure";
    }
}

std::string describeHresult(HRESULT hr) {
    return describe(hr);
}

} // namespace host::com
