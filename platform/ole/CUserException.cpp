/*
 * Defines the user exception's fixed text and its one-call throw.
 */
#include "platform/ole/CUserException.h"

CUserException::CUserException() : std::runtime_error("user exception") {}

void AfxThrowUserException() {
    throw CUserException();
}
