/*
 * Carries automation status codes through C++ exceptions: a code is thrown as COleException, and a
 * handler turns the exception in flight back into an HRESULT.
 */
#include "platform/ole/COleException.h"
#include "plotvia/WinError.h"

#include <cstdio>
#include <new>
#include <string>

namespace {

std::string Describe(SCODE sc) {
    char buf[48];
    std::snprintf(buf, sizeof buf, "automation error 0x%08X", static_cast<unsigned>(sc));
    return buf;
}

} // namespace

COleException::COleException(SCODE sc) : std::runtime_error(Describe(sc)), m_sc(sc) {}

void AfxThrowOleException(SCODE sc) {
    throw COleException(sc);
}

HRESULT AfxStatusFromCurrentException() {
    try {
        // Rethrows the exception being handled, so call this only from within a catch block;
        // elsewhere it ends in std::terminate.
        throw;
    } catch (const COleException& e) {
        return e.m_sc;
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    } catch (const std::invalid_argument&) {
        return E_INVALIDARG;
    } catch (...) {
        return E_FAIL;
    }
}
