// The host's framework: what the system's extension code uses of the application.
//
// The area's public face: this header for extensions; HostApplication.h, QtUiService.h and
// ErrorReportWindow.h for the host program; ScriptedUi.h and testing/ScriptedHostDialogs.h for
// tests.
#pragma once

#include "host/framework/Application.h"
#include "host/framework/Commands.h"
#include "host/framework/Extension.h"
#include "host/framework/FileSystem.h"
#include "host/framework/FormFrame.h"
#include "host/framework/Handles.h"
#include "host/framework/MousePointer.h"
#include "host/framework/ShapeTracker.h"
#include "host/framework/UiService.h"
#include "host/framework/codes.h"
#include "host/framework/forms/ContextMenuFilter.h"
#include "host/framework/forms/KeyedTree.h"
#include "host/framework/forms/PopupMenu.h"
#include "host/framework/forms/SortedList.h"
