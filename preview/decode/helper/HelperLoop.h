#pragma once
// The helper's work: announce itself, then open sessions, answer requests and close
// sessions as the program asks, until the socket closes. Returns the process's exit code.
namespace plendor::decode {

int ServeHelper(int socket);

}  // namespace plendor::decode
