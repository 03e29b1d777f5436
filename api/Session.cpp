/*
 * Holds the shared ChartSession from a Session's construction to its destruction; a constructor
 * that throws holds nothing.
 */
#include "plotvia/Chart.h"

#include "api/ChartSession.h"

namespace plotvia {

Session::Session(const std::string& backend) {
    ChartSession::Get().Enter(backend);
}

Session::~Session() {
    ChartSession::Get().Leave();
}

std::string Session::backend() {
    ChartSession::Get().CheckThread();
    return ChartSession::Get().Backend();
}

} // namespace plotvia
