// Base of the drawing-object wrappers: owns one handle and deletes it when destroyed.
#pragma once

#include "platform/gdi/GdiApi.h"

class CGdiObject {
public:
    // ---- construction ----
    CGdiObject() = default;
    CGdiObject(const CGdiObject&) = delete;
    CGdiObject& operator=(const CGdiObject&) = delete;
    virtual ~CGdiObject(); // deletes the handle it holds

    // ---- handle ----
    HGDIOBJ m_hObject = nullptr;
    operator HGDIOBJ() const { return m_hObject; }
    HGDIOBJ GetSafeHandle() const { return m_hObject; }
    BOOL Attach(HGDIOBJ obj);
    HGDIOBJ Detach();
    BOOL DeleteObject();
    // The wrapper of a handle: the object it is attached to, else a wrapper kept with the handle
    // until the handle is deleted. Null for a null handle.
    static CGdiObject* FromHandle(HGDIOBJ obj);

    // ---- queries ----
    int GetObject(int size, void* buffer) const;
    UINT GetObjectType() const;
    BOOL CreateStockObject(int index);
    BOOL UnrealizeObject() { return m_hObject != nullptr; }
};
