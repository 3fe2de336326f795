#pragma once
// The paired pickup check: the client the pairing succeeded with (every later request of the
// check takes the same route), the server's pairing answer, and the last scan made for it.
// `client` and `paired` never change once the record is built; a new pairing builds a new
// record. The kept scan sits behind a lock of its own, taken only after the state's `pickup`
// lock was released.
#include <optional>

#include "base/poison_mutex.hpp"
#include "scanner/model/report.hpp"
#include "server_api/api_client.hpp"
#include "server_api/verifications.hpp"

namespace zorvan::app {

struct PickupCheck {
    PickupCheck(api::ApiClient client, api::PairedCheck paired)
        : client(std::move(client)), paired(std::move(paired)) {}

    const api::ApiClient client;
    const api::PairedCheck paired;
    base::PoisonMutex<std::optional<scanner::ScanReport>> report;
};

}  // namespace zorvan::app
