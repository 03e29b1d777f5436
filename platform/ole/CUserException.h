// The class library's "user exception": an operation stopped after the user was told why (or
// could not start). Carries no status.
#pragma once

#include <stdexcept>

class CUserException : public std::runtime_error {
public:
    CUserException();
};

[[noreturn]] void AfxThrowUserException();
