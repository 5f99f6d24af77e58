// Identifiers of the library's classes and of its type library: what a client needs to
// create the model's objects through the component runtime.
#pragma once

#include "host/com/ComBase.h"

// The model classes.
constexpr CLSID CLSID_RazIdoZure = makeGuid("{92837E80-206D-49D9-BA61-77410D111CD1}");
constexpr CLSID CLSID_OruMapSeries = makeGuid("{2FE697AA-0E8F-4B34-9D6B-7E155C591417}");
constexpr CLSID CLSID_OruMapPage = makeGuid("{3D9CEC93-369C-49CE-B1A3-FD87142F6BD6}");

// The classes that carry the interfaces' names; their members do nothing.
constexpr CLSID CLSID_IRazIdoZure = makeGuid("{6EF946A3-7B05-44E1-800C-1F8D5E1170D4}");
constexpr CLSID CLSID_IOruMapSeries = makeGuid("{009CA779-32A0-4A36-98E8-B1D71BBA5FC9}");
constexpr CLSID CLSID_IOruMapSeriesProps = makeGuid("{3D174769-FB74-4866-8B79-BF3468B005B4}");
constexpr CLSID CLSID_IOruMapSeriesOptions = makeGuid("{0E05CA45-402E-450B-A824-EF49F3CB0190}");
constexpr CLSID CLSID_IOruMapPage = makeGuid("{5E0B922E-1B6F-46EA-AB49-3BC50F79D603}");
constexpr CLSID CLSID_IOruMapSeriesOptions2 = makeGuid("{737CBF6A-2045-4C99-A743-E14F79CBD6C8}");
constexpr CLSID CLSID_IOruMapSeriesOptions3 = makeGuid("{817B2728-C2F0-4B3F-82AF-45C96AB5AD52}");

// The type library: name, identifier, version and locale it is registered for.
constexpr const char* Kolt_Back_End_TypeLibName = "Kolt_Back_End";
constexpr GUID LIBID_Kolt_Back_End = makeGuid("{2D583F7F-24D4-4988-9380-45FE903DE56F}");
constexpr const char* Kolt_Back_End_TypeLibVersion = "11.0";
constexpr LCID Kolt_Back_End_TypeLibLocale = 0;
