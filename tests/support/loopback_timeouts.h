// The time-outs of a client of a test's own server on loopback (ours, a scripted one or a closed port): the one
// generous time of every readiness wait, so that a loaded machine's late answer is not taken for a server that
// does not answer. A test of a time-out gives its client short times of its own.
#pragma once

#include "core/services/api/api_client.h"
#include "tests/support/test_support.h"

namespace sorel::test {

inline ApiTimeouts loopbackTimeouts()
{
    return {eventTimeoutMs, eventTimeoutMs, eventTimeoutMs, eventTimeoutMs};
}

} // namespace sorel::test
