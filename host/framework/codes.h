// The framework's fixed codes: the component categories the host reads at start-up, the
// pointer codes and the numbers of the host's own dialogs.
#pragma once

#include "host/com/ComBase.h"

namespace host::framework {

// Classes registered in these categories are created by the host at start-up.
constexpr GUID CATID_HostExtensions = makeGuid("{490D47C7-9D9A-4988-9A69-EFE8A8B943DF}");
constexpr GUID CATID_HostContentsViews = makeGuid("{858762A3-8AF2-4E64-924A-E76C2F678794}");
constexpr GUID CATID_HostToolBars = makeGuid("{F4048BCD-AB7C-446D-A7EB-1A2A9C8C60FB}");
constexpr GUID CATID_HostCommands = makeGuid("{46969A16-EC45-4DC8-B9C2-08D4812A1153}");

// HostMousePointer::setPointer codes.
enum MousePointer : int { PointerDefault = 0, PointerBusy = 2 };
// The UI service's screen pointer codes.
enum ScreenPointer : int { ScreenDefault = 0, ScreenHourglass = 11, ScreenArrowHourglass = 13 };

// IHostApplication::showDialog numbers.
enum HostDialog : int {
    DialogAfterConversion = 2, // shown after labels became annotation; never blocks
    DialogPageAndPrintSetup = 8,
};

// Mouse buttons and shift state as tools receive them (bit masks).
enum MouseButton : int { ButtonLeft = 1, ButtonRight = 2, ButtonMiddle = 4 };
enum ShiftState : int { ShiftKey = 1, ControlKey = 2, AltKey = 4 };

// Screen twips per pixel: forms measure mouse positions in twips at 96 dots per inch.
constexpr int TwipsPerPixel = 15;

// A modal form whose load unloaded it (the form cannot be shown).
constexpr HRESULT E_FORM_UNLOADED = HRESULT(0x80040364u);

// A window, bitmap or cursor handle that no longer (or never did) name a live object.
constexpr HRESULT E_HANDLE = HRESULT(0x80070006u);

} // namespace host::framework
