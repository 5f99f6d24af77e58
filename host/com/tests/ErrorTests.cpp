/*
 * Checks how failures cross between C++ exceptions and HRESULTs. guard runs a body and turns what
 * it throws into a failing code plus error info kept for the thread; throwIfFailed turns the code
 * and that info back into a host::Error. Reading errorInfo() leaves it in place, while
 * throwIfFailed uses it up, so the tests look at the info before they rethrow.
 */
#include "host/com/Error.h"

#include <gtest/gtest.h>

#include <functional>
#include <thread>

using namespace host::com;

TEST(ErrorInfo, SurvivesTheBoundaryBothWays) {
    auto inner = [] {
        return guard("Inner", [] { throw host::Error(PV_E_SYSTEM, "DrawPage", "no frame"); });
    };
    EXPECT_EQ(inner(), PV_E_SYSTEM);
    ErrorInfo info = errorInfo();
    EXPECT_EQ(info.number, PV_E_SYSTEM);
    EXPECT_EQ(info.source, "DrawPage"); // the raiser's name, not the boundary's
    EXPECT_EQ(info.description, "no frame");

    // The caller re-raises it unchanged, and an outer boundary passes it on again.
    HRESULT outer = guard("Outer", [&] { throwIfFailed(inner(), "Outer"); });
    EXPECT_EQ(outer, PV_E_SYSTEM);
    EXPECT_EQ(errorInfo().description, "no frame");
    try {
        // No fallback source is passed here, so "DrawPage" can only come from the stored info.
        throwIfFailed(outer);
        FAIL();
    } catch (const host::Error& e) {
        EXPECT_EQ(e.number(), PV_E_SYSTEM);
        EXPECT_EQ(e.source(), "DrawPage");
        EXPECT_EQ(e.description(), "no frame");
    }
    EXPECT_EQ(errorInfo().number, S_OK); // consumed
}

TEST(ErrorInfo, AnyExceptionBecomesAFailingCode) {
    struct Case {
        std::function<void()> body;
        HRESULT hr;
        std::string description;
    } cases[] = {
        {[] { throw std::runtime_error("disk full"); }, E_FAIL, "disk full"},
        {[] { throw std::bad_alloc(); }, E_OUTOFMEMORY, "Out of memory"},
        {[] { throw 42; }, E_UNEXPECTED, "Catastrophic failure"},
        {[] { need(static_cast<int*>(nullptr)); }, E_POINTER, "Object not set"},
        // A "failure" that carries a success code still fails.
        {[] { throw host::Error(S_OK, "", "odd"); }, E_FAIL, "odd"},
    };
    for (auto& c : cases) {
        HRESULT hr = guard("Boundary", c.body);
        EXPECT_EQ(hr, c.hr) << c.description;
        EXPECT_EQ(errorInfo().description, c.description);
        // guard puts in its own name where the failure brings no source, unlike "DrawPage" in the
        // test above.
        EXPECT_EQ(errorInfo().source, "Boundary");
    }
    // The last case left its error info behind, so this also shows that a successful body resets
    // it.
    EXPECT_EQ(guard("Fine", [] {}), S_OK);
    EXPECT_EQ(errorInfo().number, S_OK); // guard starts clean
}

TEST(ErrorInfo, CodesWithoutInfoGetTheirStandardText) {
    // The stored number differs from the code raised below, which is how stale info is told from
    // info that belongs to the failure.
    setErrorInfo(E_INVALIDARG, "Stale", "left over from an earlier failure");
    try {
        throwIfFailed(DISP_E_TYPEMISMATCH, "Caller");
        FAIL();
    } catch (const host::Error& e) {
        EXPECT_EQ(e.number(), DISP_E_TYPEMISMATCH);
        EXPECT_EQ(e.description(), "Type mismatch"); // not the stale text
        EXPECT_EQ(e.source(), "Caller");
    }
    // S_FALSE is a success code, though it is not S_OK.
    EXPECT_NO_THROW(throwIfFailed(S_FALSE));
}

TEST(ErrorInfo, BelongsToItsThread) {
    setErrorInfo(E_FAIL, "Main", "main thread");
    std::thread([] {
        EXPECT_EQ(errorInfo().number, S_OK);
        setErrorInfo(E_ABORT, "Worker", "worker");
    }).join();
    // The worker has been joined by now, so its own setErrorInfo has run and must not have
    // replaced this text.
    EXPECT_EQ(errorInfo().description, "main thread");
    clearError();
}

TEST(ErrorInfo, CurrentExceptionDescriptionNamesWhatWasThrown) {
    struct Case {
        std::function<void()> body;
        std::string description;
    } cases[] = {
        {[] { throw host::Error(PV_E_SYSTEM, "DrawPage", "no frame"); }, "no frame"},
        {[] { throw std::runtime_error("disk full"); }, "disk full"},
        {[] { throw 42; }, "Unexpected failure"},
    };
    for (auto& c : cases) {
        try {
            c.body();
            FAIL();
        } catch (...) {
            // Has to be called inside the handler, while the exception is still current.
            EXPECT_EQ(currentExceptionDescription(), c.description);
        }
    }
}
