// What a caller of the test server library declares of it: identifiers and one interface.
#pragma once

#include "host/com/ComBase.h"

struct ITestWidget : IUnknown {
    PV_IID("{551D72D0-AC72-41F0-BBF5-F36B3F242F39}");
    using Base = IUnknown;
    // Returns "echo: " + text, allocated by the server.
    virtual HRESULT Echo(BSTR text, BSTR* result) = 0;
    // Fails with 0x80040000, source "TestWidget", description "widget broke".
    virtual HRESULT Fail() = 0;

protected:
    ~ITestWidget() = default;
};

constexpr CLSID CLSID_TestWidget = makeGuid("{540DBEDC-BB33-4F46-803F-8738B910544F}");
constexpr CLSID CLSID_TestGadget = makeGuid("{DB3D39D5-D5D5-4B4D-AC7A-BB10B5F87468}");
constexpr GUID CATID_TestThings = makeGuid("{A835E85A-8CF5-4A3A-AD10-27C9C92814A9}");
constexpr GUID LIBID_TestServer = makeGuid("{79D378E3-27B0-475A-A088-461F20D2EBD3}");
