// The error the automation runtime raises where a status cannot be returned (a variant copy
// that runs out of memory, a failed coercion in COleVariant::ChangeType).
#pragma once

#include "platform/ole/CUserException.h"
#include "plotvia/WinTypes.h"

#include <stdexcept>

class COleException : public std::runtime_error {
public:
    explicit COleException(SCODE sc);
    SCODE m_sc;
};

[[noreturn]] void AfxThrowOleException(SCODE sc);
// Answers the status for an exception caught at an automation boundary: the code of a
// COleException, E_OUTOFMEMORY for bad_alloc, E_INVALIDARG for invalid_argument, else E_FAIL.
HRESULT AfxStatusFromCurrentException();
