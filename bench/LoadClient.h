#pragma once
// The benchmarks' HTTP load client: connections that send their requests in turn, each answer
// checked against the answer expected for its request (status and body bytes; an answer with
// the refusal text fails whatever its status), with the latency of every request kept.

#include <chrono>
#include <string>
#include <vector>

namespace quill::bench {

struct Expected {
    std::string Request;  // the request's bytes
    int Status = 200;
    std::string Body;     // the answer's body as sent (before its Content-Encoding is undone)
};

struct LoadFigures {
    double RequestsPerSecond = 0;  // answers that passed the check
    double P50Ms = 0;
    double P99Ms = 0;
    std::size_t Passed = 0;
    std::size_t Failed = 0;        // wrong status or body, refusals, errors, time-outs
    std::string FirstFailure;
};

// Runs `connections` connections to 127.0.0.1:port for `duration`, each going through the
// exchanges in turn from its own starting point (spread over the list). With closeEach every
// request gets a new connection. Four client threads at most.
LoadFigures RunLoad(int port, const std::vector<Expected>& exchanges, int connections, bool closeEach,
                    std::chrono::milliseconds duration);

// One request on a new connection, its answer read whole: status, Content-Encoding and body.
struct Answer {
    int Status = 0;
    std::string ContentEncoding;
    std::string Body;
};
Answer FetchOnce(int port, const std::string& request);

}  // namespace quill::bench
