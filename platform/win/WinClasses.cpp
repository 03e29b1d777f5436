// Window classes and the class-library class registration.
#include "platform/win/WindowSystem.h"

#include <deque>

namespace {
// Names handed out by AfxRegisterWndClass stay valid for the life of the process.
std::deque<std::u16string>& GeneratedNames() {
    // The deque matters here: push_back leaves existing elements where they are, so the c_str()
    // pointers already handed out keep pointing at live text. A vector would move its strings when
    // it grows.
    static std::deque<std::u16string> names;
    return names;
}

// Takes the lowest four bits each round and inserts the digit at the front, so 0x2B becomes "B"
// and then "2B". The loop runs once even for zero, which gives "0" and not an empty text.
std::u16string Hex(ULONG_PTR v) {
    static const char digits[] = "0123456789ABCDEF";
    std::u16string out;
    do {
        out.insert(out.begin(), static_cast<WCHAR>(digits[v & 15]));
        v >>= 4;
    } while (v);
    return out;
}
} // namespace

// Answers 0 for a null, empty or integer name and for a name that is already registered. The key
// goes through PlvLowerName, while the record keeps the name as the caller spelled it.
ATOM RegisterClassW(const WNDCLASSW* wc) {
    WindowSystem& ws = WindowSystem::Get();
    if (!wc || !wc->lpszClassName || IS_INTRESOURCE(wc->lpszClassName) || !*wc->lpszClassName)
        return 0;
    std::u16string key = PlvLowerName(wc->lpszClassName);
    if (ws.classes.count(key))
        return 0;
    WindowClassRecord rec;
    rec.name = wc->lpszClassName;
    rec.style = wc->style;
    rec.proc = wc->lpfnWndProc ? wc->lpfnWndProc : DefWindowProcW;
    rec.cursor = wc->hCursor;
    rec.background = wc->hbrBackground;
    rec.atom = ws.nextAtom++;
    ws.classes[key] = rec;
    return rec.atom;
}

BOOL UnregisterClassW(LPCWSTR className, HINSTANCE) {
    WindowSystem& ws = WindowSystem::Get();
    return ws.classes.erase(PlvLowerName(className)) ? TRUE : FALSE;
}

// A null out makes this a plain test for existence, which AfxRegisterWndClass relies on. The
// returned lpszClassName points into the stored record, so it lasts only as long as the class
// stays registered.
BOOL GetClassInfoW(HINSTANCE, LPCWSTR className, WNDCLASSW* out) {
    WindowSystem& ws = WindowSystem::Get();
    auto it = ws.classes.find(PlvLowerName(className));
    if (it == ws.classes.end())
        return FALSE;
    if (out) {
        *out = WNDCLASSW{};
        out->style = it->second.style;
        out->lpfnWndProc = it->second.proc;
        out->hCursor = it->second.cursor;
        out->hbrBackground = it->second.background;
        out->lpszClassName = it->second.name.c_str();
    }
    return TRUE;
}

// The name spells out all four arguments, so equal arguments share one class: style 8 with cursor
// 0x7F00, no brush and no icon gives "Plv:8:7F00:0:0".
LPCWSTR AfxRegisterWndClass(UINT classStyle, HCURSOR cursor, HBRUSH background, HICON icon) {
    std::u16string name = u"Plv:" + Hex(classStyle) + u":" +
                          Hex(reinterpret_cast<ULONG_PTR>(cursor)) + u":" +
                          Hex(reinterpret_cast<ULONG_PTR>(background)) + u":" +
                          Hex(reinterpret_cast<ULONG_PTR>(icon));
    auto& names = GeneratedNames();
    const std::u16string* kept = nullptr;
    for (const auto& n : names)
        if (n == name)
            kept = &n;
    if (!kept) {
        names.push_back(name);
        kept = &names.back();
    }
    // A kept name does not prove that its class still exists, since UnregisterClassW leaves the
    // name list alone; the class is then registered again under the same pointer.
    if (!GetClassInfoW(nullptr, kept->c_str(), nullptr)) {
        WNDCLASSW wc;
        wc.style = classStyle;
        wc.lpfnWndProc = DefWindowProcW;
        wc.hCursor = cursor;
        wc.hbrBackground = background;
        wc.hIcon = icon;
        wc.lpszClassName = kept->c_str();
        RegisterClassW(&wc);
    }
    return kept->c_str();
}
