#pragma once
// How far a request got before it failed without an answer that could be read.

namespace zorvan::api {

enum class SendStage {
    NotMade,       // never tried: the request could not be put together (its address, a header)
    NoConnection,  // no connection to the server stood: its name, the connection, TLS, a proxy's tunnel
    Connected,     // a connection to the server stood and the request began to go out
};

}  // namespace zorvan::api
