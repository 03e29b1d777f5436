// The root of the class library's object classes: only a virtual destructor, so objects can be
// deleted through a base pointer.
#pragma once

class CObject {
public:
    CObject() = default;
    virtual ~CObject() = default;
    CObject(const CObject&) = delete;
    CObject& operator=(const CObject&) = delete;
};
