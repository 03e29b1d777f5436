// Modules: the file that holds the chart's code, resource modules loaded as data, and string
// resources looked up by number.
//
// A resource module here is a data file (ResourceModuleFile.h describes its text): loading one
// reads its string tables; no code of it is ever run, so only the data flags are accepted. The
// chart module's own strings (what it carries built in) are added to its instance handle with
// AddModuleString. The resource handle (AfxSetResourceHandle) is where AfxLoadString looks first;
// the instance handle comes second.
#pragma once

#include "platform/sys/Locale.h"
#include "platform/win/WinUser.h"

#include <string>

constexpr DWORD DONT_RESOLVE_DLL_REFERENCES = 0x00000001;
constexpr DWORD LOAD_LIBRARY_AS_DATAFILE = 0x00000002;
constexpr DWORD LOAD_LIBRARY_AS_IMAGE_RESOURCE = 0x00000020;
constexpr DWORD LOAD_LIBRARY_AS_DATAFILE_EXCLUSIVE = 0x00000040;

// ---- loading --------------------------------------------------------------------------------
// Loads the resource module at fileName for its resources. flags must hold one of
// LOAD_LIBRARY_AS_DATAFILE, LOAD_LIBRARY_AS_DATAFILE_EXCLUSIVE or LOAD_LIBRARY_AS_IMAGE_RESOURCE;
// anything that would run the module's code is refused. Null when refused, or when the file is
// missing, unreadable or malformed (*why, when given, then says why). file is unused (null).
HMODULE LoadLibraryExW(LPCWSTR fileName, void* file, DWORD flags, std::string* why = nullptr);
// Unloads a module loaded by LoadLibraryExW; FALSE for any other handle.
BOOL FreeLibrary(HMODULE module);

// The path of module: null names the program, the instance handle the file that holds the
// chart's code (the program itself when the chart is linked into it, else the shared library),
// a resource module its file. Copies at most size - 1 characters and a terminator; answers the
// characters copied, size when the path was cut, 0 for an unknown handle.
DWORD GetModuleFileNameW(HMODULE module, LPWSTR fileName, DWORD size);
// The same as a string (empty for an unknown handle).
std::u16string GetModulePath(HMODULE module);

// ---- strings --------------------------------------------------------------------------------
// Copies string id of module (in the language entry the platform chooses for the user's
// language, see ResourceModuleFile::FindString), cut to bufferMax - 1 characters, with a
// terminator. Answers the characters copied, 0 when the module has no such string.
int LoadStringW(HINSTANCE module, UINT id, LPWSTR buffer, int bufferMax);
// Adds a language entry of string id to the strings the instance handle carries built in.
void AddModuleString(HINSTANCE instance, LANGID language, UINT id, LPCWSTR text);

// ---- the class library's resource lookup ------------------------------------------------------
// Null returns to the instance handle.
void AfxSetResourceHandle(HINSTANCE module);
// String id from the resource handle, else from the instance handle. False when neither has it.
bool AfxLoadString(UINT id, std::u16string& text);
// A message box whose text is string idPrompt (empty when missing).
int AfxMessageBox(UINT idPrompt, UINT type = MB_OK, UINT helpId = static_cast<UINT>(-1));
