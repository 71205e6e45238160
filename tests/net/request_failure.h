// The exception of a request that must fail, for tests that check its reason.
#pragma once

#include "net/httpclient.h"

#include <gtest/gtest.h>

// Runs a GET that must fail and answers its exception. A GET that succeeds is a test failure,
// answered as an exception with no message and code 0, so the caller's checks fail too.
inline EHttpException GetFailure(THttpClient& Http)
{
    try {
        Http.Get();
    } catch (EHttpException& e) {
        return e;
    }
    ADD_FAILURE() << "the request to " << Http.URL << " did not fail";
    return EHttpException("", 0);
}
